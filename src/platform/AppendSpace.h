// SPDX-License-Identifier: MIT
#pragma once
// The rule by which SpaceRefusal foresees a full disk, apart from how each system tells its
// numbers: bytes appended to a file first fill what its last block has free, and only the rest
// needs new blocks of the disk.
#include <cstdint>

namespace quillmark {

struct FileAllocation {
    std::int64_t size = 0;       // the file's length
    std::int64_t allocated = 0;  // the bytes its blocks take on the disk
    std::int64_t block = 0;      // the file system's unit of allocation
};

// The bytes of new blocks that appending bytes to the file takes of its disk: 0 where they fit in
// the blocks the file has, and where the allocation does not show the file's blocks (less than
// its size rounded up to whole blocks: a sparse, compressed or inline file), so that nothing can
// be told.
inline std::uint64_t NewBlockBytes(const FileAllocation& file, std::int64_t bytes)
{
    if (file.block <= 0 || file.size < 0 || bytes <= 0)
        return 0;
    const std::int64_t blocks = (file.size + file.block - 1) / file.block;
    if (file.allocated < blocks * file.block)
        return 0;
    const std::int64_t beyond = file.size + bytes - file.allocated;
    if (beyond <= 0)
        return 0;
    return static_cast<std::uint64_t>((beyond + file.block - 1) / file.block * file.block);
}

// Whether appending bytes to the file needs more new blocks than freeBytes (what this user may
// still take of the disk) hold.
inline bool AppendNeedsMoreSpace(const FileAllocation& file, std::int64_t bytes, std::uint64_t freeBytes)
{
    return freeBytes < NewBlockBytes(file, bytes);
}

} // namespace quillmark
