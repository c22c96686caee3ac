// SPDX-License-Identifier: MIT
#pragma once
// One small language for file names, read both ways: the fields of a tag taken from a file's path
// ("%a/%A/%n - %t" against "Artist/Album/07 - Name.mp3"), and a file name made from a tag's
// fields ("%2n - %t" gives "07 - Name").
//
//   %n  track: reading, one digit or more, every digit there (also for %2n), at most 255;
//       writing, the number, "%2n" zero-padded to two digits (any width from 1 to 9)
//   %t title   %a artist   %A album   %c comment
//   %y  year: four digits
//   %g  genre: reading, a genre's name in any case (or its number); writing, the genre's name
//   %%  a percent sign; any other character stands for itself
//   /   (on Windows also "\") a folder above the file: the pattern matches the END of the path,
//       "%A/%n - %t" the file's folder and its name; the name's extension is no part of it.
//
// Reading: each folder's part matches its name on its own. A text field takes the shortest text
// that lets the rest match, and the last field of a part takes the rest, so that "%n - %t"
// against "07 - A - B" gives title "A - B" and "%a - %t" against "A - B - C" artist "A". Two
// fields side by side need text between them, unless the first is %n or %y, which end where
// their digits do. Text fields lose blanks at either end. Texts are Windows-1251 bytes; the
// pattern arrives as UTF-8.
#include "tagstore/ID3v1Tag.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

enum class NameField : unsigned {
    Track = 1, Title = 2, Artist = 4, Album = 8, Year = 16, Comment = 32, Genre = 64,
};

// The fields a path gave: each one the pattern names, in Windows-1251 (the year its four digits).
struct NameFields {
    std::optional<std::string> title, artist, album, year, comment;
    std::optional<int> track, genre;
};

class NamePattern {
public:
    // The pattern of the UTF-8 text, or nothing with error set: an unknown field ("%x"), a lone
    // "%" at the end, a width on a field other than %n, two text fields side by side, an empty
    // pattern, or a character Windows-1251 cannot hold. forReading refuses a field named twice
    // too; a pattern for writing may repeat one but names no folder.
    static std::optional<NamePattern> Parse(std::string_view utf8, bool forReading, std::string* error);

    const std::string& Text() const { return text_; }  // as given, UTF-8
    bool Uses(NameField field) const;

    struct Reading {
        NameFields fields;
        std::string failure;  // empty: the path fits
    };
    // The fields of the host path (relative paths are taken from the current folder). A path that
    // does not fit gives "name does not fit \"PATTERN\"", a track above 255, a genre that is no
    // genre and a name with characters Windows-1251 lacks their own reasons.
    Reading Read(const std::string& hostPath) const;

    struct Writing {
        std::string name;     // Windows-1251, without extension
        std::string failure;  // empty: the name could be made
    };
    // The name the pattern makes of the record (v11: its form, which alone holds a track). A track
    // or genre the tag lacks fails it ("the tag has no track number for %n"), as does an empty name.
    Writing Write(const TagRecord& record, bool v11) const;

private:
    struct Token {
        bool field = false;
        NameField which = NameField::Title;
        int width = 0;
        std::string literal;  // Windows-1251
    };
    using Part = std::vector<Token>;  // one folder's name, or the file's

    std::string text_;
    std::vector<Part> parts_;  // from the highest folder down to the file's name
    unsigned used_ = 0;
};

} // namespace quillmark
