// SPDX-License-Identifier: MIT
// Files read by a few threads and told in order: every index told once, in order, with what its
// own read left in the slot; no read further ahead than the ring holds; an exception from a read
// or a telling ends the whole after the files before it, and no thread is left running.
#include "processing/ReadInOrder.h"

#include "support/NamedRows.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quillmark {
namespace {

using testing::PrintTo;

struct Slot {
    int index = -1;
    std::string text;  // grows with the index, so that a slot read for another file shows
};

std::string TextOf(int index)
{
    return std::string(static_cast<std::size_t>(index % 50), 'x') + std::to_string(index);
}

// What one ReadInOrder saw: the indexes told in their order, and where the reads ran ahead.
struct Watched {
    std::vector<int> told;
    std::string wrongSlots;          // indexes whose slot did not hold their own read
    std::atomic<int> reads{0};
    std::atomic<int> furthestRead{-1};
    int furthestAheadOfTelling = 0;  // the furthest read begun beyond the file being told
    std::mutex threadsLock;
    std::set<std::thread::id> readingThreads;
};

void Watch(Watched& seen, int count, int readers, std::size_t slots, int throwingRead = -1, int throwingTell = -1,
           std::chrono::microseconds readTime = {})
{
    ReadInOrder<Slot>(
        count, readers, slots,
        [&](int index, Slot& slot) {
            int furthest = seen.furthestRead.load();
            while (index > furthest && !seen.furthestRead.compare_exchange_weak(furthest, index)) {
            }
            {
                const std::lock_guard<std::mutex> hold(seen.threadsLock);
                seen.readingThreads.insert(std::this_thread::get_id());
            }
            ++seen.reads;
            if (readTime.count() > 0)
                std::this_thread::sleep_for(readTime);
            if (index == throwingRead)
                throw std::runtime_error("read " + std::to_string(index));
            slot.index = index;
            slot.text = TextOf(index);
        },
        [&](int index, Slot& slot) {
            seen.furthestAheadOfTelling = std::max(seen.furthestAheadOfTelling, seen.furthestRead.load() - index);
            if (slot.index != index || slot.text != TextOf(index))
                seen.wrongSlots += std::to_string(index) + " ";
            if (index == throwingTell)
                throw std::runtime_error("tell " + std::to_string(index));
            seen.told.push_back(index);
        },
        [](int) {});
}

std::vector<int> Indexes(int count)
{
    std::vector<int> all(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        all[static_cast<std::size_t>(i)] = i;
    return all;
}

struct OrderRow {
    const char* name;
    int count;
    int readers;
    std::size_t slots;
};

class ReadInOrderTest : public ::testing::TestWithParam<OrderRow> {};

TEST_P(ReadInOrderTest, TellsEveryFileOnceInOrderWithItsOwnRead)
{
    const OrderRow& row = GetParam();
    Watched seen;
    Watch(seen, row.count, row.readers, row.slots);
    EXPECT_EQ(seen.told, Indexes(row.count));
    EXPECT_EQ(seen.wrongSlots, "");
    EXPECT_EQ(seen.reads.load(), row.count);
    // While a file is told, its slot is not yet free: no read has begun `slots` files beyond it.
    EXPECT_LT(seen.furthestAheadOfTelling, static_cast<int>(row.slots));
    if (row.readers <= 1) {
        EXPECT_EQ(seen.readingThreads, std::set<std::thread::id>{std::this_thread::get_id()});
    } else if (row.count > 1) {
        EXPECT_EQ(seen.readingThreads.count(std::this_thread::get_id()), 0u) << "the telling thread read";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadInOrderTest, ::testing::Values(
    OrderRow{"no_files", 0, 4, 8},
    OrderRow{"one_file_is_read_by_the_caller", 1, 4, 8},
    OrderRow{"one_reader_reads_in_the_caller", 500, 1, 8},
    OrderRow{"four_readers", 3000, 4, 64},
    OrderRow{"a_ring_of_one_slot", 1000, 3, 1},
    OrderRow{"more_readers_than_slots", 1000, 8, 2},
    OrderRow{"fewer_files_than_slots", 37, 4, 64},
    OrderRow{"a_ring_of_slots_not_dividing_the_files", 1001, 4, 7}),
    [](const ::testing::TestParamInfo<OrderRow>& info) { return std::string(info.param.name); });

// With reads that take a while, the readers share them: the files are read side by side. A read
// of milliseconds: Windows sleeps whole milliseconds (a shorter sleep is none), and a thread
// starts there slowly enough for the first to have read every file of quicker reads.
TEST(ReadInOrderThreadsTest, SlowReadsAreSharedByTheReaders)
{
    Watched seen;
    Watch(seen, 100, 4, 16, -1, -1, std::chrono::milliseconds(2));
    EXPECT_EQ(seen.told, Indexes(100));
    EXPECT_GE(seen.readingThreads.size(), 2u);
}

struct StopRow {
    const char* name;
    int readers;
    int throwingRead;
    int throwingTell;
    std::string message;
};

class ReadInOrderStopTest : public ::testing::TestWithParam<StopRow> {};

// The exception comes out of ReadInOrder after the files before its own were told and none after;
// the readers stopped within the ring (they were joined: a thread left running would end the test
// program when its std::thread went).
TEST_P(ReadInOrderStopTest, AnExceptionEndsTheWholeAfterTheFilesBefore)
{
    const StopRow& row = GetParam();
    constexpr std::size_t kSlots = 8;
    Watched seen;
    try {
        Watch(seen, 2000, row.readers, kSlots, row.throwingRead, row.throwingTell);
        ADD_FAILURE() << "no exception came out";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), row.message);
    }
    const int stoppedAt = row.throwingRead >= 0 ? row.throwingRead : row.throwingTell;
    EXPECT_EQ(seen.told, Indexes(stoppedAt));
    EXPECT_LT(seen.furthestRead.load(), stoppedAt + static_cast<int>(kSlots) + 1);
    EXPECT_EQ(seen.wrongSlots, "");
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadInOrderStopTest, ::testing::Values(
    StopRow{"a_read_fails_one_reader", 1, 700, -1, "read 700"},
    StopRow{"a_read_fails_four_readers", 4, 700, -1, "read 700"},
    StopRow{"the_first_read_fails", 4, 0, -1, "read 0"},
    StopRow{"a_telling_fails_one_reader", 1, -1, 1200, "tell 1200"},
    StopRow{"a_telling_fails_four_readers", 4, -1, 1200, "tell 1200"},
    StopRow{"the_last_telling_fails", 4, -1, 1999, "tell 1999"}),
    [](const ::testing::TestParamInfo<StopRow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark
