// SPDX-License-Identifier: MIT
#pragma once
// The ID3v2 tag at the start of a file, versions 2.2, 2.3 and 2.4: its header and its text
// frames and comments, their texts handed out as UTF-8 (the tag's Unicode, never Windows-1251).
// Read by this code rather than by a library: the field's reference library (TagLib) has no
// Windows cross-build in Debian, the core is built static for 32-bit Windows from Debian's
// packages, and what is needed here is the text frames.
//
// The file is read in bounded pieces: the first 4 KiB at once (all of most tags), then frame by
// frame; pictures and other binary frames are skipped by their size, never loaded, so that a
// file with a 10 MB picture costs no more memory than one without.
#include "platform/FileAccess.h"
#include "tagstore/ReadBytesAt.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// A text frame (T***, TXXX; ID3v2.2's T**, TXX) or a comment (COMM; ID3v2.2's COM).
struct ID3v2Frame {
    std::string id;                 // as the tag spells it: "TIT2", or "TT2" in an ID3v2.2 tag
    std::string language;           // a comment's three letters, as written ("eng", "rus")
    std::string description;        // a comment's or TXXX's description
    std::vector<std::string> text;  // the strings, in UTF-8: one in most frames, more in a list
    // The encoding byte the frame was written with: 0 Latin-1, 1 UTF-16, 2 UTF-16BE, 3 UTF-8. Old
    // Windows taggers wrote Windows-1251 bytes into Latin-1 frames; a reader that knows the
    // frame's encoding can tell those from Western text.
    int encoding = 0;
};

// A frame that is counted but not loaded: a picture or other binary frame, one compressed or
// encrypted, or a text frame whose text cannot be read (why tells which).
struct ID3v2OtherFrame {
    std::string id;
    std::int64_t size = 0;  // its bytes in the tag, without its header
    std::string why;        // empty for a binary frame; "compressed", "encrypted", ...
};

struct ID3v2Tag {
    static constexpr std::uint8_t kUnsynchronised = 0x80, kExtendedHeader = 0x40, kFooter = 0x10;

    int major = 0;            // 2, 3 or 4
    int revision = 0;
    std::uint8_t flags = 0;   // the header's flags byte
    std::int64_t size = 0;    // the whole tag: header, extended header, frames, padding, footer
    std::vector<ID3v2Frame> frames;            // in the order the tag holds them
    std::vector<ID3v2OtherFrame> otherFrames;  // in the order the tag holds them
    // "damaged ID3v2 tag: REASON" where the tag breaks off; frames holds what came before it.
    std::string damage;

    std::string Version() const;  // "2.3.0"
    int Pictures() const;         // APIC and PIC frames
    // The first frame of that id, or null; an ID3v2.2 frame is found by its own id and by its 2.3
    // name too (TT2 as "TIT2"), so that a reader of fields asks every version alike.
    const ID3v2Frame* Find(std::string_view id) const;
};

// The ID3v2.3 name of an ID3v2.2 frame ("TT2" -> "TIT2", "COM" -> "COMM", "PIC" -> "APIC"), for
// the text frames and those two; empty for any other id.
std::string_view FrameIdOfVersion23(std::string_view version22Id);

// The ten bytes of the header a tag begins with, read the one way every reader of a file's ID3v2
// tags takes them (the tag's reader here, the audio's step over the tags in AudioStart.h).
struct ID3v2Header {
    int major = 0;
    int revision = 0;
    std::uint8_t flags = 0;
    std::int64_t size = 0;  // the whole tag as the header declares it: header, body and footer
    // "damaged ID3v2 tag: REASON" where the header is none a tag may have (an unknown version, a
    // size that is not syncsafe); empty where it is one.
    std::string damage;
};
// Nothing where bytes are fewer than ten or do not begin with "ID3".
std::optional<ID3v2Header> ParseID3v2Header(std::string_view bytes);
// The damage of a tag that ends at byte end of a file of fileSize bytes, past its end.
std::string ID3v2PastTheEnd(std::int64_t end, std::int64_t fileSize);

// The tag a file of fileSize bytes begins with, or nothing where it begins with none ("ID3", a
// version and a syncsafe size). A tag that breaks off is handed out with its damage.
std::optional<ID3v2Tag> ReadID3v2Tag(std::int64_t fileSize, const ReadBytesAt& read);
std::optional<ID3v2Tag> ReadID3v2Tag(File& file);
// A file held whole in memory.
std::optional<ID3v2Tag> ParseID3v2Tag(std::string_view fileBytes);

} // namespace quillmark
