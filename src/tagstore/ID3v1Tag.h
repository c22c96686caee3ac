#pragma once
// The 128-byte ID3v1 / ID3v1.1 tag at the very end of an MP3 file, and the four operations on it.
// Only the tail of a file is touched, except by RemoveTag, which rewrites the file through a copy.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillmark {

// The record as it stands in the file. Texts are Windows-1251 bytes, zero-padded, with no
// terminating zero when a text fills its field.
struct TagRecord {
    static constexpr std::size_t kSize = 128;
    static constexpr std::size_t kTitle = 3, kArtist = 33, kAlbum = 63, kYear = 93, kComment = 97;
    static constexpr std::size_t kTextWidth = 30, kYearWidth = 4;
    static constexpr std::size_t kCommentWidthV1 = 30, kCommentWidthV11 = 28;
    static constexpr std::size_t kV11Marker = 125, kTrack = 126, kGenre = 127;

    std::array<std::uint8_t, kSize> bytes{};

    // Zero-filled with "TAG" at offset 0.
    static TagRecord Empty();

    // Zeroes the field, then copies the text into it, cut to width.
    void SetText(std::size_t offset, std::size_t width, std::string_view text);
    std::string Text(std::size_t offset, std::size_t width) const;  // up to the first zero byte
};

// True when the last 128 bytes begin with "TAG". Raises IoError: a file that cannot be opened
// for writing, a file shorter than 128 bytes.
bool HasTag(const std::string& path);

// Adds the record after the last byte. False on any I/O failure; a record that did not fit on the
// disk whole is cut off again, so the file keeps its size.
bool AppendTag(const std::string& path, const TagRecord& record);

// Writes the record over the last 128 bytes. False on any I/O failure.
bool OverwriteTag(const std::string& path, const TagRecord& record);

// HasTag, then OverwriteTag when it is true and AppendTag when not, with the file opened once.
// Raises where HasTag raises; a failed write gives false, as it does in the two writes.
bool WriteTag(const std::string& path, const TagRecord& record);

// Clears the file's read-only attribute, then cuts a trailing tag off by writing a copy without
// its last 128 bytes and moving the copy over the file in one atomic rename. The file itself is
// untouched unless the whole copy made it to the disk, and the path must still name the file
// that was copied. The stripped file keeps its owner, group, mode, access lists, extended
// attributes, holes and every name it has; where a copy could not keep them (hard links, another
// owner), the tag is cut off in place. False when the file has no tag or any step failed; the
// copy is then gone.
bool RemoveTag(const std::string& path);

} // namespace quillmark
