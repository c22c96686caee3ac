#include "cli/TagView.h"

#include "cli/Printable.h"
#include "platform/FileAccess.h"
#include "platform/TextCodec.h"
#include "processing/Genres.h"

#include <cstring>

namespace quillmark::cli {
namespace {

struct Fields {
    std::string title, artist, album, year, comment;
    std::optional<int> track;
    int genre = 0;
};

Fields FieldsOf(const TagRecord& record)
{
    const bool v11 = IsV11(record);
    Fields fields;
    fields.title = Cp1251ToUtf8(record.Text(TagRecord::kTitle, TagRecord::kTextWidth));
    fields.artist = Cp1251ToUtf8(record.Text(TagRecord::kArtist, TagRecord::kTextWidth));
    fields.album = Cp1251ToUtf8(record.Text(TagRecord::kAlbum, TagRecord::kTextWidth));
    fields.year = Cp1251ToUtf8(record.Text(TagRecord::kYear, TagRecord::kYearWidth));
    fields.comment = Cp1251ToUtf8(
        record.Text(TagRecord::kComment, v11 ? TagRecord::kCommentWidthV11 : TagRecord::kCommentWidthV1));
    if (v11)
        fields.track = record.bytes[TagRecord::kTrack];
    fields.genre = record.bytes[TagRecord::kGenre];
    return fields;
}

std::string GenreText(int genre)
{
    return genre < kGenreCount ? std::to_string(genre) + " (" + GenreNames()[static_cast<std::size_t>(genre)] + ")"
                               : std::to_string(genre);
}

// A host path may not be UTF-8; its stray bytes are shown as "\xNN", as every control is.
std::string PathText(const std::string& path)
{
    return Displayable(path);
}

} // namespace

std::optional<TagRecord> ReadTrailingTag(const std::string& path)
{
    File file = File::OpenForReading(path);
    const std::int64_t size = file.Size();
    if (size < static_cast<std::int64_t>(TagRecord::kSize))
        return std::nullopt;
    TagRecord record;
    file.Seek(size - static_cast<std::int64_t>(TagRecord::kSize));
    file.Read(record.bytes.data(), record.bytes.size());
    file.Close();
    if (std::memcmp(record.bytes.data(), "TAG", 3) != 0)
        return std::nullopt;
    return record;
}

bool IsV11(const TagRecord& record)
{
    return record.bytes[TagRecord::kV11Marker] == 0 && record.bytes[TagRecord::kTrack] != 0;
}

std::string TagAsText(const std::string& path, const std::optional<TagRecord>& tag)
{
    if (!tag)
        return PathText(path) + ": no ID3v1 tag\n";
    const Fields fields = FieldsOf(*tag);
    std::string text = PathText(path) + "\n";
    text += std::string("  Tag:     ") + (fields.track ? "ID3v1.1" : "ID3v1") + "\n";
    text += "  Title:   " + Displayable(fields.title) + "\n";
    text += "  Artist:  " + Displayable(fields.artist) + "\n";
    text += "  Album:   " + Displayable(fields.album) + "\n";
    text += "  Year:    " + Displayable(fields.year) + "\n";
    text += "  Comment: " + Displayable(fields.comment) + "\n";
    if (fields.track)
        text += "  Track:   " + std::to_string(*fields.track) + "\n";
    text += "  Genre:   " + GenreText(fields.genre) + "\n";
    return text;
}

std::string TagAsJson(const std::string& path, const std::optional<TagRecord>& tag)
{
    std::string json = "{\"file\": " + JsonFileName(path) + ", \"tag\": ";
    if (!tag)
        return json + "null}";
    const Fields fields = FieldsOf(*tag);
    json += "{\"version\": \"" + std::string(fields.track ? "1.1" : "1") + "\"";
    json += ", \"title\": " + JsonString(fields.title);
    json += ", \"artist\": " + JsonString(fields.artist);
    json += ", \"album\": " + JsonString(fields.album);
    json += ", \"year\": " + JsonString(fields.year);
    json += ", \"comment\": " + JsonString(fields.comment);
    json += ", \"track\": " + (fields.track ? std::to_string(*fields.track) : std::string("null"));
    json += ", \"genre\": " + std::to_string(fields.genre);
    json += ", \"genreName\": ";
    json += fields.genre < kGenreCount ? JsonString(GenreNames()[static_cast<std::size_t>(fields.genre)]) : "null";
    return json + "}}";
}

} // namespace quillmark::cli
