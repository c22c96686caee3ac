// SPDX-License-Identifier: MIT
// ReadTail, for both systems: the open, the size and the identity are File's.
#include "platform/AccessCheck.h"

#include "platform/FileAccess.h"

#include <algorithm>

namespace quillmark {
namespace {

// Linux keeps the time with the open itself (O_NOATIME). Windows moves it at the open, whatever
// the open asks; a plan's looks set it back once, all together (AccessTimeKept), so that each
// look does not ask for the times again at its close.
#ifdef _WIN32
constexpr AccessTime kTailLookAccess = AccessTime::Moves;
#else
constexpr AccessTime kTailLookAccess = AccessTime::Kept;
#endif

} // namespace

FileTail ReadTail(File& file, std::size_t count)
{
    FileTail tail;
    tail.size = file.SizeWhenOpened();
    tail.bytes.resize(static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), tail.size)));
    if (!tail.bytes.empty())
        file.ReadAt(tail.size - static_cast<std::int64_t>(tail.bytes.size()), tail.bytes.data(), tail.bytes.size());
    return tail;
}

FileTail ReadTail(const std::string& path, std::size_t count, const WalkRoot* walked)
{
    File file = File::OpenForReading(path, walked, kTailLookAccess);
    FileTail tail = ReadTail(file, count);
    tail.identity = file.Identity();
    file.Close();
    return tail;
}

} // namespace quillmark
