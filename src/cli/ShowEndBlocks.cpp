// SPDX-License-Identifier: MIT
#include "cli/ShowEndBlocks.h"

#include "cli/Printable.h"
#include "text/TextCodec.h"

namespace quillmark::cli {
namespace {

std::string ItemLine(const std::string& label, const std::string& value)
{
    std::string line = "    " + Displayable(label) + ":";
    if (!value.empty())
        line += " " + value;
    while (line.back() == ' ')
        line.pop_back();
    return line + "\n";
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

std::string ApeLines(const ApeTag& tag)
{
    std::string lines;
    for (const ApeItem& item : tag.items) {
        if (item.kind == ApeItem::Text && item.loaded)
            lines += ItemLine(item.key, Displayable(item.value));
        else if (item.kind == ApeItem::Text)
            lines += ItemLine(item.key, "text, " + Bytes(item.size) + ", not loaded");
        else
            lines += ItemLine(item.key, std::string(KindName(item.kind)) + ", " + Bytes(item.size));
    }
    return lines;
}

std::string LyricsLines(const Lyrics3Block& lyrics)
{
    std::string lines = ItemLine("Time stamps", lyrics.hasTimeStamps ? "yes" : "no");
    for (const Lyrics3Field& field : lyrics.fields) {
        lines += ItemLine(field.id, IsShortText(field.id) ? Displayable(field.value)
                                                          : Bytes(static_cast<std::uint32_t>(field.value.size())));
    }
    return lines;
}

std::string ExtendedLines(const ExtendedTag& tag)
{
    return ItemLine("Title", Displayable(Cp1251ToUtf8(tag.title))) +
           ItemLine("Artist", Displayable(Cp1251ToUtf8(tag.artist))) +
           ItemLine("Album", Displayable(Cp1251ToUtf8(tag.album))) + ItemLine("Speed", std::to_string(tag.speed)) +
           ItemLine("Genre", Displayable(Cp1251ToUtf8(tag.genre))) +
           ItemLine("Start", Displayable(Cp1251ToUtf8(tag.startTime))) +
           ItemLine("End", Displayable(Cp1251ToUtf8(tag.endTime)));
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

std::string EndBlockLines(const EndBlock& block)
{
    if (block.ape)
        return ApeLines(*block.ape);
    if (block.lyrics)
        return LyricsLines(*block.lyrics);
    if (block.extended)
        return ExtendedLines(*block.extended);
    return {};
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
