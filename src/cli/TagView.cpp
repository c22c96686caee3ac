// SPDX-License-Identifier: MIT
#include "cli/TagView.h"

#include "cli/Printable.h"
#include "cli/ShowEndBlocks.h"
#include "cli/ShowID3v2.h"
#include "cli/ShowAudio.h"
#include "cli/ShowLine.h"
#include "text/TextCodec.h"
#include "processing/Genres.h"
#include "processing/Recode.h"

#include <algorithm>
#include <cstring>

namespace quillmark::cli {
namespace {

// "  Label:   value", the values in one column (see StartLine).
void AppendLine(std::string& out, std::string_view label, std::string_view value)
{
    StartLine(out, label);
    out += value;
    EndLine(out);
}

// "  Label:   value" of a tag's field, which is Windows-1251 text.
void AppendFieldLine(std::string& out, std::string_view label, std::string_view cp1251)
{
    StartLine(out, label);
    AppendDisplayable(out, Cp1251ToUtf8(cp1251));
    EndLine(out);
}

// Where a block stands, by what follows it in the file.
void AppendPlace(std::string& out, const FileEnd& end, std::size_t index)
{
    if (index + 1 < end.blocks.size()) {
        const EndBlock& next = end.blocks[index + 1];
        out += "before the ";
        out += next.Type();
        out += ' ';
        out += next.Noun();
        return;
    }
    out += end.tag ? "before the ID3v1 tag" : "at the end of the file";
}

// The reading recode would take for the tag, where it would change the tag; nothing otherwise.
std::optional<RecodeDecision> LooksLike(const FileLayout& layout)
{
    if (!layout.end.tag)
        return std::nullopt;
    RecodeOptions options;
    options.rewriteOnly = true;
    RecodeDecision decision = DecideRecode(*layout.end.tag, layout.id3v2 ? &*layout.id3v2 : nullptr, options);
    if (decision.kind != RecodeDecision::Rewrite)
        return std::nullopt;
    return decision;
}

} // namespace

std::string RecordAsJson(const TagRecord& record, bool v11)
{
    const ID3v1Fields fields = FieldsOf(record);
    std::string json = "{\"version\": \"" + std::string(v11 ? "1.1" : "1") + "\"";
    json += ", \"title\": " + JsonString(Cp1251ToUtf8(fields.title));
    json += ", \"artist\": " + JsonString(Cp1251ToUtf8(fields.artist));
    json += ", \"album\": " + JsonString(Cp1251ToUtf8(fields.album));
    json += ", \"year\": " + JsonString(Cp1251ToUtf8(fields.year));
    json += ", \"comment\": " + JsonString(Cp1251ToUtf8(fields.comment));
    json += ", \"track\": " + (v11 ? std::to_string(fields.track) : std::string("null"));
    json += ", \"genre\": " + std::to_string(fields.genre);
    return json + ", \"genreName\": " + JsonString(GenreName(fields.genre)) + "}";
}

std::string TagAsText(const std::string& path, const FileLayout& layout, bool looksLike)
{
    std::string text;
    AppendTagAsText(text, path, layout, looksLike);
    return text;
}

void AppendTagAsText(std::string& text, const std::string& path, const FileLayout& layout, bool looksLike)
{
    const FileEnd& end = layout.end;
    // A host path may not be UTF-8; its stray bytes are shown as "\xNN", as every control is.
    AppendDisplayable(text, path);
    if (!end.tag) {
        text += ": no ID3v1 tag\n";
    } else {
        const ID3v1Fields fields = FieldsOf(*end.tag);
        text += '\n';
        AppendLine(text, "  Tag", fields.v11 ? "ID3v1.1" : "ID3v1");
        AppendFieldLine(text, "  Title", fields.title);
        AppendFieldLine(text, "  Artist", fields.artist);
        AppendFieldLine(text, "  Album", fields.album);
        AppendFieldLine(text, "  Year", fields.year);
        AppendFieldLine(text, "  Comment", fields.comment);
        if (fields.v11)
            AppendLine(text, "  Track", std::to_string(fields.track));
        AppendLine(text, "  Genre", GenreLabel(fields.genre));
        // A tag that reads better in another encoding: what it says there, and what puts it right.
        const auto reading = looksLike ? LooksLike(layout) : std::nullopt;
        if (reading)
            AppendLine(text, "  Looks like",
                       std::string(TextEncodingName(reading->encoding)) + " text (" +
                           RecodeScoreText(reading->score) + "): \"" + Displayable(RecodeSample(*reading)) +
                           "\"; quillmark-cli recode puts it right");
    }
    for (std::size_t i = 0; i < end.blocks.size(); ++i) {
        const EndBlock& block = end.blocks[i];
        StartLine(text, "  Also");
        text += block.Type();
        text += ' ';
        text += block.Noun();
        text += ", ";
        text += std::to_string(block.size);
        text += " bytes at byte ";
        text += std::to_string(block.offset);
        text += ", ";
        AppendPlace(text, end, i);
        EndLine(text);
        AppendEndBlockLines(text, block);
    }
    AppendID3v2Text(text, layout.id3v2);
    AppendAudioLine(text, layout.audio);
}

std::string TagAsJson(const std::string& path, const FileLayout& layout, bool looksLike)
{
    const FileEnd& end = layout.end;
    std::string json = "{\"file\": " + JsonFileName(path) + ", \"id3v2\": " + ID3v2AsJson(layout.id3v2) + ", \"tag\": ";
    json += end.tag ? RecordAsJson(*end.tag, end.tag->IsV11()) : "null";
    // Only for a tag that reads better in another encoding, so that every other object stays as it was.
    if (const auto reading = looksLike ? LooksLike(layout) : std::nullopt) {
        const std::array<const char*, 4> names = kRecodeFieldNames;
        json += ", \"looksLike\": {\"encoding\": " + JsonString(std::string(TextEncodingName(reading->encoding))) +
                ", \"score\": " + RecodeScoreText(reading->score) + ", \"text\": {";
        for (std::size_t i = 0; i < names.size(); ++i)
            json += std::string(i == 0 ? "\"" : ", \"") + names[i] + "\": " + JsonString(reading->utf8[i]);
        json += "}}";
    }
    json += ", \"audio\": " + AudioAsJson(layout.audio);
    if (!end.damage.empty())
        json += ", \"damage\": " + JsonString(end.damage);
    json += ", \"otherBlocks\": [";
    for (std::size_t i = 0; i < end.blocks.size(); ++i) {
        const EndBlock& block = end.blocks[i];
        json += (i == 0 ? "{\"type\": " : ", {\"type\": ") + JsonString(block.Type()) +
                ", \"offset\": " + std::to_string(block.offset) + ", \"size\": " + std::to_string(block.size) +
                EndBlockJson(block) + "}";
    }
    return json + "]}";
}

} // namespace quillmark::cli
