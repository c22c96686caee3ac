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

// What a tag write did: the record is in the file, or the system's reason why not
// ("No space left on device"). True when written.
struct TagWriteResult {
    std::string failure;  // empty when the record was written
    explicit operator bool() const noexcept { return failure.empty(); }
};

// What a removal did with one path. Only Removed converts to true, as the old yes-or-no answer did.
struct RemovalResult {
    enum Outcome {
        Removed,  // the file ended in a tag and does no longer
        NoTag,    // nothing to do: a file without a tag (also one shorter than a tag), or a folder
        Failed,   // the path is still as it was, or still ends in a tag; failure says why
    };
    Outcome outcome = Failed;
    std::string failure;
    explicit operator bool() const noexcept { return outcome == Removed; }
};

// True when the last 128 bytes begin with "TAG". Raises IoError: a file that cannot be opened
// for writing, a file shorter than 128 bytes ("shorter than a tag").
bool HasTag(const std::string& path);

// Adds the record after the last byte. Fails on any I/O failure; a record that did not fit on the
// disk whole is cut off again, so the file keeps its size.
TagWriteResult AppendTag(const std::string& path, const TagRecord& record);

// Writes the record over the last 128 bytes. Fails on any I/O failure.
TagWriteResult OverwriteTag(const std::string& path, const TagRecord& record);

// HasTag, then OverwriteTag when it is true and AppendTag when not, with the file opened once.
// Raises where HasTag raises; a failed write is answered, as it is in the two writes.
TagWriteResult WriteTag(const std::string& path, const TagRecord& record);

// Clears the file's read-only attribute, then cuts a trailing tag off by writing a copy without
// its last 128 bytes and moving the copy over the file in one atomic rename. The file itself is
// untouched unless the whole copy made it to the disk, and the path must still name the file
// that was copied. The stripped file keeps its owner, group, mode, access lists, extended
// attributes, holes and every name it has; where a copy could not keep them (hard links, another
// owner), the tag is cut off in place. Never raises. A path that names no file, a device, FIFO or
// socket (never chmod-ed nor opened for writing), or a file that cannot be opened for reading and
// writing fails; so does a file that still ends in a tag afterwards. A folder is only reduced to
// archive, as a file without a tag is.
RemovalResult RemoveTag(const std::string& path);

} // namespace quillmark
