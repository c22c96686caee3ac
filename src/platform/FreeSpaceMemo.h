// SPDX-License-Identifier: MIT
#pragma once
// The free space of the disks a run appends to, as the system last told it, so that appends in a
// row to files of one disk need not each ask again (under Wine an open of the folder, a query and
// a close: three round trips to the Wine server, for the same answer every time).
//
// An answer is used again for a disk only while it is young (kLongestUse) and while what is left
// of it, less every append it let through since, keeps kReserve free after the next one: close to
// a full disk, and after a while, the system is asked for each append as before. Only this run's
// own appends are counted: another program that fills the disk in between makes the append's own
// write fail, and that failure is told, as it is where the disk fills between a fresh answer and
// the write.
#include "platform/AppendSpace.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillmark {

class FreeSpaceMemo {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::uint64_t kReserve = 1u << 20;
    static constexpr std::chrono::milliseconds kLongestUse{1000};

    // The bytes of new blocks that appending bytes to the file takes of the disk with this device,
    // where the disk's last answer may be used for it, counted as taken from that answer from now
    // on; nothing where the system must be asked (no answer yet, an old one, or too little left).
    // The blocks are the disk's, as told with its answer (NewBlockBytes).
    std::optional<std::uint64_t> Take(std::uint64_t device, std::int64_t size, std::int64_t allocated,
                                      std::int64_t bytes, Clock::time_point now = Clock::now());

    // The system's answer for the disk, asked now: the free bytes this user may take, the disk's
    // unit of allocation (0: the allocation tells nothing there, and no append is refused), and
    // the bytes the append that asked takes of them (0 where it was refused).
    void Told(std::uint64_t device, std::uint64_t freeBytes, std::int64_t block, std::uint64_t taken,
              Clock::time_point now = Clock::now());

private:
    struct Disk {
        std::uint64_t device = 0;
        std::uint64_t freeBytes = 0;  // as told
        std::int64_t block = 0;
        std::uint64_t taken = 0;  // by the appends since
        Clock::time_point told;
    };
    std::vector<Disk> disks_;  // a batch's files are on a few disks
};

} // namespace quillmark
