// SPDX-License-Identifier: MIT
#pragma once
// What the end of a file holds, read from the end backwards: the ID3v1 / ID3v1.1 tag and the
// blocks of other formats before it (TAG+, Lyrics3v1/v2, APEv1/v2, an appended ID3v2.4 tag), and
// the one test of whether a file ends in an ID3v1 tag. Written here rather than taken from a tag
// library: the field's reference library (TagLib) has no Windows cross-build in Debian, the core
// is built static for 32-bit Windows from Debian's packages, and what is needed here is small.
#include "tagstore/ID3v1Tag.h"
#include "tagstore/ReadBytesAt.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

class File;

// How many of a file's last bytes EndsInID3v1Tag needs: the tag, and the 32 bytes before it where
// an APE tag's header or footer would stand.
inline constexpr std::size_t kID3v1TestBytes = TagRecord::kSize + 32;

// THE test of whether a file ends in an ID3v1 tag. lastBytes are the file's last
// min(kID3v1TestBytes, fileSize) bytes (more are allowed: only their end is looked at). True when
// the last 128 bytes begin with "TAG" and are not the inside of an APE tag: "APETAGEX" does not
// stand at -131 (a header or footer whose "TAGEX" would be taken for the tag), and the last 32
// bytes are not a valid APE footer (an item's text that happens to hold "TAG" at -128).
bool EndsInID3v1Tag(std::string_view lastBytes, std::int64_t fileSize);

// One item of an APE tag. Keys are ASCII; a text item's value is UTF-8 as the tag holds it (not
// checked here: show escapes invalid bytes), a binary or external item's is never loaded.
struct ApeItem {
    enum Kind { Text, Binary, External, Reserved };  // the item's flag bits 1 and 2
    std::string key;
    Kind kind = Text;
    std::uint32_t flags = 0;
    std::uint32_t size = 0;  // the value's bytes in the tag
    // A text item's value, when it is at most kLoadedAtMost bytes and the tag's values loaded before
    // it leave room (1 MiB in all); otherwise empty and loaded false.
    std::string value;
    bool loaded = false;
    static constexpr std::uint32_t kLoadedAtMost = 64 * 1024;
};

struct ApeTag {
    std::uint32_t version = 0;  // 1000 (APEv1) or 2000 (APEv2)
    std::uint32_t flags = 0;    // the footer's
    bool hasHeader = false;     // the 32-byte header before the items (APEv2 only)
    std::vector<ApeItem> items;
};

// A Lyrics3 field: "IND", "LYR", "INF", "AUT", "EAL", "EAR", "ETT", "IMG" or one this reader does
// not know; the value as UTF-8 (Lyrics3 texts are Latin-1). Lyrics3v1 has one field, "LYR".
struct Lyrics3Field {
    std::string id;
    std::string value;
};

struct Lyrics3Block {
    std::vector<Lyrics3Field> fields;
    // Whether the lyrics carry time stamps: IND's second flag, or "[mm:ss]" in LYR.
    bool hasTimeStamps = false;
};

// The extended tag "TAG+" of 227 bytes before an ID3v1 tag: longer title, artist and album, and
// what ID3v1 lacks. Texts are the file's bytes up to the first zero (Windows-1251 here, as the
// ID3v1 tag's texts).
struct ExtendedTag {
    static constexpr std::size_t kSize = 227;
    std::string title, artist, album;  // 60 bytes each in the block
    std::uint8_t speed = 0;            // 0 unset, 1 slow ... 4 hardcore
    std::string genre;                 // 30 bytes, free text
    std::string startTime, endTime;    // "mmm:ss", 6 bytes each
};

// A block at the end of the file, before the ID3v1 tag or another block, or at the very end.
struct EndBlock {
    enum Kind { ApeV1, ApeV2, Lyrics3v1, Lyrics3v2, TagPlus, ID3v2 };
    Kind kind = ApeV2;
    std::int64_t offset = 0;  // where it begins in the file
    std::int64_t size = 0;    // its bytes, an APE tag's header and footer, a Lyrics3 block's markers included
    std::optional<ApeTag> ape;            // ApeV1, ApeV2
    std::optional<Lyrics3Block> lyrics;   // Lyrics3v1, Lyrics3v2
    std::optional<ExtendedTag> extended;  // TagPlus
    // An appended ID3v2 tag (footer "3DI") is only named: its offset and size.

    // "APEv2", "APEv1", "Lyrics3v2", "Lyrics3v1", "TAG+", "ID3v2.4".
    std::string Type() const;
    // "tag" for a tag format, "block" for Lyrics3 and TAG+.
    const char* Noun() const;
};

struct FileEnd {
    std::int64_t size = 0;            // the file's size when it was read
    std::optional<TagRecord> tag;     // the last 128 bytes, where EndsInID3v1Tag says they are a tag
    std::vector<EndBlock> blocks;     // in the order they stand in the file
    // Where a block's own sizes did not fit the file or the block: "damaged APEv2 tag: REASON".
    // Reading stopped there, so blocks holds only those after it; empty when nothing was damaged.
    std::string damage;
};

// The end of a file of size bytes: one read of its last bytes (kFirstReadBytes, enough for every
// footer and the TAG+ block) answers a file that holds none of these blocks; each block found
// costs a read or two of at most its size. Never reads outside [0, size); raises what read
// raises. Blocks are found one after the other from the end, each step moving back by at least one
// byte, and at most kMostBlocks of them.
FileEnd ReadFileEnd(std::int64_t size, const ReadBytesAt& read);
inline constexpr std::size_t kFirstReadBytes = ExtendedTag::kSize + TagRecord::kSize;
inline constexpr int kMostBlocks = 8;

// ReadFileEnd through the open file, at the size it was opened with (File::SizeWhenOpened).
FileEnd ReadFileEnd(File& file);

// ReadFileEnd of the file at path, opened for reading only, so that a file the user may read but
// not write is read too; raises IoError for one that cannot be read (missing, not a regular file).
FileEnd ReadFileEnd(const std::string& path);

// ReadFileEnd of a whole file held in memory.
FileEnd FileEndOf(std::string_view bytes);

} // namespace quillmark
