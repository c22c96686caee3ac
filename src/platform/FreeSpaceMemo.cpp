// SPDX-License-Identifier: MIT
#include "platform/FreeSpaceMemo.h"

#include <algorithm>

namespace quillmark {

std::optional<std::uint64_t> FreeSpaceMemo::Take(std::uint64_t device, std::int64_t size, std::int64_t allocated,
                                                 std::int64_t bytes, Clock::time_point now)
{
    const auto disk = std::find_if(disks_.begin(), disks_.end(), [device](const Disk& d) { return d.device == device; });
    if (disk == disks_.end() || now - disk->told >= kLongestUse)
        return std::nullopt;
    const std::uint64_t needed = NewBlockBytes({size, allocated, disk->block}, bytes);
    const std::uint64_t left = disk->freeBytes > disk->taken ? disk->freeBytes - disk->taken : 0;
    if (left < needed || left - needed < kReserve)
        return std::nullopt;
    disk->taken += needed;
    return needed;
}

void FreeSpaceMemo::Told(std::uint64_t device, std::uint64_t freeBytes, std::int64_t block, std::uint64_t taken,
                         Clock::time_point now)
{
    const Disk told{device, freeBytes, block, taken, now};
    const auto disk = std::find_if(disks_.begin(), disks_.end(), [device](const Disk& d) { return d.device == device; });
    if (disk == disks_.end())
        disks_.push_back(told);
    else
        *disk = told;
}

} // namespace quillmark
