// SPDX-License-Identifier: MIT
// The ID3v2 reader on arbitrary file bytes: it never reads outside the file, answers a file that
// begins with "ID3" and ten bytes with a tag and any other with none, hands out only valid UTF-8,
// names a damaged tag by the one form of reason, and reads at most one frame for every header's
// worth of the tag, so that no crafted size makes it loop.
#include "tagstore/ID3v2Tag.h"
#include "text/TextCodec.h"

#include "FuzzSupport.h"

#include <cstring>

using namespace quillmark;
using namespace quillmark::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto fileSize = static_cast<std::int64_t>(size);
    std::int64_t bytesRead = 0;
    const std::optional<ID3v2Tag> tag = ReadID3v2Tag(fileSize, [&](std::int64_t position, char* buffer, std::size_t count) {
        Require(position >= 0 && count <= size && position <= fileSize - static_cast<std::int64_t>(count),
                "every read lies inside the file");
        bytesRead += static_cast<std::int64_t>(count);
        std::memcpy(buffer, bytes.data() + position, count);
    });
    Require(tag.has_value() == (size >= 10 && bytes.substr(0, 3) == "ID3"), "a tag exactly where the file begins with one");
    if (!tag)
        return 0;
    Require(tag->damage.empty() || tag->damage.rfind("damaged ID3v2 tag: ", 0) == 0, "one form of reason");
    Require(tag->size >= 10, "a tag is at least its header");
    const std::size_t frames = tag->frames.size() + tag->otherFrames.size();
    Require(frames <= static_cast<std::size_t>(tag->size / 6), "no more frames than headers fit in the tag");
    // The head once, then each byte of the tag at most once, and a look of 4 bytes at each of the
    // two places a 2.4 frame of doubtful size could end (so fewer than the tag's bytes again).
    Require(bytesRead <= std::min<std::int64_t>(fileSize, 4096) + 2 * std::min(fileSize, tag->size) + 8,
            "each byte of the tag is read about once");
    for (const ID3v2Frame& frame : tag->frames) {
        Require(IsValidUtf8(frame.description) && IsValidUtf8(frame.language), "descriptions are UTF-8");
        for (const std::string& text : frame.text)
            Require(IsValidUtf8(text), "texts are UTF-8");
    }
    const std::optional<ID3v2Tag> again = ParseID3v2Tag(bytes);
    Require(again && again->frames.size() == tag->frames.size() && again->damage == tag->damage,
            "the reader in memory gives the same tag");
    return 0;
}
