// SPDX-License-Identifier: MIT
#pragma once
// A batch of files read by a few threads at once and told in the order of the batch. Reading a
// file for show or detect is mostly the kernel's work (open, fstat, two reads, close), which
// several threads do side by side; what is told of a file (printed, listed, counted as failed)
// stays in one thread and in the batch's order, so that all of it is the same as one thread's.
//
// The readers take the files in order through one counter, each into a slot of a ring, and the
// telling thread empties the slots in order: a reader waits for its slot while the file told
// `slots` files before it is not yet told, so memory stays that of the ring, however long the batch.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace quillmark {

// Calls read(index, slot) for every index from 0 to count - 1, each in one of `readers` threads,
// and tell(index, slot) with the slot read, in the calling thread and in the order of the indexes;
// beforeWaiting(index) comes before the wait for each. With one reader, nothing is started: each
// file is read and told in turn. An exception from read is thrown from the telling of its file,
// one from tell at once; then the readers stop, having read ahead no more than the ring holds,
// and the exception leaves this function after they have ended.
template <class Slot, class Read, class Tell, class BeforeWaiting>
void ReadInOrder(int count, int readers, std::size_t slots, Read read, Tell tell, BeforeWaiting beforeWaiting)
{
    const auto oneByOne = [&] {
        Slot slot;
        for (int index = 0; index < count; ++index) {
            beforeWaiting(index);
            read(index, slot);
            tell(index, slot);
        }
    };
    if (readers <= 1 || count <= 1)
        return oneByOne();
    // A slot's turn: 2 * index while it waits to be read for that index, 2 * index + 1 once it
    // holds it, kStopped when the telling stopped early; counted modulo 2^32 (a turn is only
    // compared for equality, and kStopped is odd and above every 2 * index + 1).
    using Turn = std::uint32_t;
    constexpr Turn kStopped = UINT32_MAX;
    const auto filled = [](int index) { return 2 * static_cast<Turn>(index) + 1; };
    const auto empty = [](int index) { return 2 * static_cast<Turn>(index); };
    struct Place {
        Slot slot;
        std::exception_ptr failure;
        std::atomic<Turn> turn{0};
    };
    slots = std::max<std::size_t>(slots, 1);
    std::vector<Place> ring(slots);
    for (std::size_t i = 0; i < slots; ++i)
        ring[i].turn.store(empty(static_cast<int>(i)));
    std::atomic<int> next{0};
    std::atomic<bool> stopping{false};

    // Threads that found no turn of theirs sleep on one condition, woken by every change of a
    // turn while any sleeps; a change with nobody asleep costs no call of the system. (Not
    // std::atomic::wait: the C++ library of the Windows build can miss a wake-up there.) All in
    // one order: a sleeper counts itself before its last look, a changer changes before it looks
    // for sleepers, so that one of the two always sees the other.
    std::mutex sleepLock;
    std::condition_variable woken;
    std::atomic<int> sleepers{0};
    const auto change = [&](Place& place, Turn turn) {
        place.turn.store(turn);
        if (sleepers.load() > 0) {
            { const std::lock_guard<std::mutex> hold(sleepLock); }
            woken.notify_all();
        }
    };
    // Waits until the place's turn is want; false when the telling stopped. A reader may store
    // its turn after the stop's: whoever then sees that turn sees the stop too.
    const auto await = [&](Place& place, Turn want) {
        const auto stopped = [&] { return place.turn.load() == kStopped || stopping.load(); };
        // A file is read in some microseconds: a short while of looking first spares most sleeps.
        for (int look = 0; look < 64; ++look) {
            if (place.turn.load() == want)
                return true;
            if (stopped())
                return false;
            std::this_thread::yield();
        }
        std::unique_lock<std::mutex> hold(sleepLock);
        ++sleepers;
        woken.wait(hold, [&] { return place.turn.load() == want || stopped(); });
        --sleepers;
        return place.turn.load() == want;
    };
    const auto reader = [&] {
        while (!stopping.load()) {
            const int index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= count)
                return;
            Place& place = ring[static_cast<std::size_t>(index) % slots];
            if (!await(place, empty(index)))
                return;
            try {
                read(index, place.slot);
            } catch (...) {
                place.failure = std::current_exception();
            }
            change(place, filled(index));
        }
    };

    std::vector<std::thread> threads;
    // Ends the readers on every way out: those waiting for a slot are woken by the stop.
    const auto stopAll = [&] {
        stopping.store(true);
        for (Place& place : ring)
            place.turn.store(kStopped);
        { const std::lock_guard<std::mutex> hold(sleepLock); }
        woken.notify_all();
        for (std::thread& thread : threads)
            thread.join();
    };
    struct Joined {
        const decltype(stopAll)& stop;
        ~Joined() { stop(); }
    } joined{stopAll};
    threads.reserve(static_cast<std::size_t>(readers));
    try {
        for (int i = 0; i < readers; ++i)
            threads.emplace_back(reader);
    } catch (const std::system_error&) {
        // The system would start no more threads: those started read; with none, this one does.
        if (threads.empty())
            return oneByOne();
    }

    for (int index = 0; index < count; ++index) {
        beforeWaiting(index);
        Place& place = ring[static_cast<std::size_t>(index) % slots];
        await(place, filled(index));
        if (place.failure)
            std::rethrow_exception(place.failure);
        tell(index, place.slot);
        change(place, empty(index) + 2 * static_cast<Turn>(slots));
    }
}

} // namespace quillmark
