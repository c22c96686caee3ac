// SPDX-License-Identifier: MIT
#pragma once
// The ID3v1 fields a file's ID3v2 tag gives: each field's Windows-1251 text, the frame it came
// from, and the notes a plan shows about it (a text shortened, a year or genre ID3v1 cannot
// hold, a character written otherwise). Pure: the tag is read elsewhere.
//
// Which frame a field takes: title TIT2 (TT2), artist TPE1 else TPE2, album TALB, year the first
// four digits of TDRC, TYER, TORY, TDOR (the first of them that starts so), comment the first
// COMM without a description, else the first whose description does not begin with "iTun"
// (iTunes keeps its numbers in comments so), track TRCK ("7" or "7/12"), genre TCON.
//
// Old Windows taggers wrote Windows-1251 bytes into Latin-1 frames (players then show
// "Ãðóïïà êðîâè"): where the letter pairs of the tag's Latin-1 texts, taken together, read clearly
// as Windows-1251 (GuessEncoding), those texts are taken so, and the notes say which field was.
#include "tagstore/ID3v2Tag.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// A text field taken from a frame.
struct TextFromV2 {
    std::string cp1251;     // what the field gets, at most its width
    std::string from;       // the frame's id as the tag spells it: "TIT2", "TT2", "COMM"
    bool shortened = false;
    std::string whole;      // the text before it was shortened (Windows-1251), when shortened
};

struct NumberFromV2 {
    int value = 0;
    std::string from;
};

struct FieldsFromV2 {
    // A field is empty where the tag has no frame for it, or none ID3v1 can hold (a year before
    // 1700, a track past 255: a note says which).
    std::optional<TextFromV2> title, artist, album, year, comment;
    std::optional<NumberFromV2> track;
    std::optional<NumberFromV2> genre;  // 255 for a name that is no ID3v1 genre
    std::vector<std::string> notes;     // UTF-8, one a line: `year "1650" cannot be written: left empty`
    // The note of a track that the file's ID3v1 tag drops, no form having been asked for: its index
    // in notes. An ID3v1.1 tag keeps the track (FormThatFits::ID3v11), which a front end may say
    // how to ask for.
    std::optional<std::size_t> trackDroppedNote;
    // Not empty when the file cannot be tagged so: `title: "東" cannot be written in Windows-1251`.
    std::string failure;
};

struct FromV2Options {
    // Each character Windows-1251 cannot hold (nor as a base letter) becomes this text (already
    // Windows-1251); without it such a character fails the file.
    std::optional<std::string> replaceUnwritable;
    int commentWidth = 30;  // 28 where the tag written is ID3v1.1
};

FieldsFromV2 FieldsFromID3v2(const ID3v2Tag& tag, const FromV2Options& options);

// The pieces, for the table tests and for the command line.

// UTF-8 into Windows-1251: exact where the code page holds a character, a Latin letter with a mark
// it lacks as its base letter ("é" -> "e", "ß" -> "ss"). Where neither holds, unwritable is the
// first such character (UTF-8) and, with a replacement, each becomes it.
struct Cp1251Writing {
    std::string cp1251;
    std::string unwritable;  // the first character that could not be written, or empty
};
Cp1251Writing WriteAsCp1251(std::string_view utf8, const std::optional<std::string>& replacement);

// The base letters of a Latin letter with a mark (Latin-1 Supplement and Latin Extended-A), or
// null for any other character.
const char* BaseLettersOf(char32_t codePoint);

// A text cut to width: at the last blank that fits, blanks before the cut left out; a first word
// longer than the field is cut at the field's end.
std::string ShortenToField(std::string_view cp1251, std::size_t width);

// "1988-01-05" -> 1988; nothing where the text does not start with four digits.
std::optional<int> YearOfDate(std::string_view text);
// "7", "7/12" -> 7; nothing for anything else.
std::optional<int> TrackOfText(std::string_view text);
// "(17)", "17", "(17)Rock", "rock" -> 17; nothing for a name that is no ID3v1 genre.
std::optional<int> GenreOfContentType(std::string_view text);

} // namespace quillmark
