// SPDX-License-Identifier: MIT
// The ID3v1 fields of an arbitrary ID3v2 tag: every text fits its field, a year is four digits
// from 1700, a track 1 to 255 and a genre one of the list or 255; with a replacement no file fails,
// and the notes and the failure are UTF-8.
#include "processing/FromID3v2.h"
#include "tagstore/ID3v2Tag.h"
#include "text/TextCodec.h"

#include "FuzzSupport.h"

using namespace quillmark;
using namespace quillmark::fuzz;

namespace {

void Check(const FieldsFromV2& fields, std::size_t commentWidth)
{
    for (const auto* text : {&fields.title, &fields.artist, &fields.album})
        Require(!*text || (*text)->cp1251.size() <= 30, "a text fits its field");
    Require(!fields.comment || fields.comment->cp1251.size() <= commentWidth, "the comment fits its form");
    Require(!fields.year || (fields.year->cp1251.size() == 4 && fields.year->cp1251 >= "1700"), "a year ID3v1 takes");
    Require(!fields.track || (fields.track->value >= 1 && fields.track->value <= 255), "a track 1 to 255");
    Require(!fields.genre || fields.genre->value < 148 || fields.genre->value == 255, "a genre of the list, or none");
    for (const std::string& note : fields.notes)
        Require(IsValidUtf8(note), "notes are UTF-8");
    Require(IsValidUtf8(fields.failure), "the failure is UTF-8");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<ID3v2Tag> tag = ParseID3v2Tag(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!tag)
        return 0;
    Check(FieldsFromID3v2(*tag, {}), 30);
    FromV2Options options;
    options.replaceUnwritable = "?";
    options.commentWidth = 28;
    const FieldsFromV2 replaced = FieldsFromID3v2(*tag, options);
    Check(replaced, 28);
    Require(replaced.failure.empty(), "with a replacement nothing fails");
    return 0;
}
