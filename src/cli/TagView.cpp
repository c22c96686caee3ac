// SPDX-License-Identifier: MIT
#include "cli/TagView.h"

#include "cli/Printable.h"
#include "cli/ShowAudio.h"
#include "platform/FileAccess.h"
#include "text/TextCodec.h"
#include "processing/Genres.h"

#include <algorithm>
#include <cstring>

namespace quillmark::cli {
namespace {

constexpr std::int64_t kTagSize = static_cast<std::int64_t>(TagRecord::kSize);
constexpr std::int64_t kApeFooterSize = 32;
constexpr char kLyricsEnd[] = "LYRICS200";
constexpr char kLyricsBegin[] = "LYRICSBEGIN";
constexpr std::int64_t kLyricsFooterSize = 6 + 9;  // the size in six digits, "LYRICS200"
constexpr std::int64_t kLyricsBeginSize = 11;

// "  Label:   value", the values in one column; a field padded with blanks, or an empty one,
// leaves none at the end of the line.
std::string Line(const std::string& label, const std::string& value)
{
    std::string line = "  " + label + ":";
    line.append(line.size() < 11 ? 11 - line.size() : 1, ' ');
    line += value;
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line + "\n";
}

std::uint32_t LittleEndian32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The file's last bytes, read at once: the ID3v1 tag and the footer of a block before it (the
// longest, an APE footer, is 32 bytes), so that a file with neither is answered by one read.
struct EndBytes {
    std::int64_t start = 0;  // where they begin in the file
    std::string bytes;
};

// count bytes at position, from the end's bytes where they hold them, else read from the file.
void ReadPart(File& file, const EndBytes& known, std::int64_t position, void* buffer, std::size_t count)
{
    if (position >= known.start &&
        position + static_cast<std::int64_t>(count) <= known.start + static_cast<std::int64_t>(known.bytes.size()))
        std::memcpy(buffer, known.bytes.data() + (position - known.start), count);
    else
        file.ReadAt(position, buffer, count);
}

// The Lyrics3v2 block that ends at `end`, if one does.
std::optional<OtherBlock> LyricsBlockEndingAt(File& file, const EndBytes& known, std::int64_t end)
{
    if (end < kLyricsBeginSize + kLyricsFooterSize)
        return std::nullopt;
    char footer[kLyricsFooterSize];
    ReadPart(file, known, end - kLyricsFooterSize, footer, sizeof footer);
    if (std::memcmp(footer + 6, kLyricsEnd, 9) != 0 ||
        !std::all_of(footer, footer + 6, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t content = 0;  // the bytes of "LYRICSBEGIN" and the fields
    for (std::size_t i = 0; i < 6; ++i)
        content = content * 10 + (footer[i] - '0');
    const std::int64_t begin = end - kLyricsFooterSize - content;
    if (begin < 0)
        return std::nullopt;
    char head[kLyricsBeginSize];
    ReadPart(file, known, begin, head, sizeof head);
    if (std::memcmp(head, kLyricsBegin, sizeof head) != 0)
        return std::nullopt;
    return OtherBlock{"Lyrics3v2", begin, end - begin};
}

// The APE tag whose footer ends at `end`, if one does: the footer's flags say it is no header, its
// size (items and footer) fits, and a header before the items counts when the flags name one.
std::optional<OtherBlock> ApeTagEndingAt(File& file, const EndBytes& known, std::int64_t end)
{
    if (end < kApeFooterSize)
        return std::nullopt;
    unsigned char footer[kApeFooterSize];
    ReadPart(file, known, end - kApeFooterSize, footer, sizeof footer);
    if (std::memcmp(footer, "APETAGEX", 8) != 0)
        return std::nullopt;
    const std::uint32_t version = LittleEndian32(footer + 8);
    const std::uint32_t size = LittleEndian32(footer + 12);
    const std::uint32_t flags = LittleEndian32(footer + 20);
    const bool isHeader = (flags & (1u << 29)) != 0;
    const bool hasHeader = (flags & (1u << 31)) != 0;
    const std::int64_t total = static_cast<std::int64_t>(size) + (hasHeader ? kApeFooterSize : 0);
    if ((version != 1000 && version != 2000) || isHeader || size < kApeFooterSize || total > end)
        return std::nullopt;
    return OtherBlock{version == 2000 ? "APEv2" : "APEv1", end - total, total};
}

// Where a block stands, by what follows it in the file.
std::string Place(const FileEnd& end, std::size_t index)
{
    if (index + 1 < end.others.size()) {
        const OtherBlock& next = end.others[index + 1];
        return "before the " + next.type + (next.type == "Lyrics3v2" ? " block" : " tag");
    }
    return end.tag ? "before the ID3v1 tag" : "at the end of the file";
}

} // namespace

FileEnd ReadFileEnd(const std::string& path)
{
    File file = File::OpenForReading(path);
    FileEnd result = ReadFileEnd(file);
    file.Close();
    return result;
}

FileEnd ReadFileEnd(File& file)
{
    FileEnd result;
    const std::int64_t size = file.SizeWhenOpened();
    std::int64_t end = size;  // where the part not yet looked at ends
    EndBytes known;
    known.start = std::max<std::int64_t>(0, size - kTagSize - kApeFooterSize);
    known.bytes.resize(static_cast<std::size_t>(size - known.start));
    if (!known.bytes.empty())
        file.ReadAt(known.start, known.bytes.data(), known.bytes.size());
    if (size >= kTagSize) {
        result.tag = TagAt(known.bytes, known.bytes.size() - TagRecord::kSize);
        if (result.tag)
            end -= kTagSize;
    }
    // Each block found moves the end to its beginning, so blocks in a row are found one by one;
    // a few are what real files carry, and the limit keeps a crafted file from making it many.
    for (int found = 0; found < 4 && end > 0; ++found) {
        auto block = LyricsBlockEndingAt(file, known, end);
        if (!block)
            block = ApeTagEndingAt(file, known, end);
        if (!block)
            break;
        end = block->offset;
        result.others.insert(result.others.begin(), *block);
    }
    return result;
}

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

std::string TagAsText(const std::string& path, const FileEnd& end)
{
    // A host path may not be UTF-8; its stray bytes are shown as "\xNN", as every control is.
    std::string text = Displayable(path);
    if (!end.tag) {
        text += ": no ID3v1 tag\n";
    } else {
        const ID3v1Fields fields = FieldsOf(*end.tag);
        text += "\n";
        text += Line("Tag", fields.v11 ? "ID3v1.1" : "ID3v1");
        text += Line("Title", Displayable(Cp1251ToUtf8(fields.title)));
        text += Line("Artist", Displayable(Cp1251ToUtf8(fields.artist)));
        text += Line("Album", Displayable(Cp1251ToUtf8(fields.album)));
        text += Line("Year", Displayable(Cp1251ToUtf8(fields.year)));
        text += Line("Comment", Displayable(Cp1251ToUtf8(fields.comment)));
        if (fields.v11)
            text += Line("Track", std::to_string(fields.track));
        text += Line("Genre", GenreLabel(fields.genre));
    }
    for (std::size_t i = 0; i < end.others.size(); ++i) {
        const OtherBlock& block = end.others[i];
        text += Line("Also", block.type + (block.type == "Lyrics3v2" ? " block, " : " tag, ") +
                                 std::to_string(block.size) + " bytes at byte " + std::to_string(block.offset) + ", " +
                                 Place(end, i));
    }
    return text;
}

std::string TagAsJson(const std::string& path, const FileEnd& end, const AudioStart& audio)
{
    std::string json = "{\"file\": " + JsonFileName(path) + ", \"tag\": ";
    json += end.tag ? RecordAsJson(*end.tag, end.tag->IsV11()) : "null";
    json += ", \"audio\": " + AudioAsJson(audio);
    json += ", \"otherBlocks\": [";
    for (std::size_t i = 0; i < end.others.size(); ++i) {
        const OtherBlock& block = end.others[i];
        json += (i == 0 ? "{\"type\": " : ", {\"type\": ") + JsonString(block.type) +
                ", \"offset\": " + std::to_string(block.offset) + ", \"size\": " + std::to_string(block.size) + "}";
    }
    return json + "]}";
}

} // namespace quillmark::cli
