// SPDX-License-Identifier: MIT
#include "cli/ShowEndBlocks.h"

#include "cli/Printable.h"
#include "cli/ShowLine.h"
#include "text/TextCodec.h"

namespace quillmark::cli {
namespace {

// "    KEY: value": begins the line (the key as Displayable); the value follows, then EndLine.
void StartItemLine(std::string& out, std::string_view key)
{
    out += "    ";
    AppendDisplayable(out, key);
    out += ": ";  // dropped with the value's blanks where the value is empty
}

void AppendItemText(std::string& out, std::string_view key, std::string_view text)
{
    StartItemLine(out, key);
    AppendDisplayable(out, text);
    EndLine(out);
}

void AppendItemLine(std::string& out, std::string_view key, std::string_view value)
{
    StartItemLine(out, key);
    out += value;
    EndLine(out);
}

std::string Bytes(std::uint32_t size)
{
    return std::to_string(size) + " bytes";
}

// A JSON string of text that should be UTF-8: where it is not, its stray bytes as Displayable
// shows them, so that the JSON stays valid.
std::string JsonText(const std::string& text)
{
    return JsonString(IsValidUtf8(text) ? text : Displayable(text));
}

const char* KindName(ApeItem::Kind kind)
{
    switch (kind) {
    case ApeItem::Text: return "text";
    case ApeItem::Binary: return "binary";
    case ApeItem::External: return "external";
    case ApeItem::Reserved: return "reserved";
    }
    return "";
}

// A Lyrics3 field whose value show prints as a text; the lyrics, their index and the image
// links are told by their size.
bool IsShortText(const std::string& id)
{
    return id == "INF" || id == "AUT" || id == "EAL" || id == "EAR" || id == "ETT";
}

void AppendApeLines(std::string& out, const ApeTag& tag)
{
    for (const ApeItem& item : tag.items) {
        if (item.kind == ApeItem::Text && item.loaded)
            AppendItemText(out, item.key, item.value);
        else if (item.kind == ApeItem::Text)
            AppendItemLine(out, item.key, "text, " + Bytes(item.size) + ", not loaded");
        else
            AppendItemLine(out, item.key, std::string(KindName(item.kind)) + ", " + Bytes(item.size));
    }
}

void AppendLyricsLines(std::string& out, const Lyrics3Block& lyrics)
{
    AppendItemLine(out, "Time stamps", lyrics.hasTimeStamps ? "yes" : "no");
    for (const Lyrics3Field& field : lyrics.fields) {
        if (IsShortText(field.id))
            AppendItemText(out, field.id, field.value);
        else
            AppendItemLine(out, field.id, Bytes(static_cast<std::uint32_t>(field.value.size())));
    }
}

void AppendExtendedLines(std::string& out, const ExtendedTag& tag)
{
    AppendItemText(out, "Title", Cp1251ToUtf8(tag.title));
    AppendItemText(out, "Artist", Cp1251ToUtf8(tag.artist));
    AppendItemText(out, "Album", Cp1251ToUtf8(tag.album));
    AppendItemLine(out, "Speed", std::to_string(tag.speed));
    AppendItemText(out, "Genre", Cp1251ToUtf8(tag.genre));
    AppendItemText(out, "Start", Cp1251ToUtf8(tag.startTime));
    AppendItemText(out, "End", Cp1251ToUtf8(tag.endTime));
}

std::string ApeJson(const ApeTag& tag)
{
    std::string json = ", \"items\": [";
    for (std::size_t i = 0; i < tag.items.size(); ++i) {
        const ApeItem& item = tag.items[i];
        json += (i == 0 ? "{\"key\": " : ", {\"key\": ") + JsonText(item.key) + ", \"kind\": \"" +
                KindName(item.kind) + "\", \"size\": " + std::to_string(item.size);
        if (item.kind == ApeItem::Text)
            json += ", \"value\": " + (item.loaded ? JsonText(item.value) : std::string("null"));
        json += "}";
    }
    return json + "]";
}

std::string LyricsJson(const Lyrics3Block& lyrics)
{
    std::string json = ", \"timeStamps\": " + std::string(lyrics.hasTimeStamps ? "true" : "false") + ", \"fields\": [";
    for (std::size_t i = 0; i < lyrics.fields.size(); ++i) {
        const Lyrics3Field& field = lyrics.fields[i];
        json += (i == 0 ? "{\"id\": " : ", {\"id\": ") + JsonText(field.id) + ", \"value\": " + JsonText(field.value) +
                "}";
    }
    return json + "]";
}

std::string ExtendedJson(const ExtendedTag& tag)
{
    return ", \"title\": " + JsonString(Cp1251ToUtf8(tag.title)) + ", \"artist\": " +
           JsonString(Cp1251ToUtf8(tag.artist)) + ", \"album\": " + JsonString(Cp1251ToUtf8(tag.album)) +
           ", \"speed\": " + std::to_string(tag.speed) + ", \"genre\": " + JsonString(Cp1251ToUtf8(tag.genre)) +
           ", \"startTime\": " + JsonString(Cp1251ToUtf8(tag.startTime)) +
           ", \"endTime\": " + JsonString(Cp1251ToUtf8(tag.endTime));
}

} // namespace

void AppendEndBlockLines(std::string& out, const EndBlock& block)
{
    if (block.ape)
        AppendApeLines(out, *block.ape);
    else if (block.lyrics)
        AppendLyricsLines(out, *block.lyrics);
    else if (block.extended)
        AppendExtendedLines(out, *block.extended);
}

std::string EndBlockJson(const EndBlock& block)
{
    if (block.ape)
        return ApeJson(*block.ape);
    if (block.lyrics)
        return LyricsJson(*block.lyrics);
    if (block.extended)
        return ExtendedJson(*block.extended);
    return {};
}

} // namespace quillmark::cli
