// SPDX-License-Identifier: MIT
// The reader of a file's end on arbitrary bytes: it reads nothing outside the file (FileEndOf
// raises for such a read, and the fuzzer stops there), finds the ID3v1 tag exactly where the one
// test says, and hands back blocks that stand one after the other up to the tag or the end, at
// most kMostBlocks of them and a TAG+ block, with every APE value it loaded as long as the tag says.
#include "tagstore/FileEnd.h"

#include "FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

using namespace quillmark;
using namespace quillmark::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const FileEnd end = FileEndOf(bytes);
    const auto fileSize = static_cast<std::int64_t>(size);
    Require(end.size == fileSize, "the size is the file's");
    const std::size_t look = std::min(size, kID3v1TestBytes);
    Require(end.tag.has_value() == EndsInID3v1Tag(bytes.substr(size - look), fileSize),
            "the tag is where the one test finds it");
    if (end.tag)
        Require(std::equal(end.tag->bytes.begin(), end.tag->bytes.end(), bytes.end() - 128,
                           [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }),
                "the tag is the last 128 bytes");
    Require(end.blocks.size() <= static_cast<std::size_t>(kMostBlocks) + 1, "a bounded number of blocks");
    if (!end.blocks.empty()) {
        std::int64_t at = end.blocks.front().offset;
        Require(at >= 0, "a block begins inside the file");
        for (const EndBlock& block : end.blocks) {
            Require(block.offset == at && block.size > 0, "blocks stand one after the other");
            at += block.size;
            if (!block.ape)
                continue;
            for (const ApeItem& item : block.ape->items) {
                Require(!item.loaded || (item.kind == ApeItem::Text && item.value.size() == item.size),
                        "a loaded value is a text of its size");
                Require(item.size <= static_cast<std::uint64_t>(block.size), "an item lies inside its tag");
            }
        }
        Require(at == fileSize - (end.tag ? 128 : 0), "the blocks end at the tag or the end of the file");
    }
    Require(end.damage.empty() || end.damage.starts_with("damaged "), "damage is told as damage");
    return 0;
}
