// SPDX-License-Identifier: MIT
#pragma once
// What a removal cuts off the end of a file: its ID3v1 tag and the blocks that readers find only
// through it, a "TAG+" block right before the tag and a Lyrics3 block right before those. An APE
// tag or anything else before them stays, where readers find it at the file's end afterwards.
// Told from the file's last bytes alone (ReadFileEnd over them), so that the removal's plan and
// the check under its open file before the cut ask the same.
#include "tagstore/FileEnd.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quillmark {

class File;

struct TagCut {
    std::int64_t bytes = 0;  // what the cut takes off the end; 0: the file ends in no tag
    // The blocks cut with the tag, the one right before it first, each with its size.
    struct Block {
        EndBlock::Kind kind = EndBlock::TagPlus;
        std::int64_t size = 0;
    };
    std::vector<Block> blocks;
    bool stillEndsInTag = false;  // what the cut leaves ends in a tag too (EndsInID3v1Tag)
    // More of the end is needed to tell: lastBytes held fewer than this many of the file's last
    // bytes. Read that many and ask again.
    std::size_t needed = 0;

    bool operator==(const TagCut& other) const
    {
        return bytes == other.bytes && stillEndsInTag == other.stillEndsInTag && needed == other.needed &&
               blocks.size() == other.blocks.size() &&
               std::equal(blocks.begin(), blocks.end(), other.blocks.begin(), [](const Block& a, const Block& b) {
                   return a.kind == b.kind && a.size == b.size;
               });
    }
};

// How many of a file's last bytes a first read takes: enough for a file that ends in a tag, or in
// a TAG+ block and a tag, and for the test of a tag before what is cut.
inline constexpr std::size_t kTagCutFirstRead = kFirstReadBytes + kID3v1TestBytes;

// The cut of a file fileSize bytes long whose last bytes are lastBytes (all of them where the file
// is shorter than what is asked). A file shorter than a tag ends in none. Where the blocks at the
// end reach further back than lastBytes, only needed is set.
TagCut FindTagCut(std::string_view lastBytes, std::int64_t fileSize);

// A removal that its plan decided on through the file it opened (File::OpenExisting, with
// AccessTime::Kept where the times are kept) and whose last `read` bytes it read at the size the
// file was opened with, finding `cut` there. TagRemovals::Remove(File&, ...) makes the cut where,
// under that same open file, one read of those bytes and one more finds the file still that size
// (no byte past its end, none missing) and the same cut at its end.
struct PlannedCut {
    TagCut cut;
    std::size_t read = 0;
};

// The removal's look at a file open already: as many of its last bytes as FindTagCut needs, read
// at the size it was opened with. Raises IoError where a read fails.
PlannedCut PlanCut(File& file);

} // namespace quillmark
