// SPDX-License-Identifier: MIT
// recode's decision on an arbitrary tag (the first 128 bytes, "TAG" put first) and, from the rest,
// an arbitrary ID3v2 tag. Whatever it decides, the record it writes keeps every byte outside the
// four texts (the year, the comment's ID3v1.1 marker and track, the genre), and each text is the
// decision's, cut to its field; a decision that is no Rewrite says why; the same input always
// gives the same decision.
#include "processing/Recode.h"

#include "FuzzSupport.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace quillmark;
using namespace quillmark::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TagRecord tag = TagRecord::Empty();
    std::memcpy(tag.bytes.data() + 3, data, std::min<std::size_t>(size, TagRecord::kSize - 3));
    const std::string rest = size > TagRecord::kSize - 3
                                 ? std::string(reinterpret_cast<const char*>(data) + TagRecord::kSize - 3,
                                               size - (TagRecord::kSize - 3))
                                 : std::string();
    const std::optional<ID3v2Tag> id3v2 = ParseID3v2Tag(rest);
    RecodeOptions options;
    if (!rest.empty() && (rest.back() & 1) != 0)
        options.from = static_cast<TextEncoding>(static_cast<unsigned char>(rest.back()) % 4 + 1);

    const RecodeDecision decision = DecideRecode(tag, id3v2 ? &*id3v2 : nullptr, options);
    const RecodeDecision again = DecideRecode(tag, id3v2 ? &*id3v2 : nullptr, options);
    Require(decision.kind == again.kind && decision.texts == again.texts && decision.why == again.why,
            "the same input gives the same decision");
    if (decision.kind != RecodeDecision::Rewrite) {
        Require(!decision.why.empty(), "a tag left alone says why");
        return 0;
    }
    const TagRecord record = RecodedRecord(tag, decision);
    const bool v11 = tag.IsV11();
    Require(record.IsV11() == v11, "the form stays");
    for (std::size_t at = 0; at < TagRecord::kSize; ++at) {
        const bool text = (at >= TagRecord::kTitle && at < TagRecord::kYear) ||
                          (at >= TagRecord::kComment && at < TagRecord::kComment + TagRecord::CommentWidth(v11));
        if (!text)
            Require(record.bytes[at] == tag.bytes[at], "every byte outside the texts stays");
    }
    const std::size_t offsets[] = {TagRecord::kTitle, TagRecord::kArtist, TagRecord::kAlbum, TagRecord::kComment};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t width = i == 3 ? TagRecord::CommentWidth(v11) : TagRecord::kTextWidth;
        const std::string& wanted = decision.texts[i];
        const std::string cut = wanted.substr(0, std::min(width, wanted.find('\0')));
        Require(record.Text(offsets[i], width) == cut, "each text is the decision's, cut to its field");
    }
    return 0;
}
