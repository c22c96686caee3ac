// SPDX-License-Identifier: MIT
// What a removal cuts off a file's end, on arbitrary ends: the whole file answers without asking
// for more; the cut is the tag and the blocks it names, and what stands before the cut is what
// ReadFileEnd found there; read from the last bytes first, as a plan reads, every answer that asks
// for more asks for more than it had and the reads come to the same cut.
#include "tagstore/TagCut.h"

#include "FuzzSupport.h"

#include <string_view>

using namespace quillmark;
using namespace quillmark::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto fileSize = static_cast<std::int64_t>(size);
    const TagCut whole = FindTagCut(bytes, fileSize);
    Require(whole.needed == 0, "the whole file answers without asking for more");
    Require(whole.bytes >= 0 && whole.bytes <= fileSize, "the cut lies within the file");
    std::int64_t blocks = 0;
    for (const TagCut::Block& block : whole.blocks)
        blocks += block.size;
    Require(whole.bytes == 0 ? whole.blocks.empty() : whole.bytes == blocks + 128, "the cut is the tag and its blocks");
    Require(whole.bytes == 0 || EndsInID3v1Tag(bytes, fileSize), "a cut only where the file ends in a tag");
    Require(EndsInID3v1Tag(bytes, fileSize) == (whole.bytes > 0), "every tag is cut");
    Require(!whole.stillEndsInTag ||
                EndsInID3v1Tag(bytes.substr(0, size - static_cast<std::size_t>(whole.bytes)), fileSize - whole.bytes),
            "what is left ends in a tag where the cut says so");

    std::size_t wanted = kTagCutFirstRead;
    for (int reads = 0;; ++reads) {
        Require(reads < 64, "the plan's reads end");
        const std::size_t count = std::min(wanted, size);
        const TagCut planned = FindTagCut(bytes.substr(size - count), fileSize);
        if (planned.needed == 0) {
            Require(planned == whole, "the last bytes give the whole file's cut");
            break;
        }
        Require(planned.needed > count && planned.needed <= size, "more is asked for, and no more than the file");
        wanted = planned.needed;
    }
    return 0;
}
