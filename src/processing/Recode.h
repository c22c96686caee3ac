// SPDX-License-Identifier: MIT
#pragma once
// Which encoding an ID3v1 tag's texts were written in, and those texts as the Windows-1251 bytes
// they should have been: what recode writes and what show tells as "Looks like". The four text
// fields are read together (EncodingGuess); a file's ID3v2 tag, where it has one, settles the
// question when its text is what one reading gives.
#include "tagstore/ID3v1Tag.h"
#include "tagstore/ID3v2Tag.h"
#include "text/EncodingGuess.h"

#include <array>
#include <optional>
#include <string>

namespace quillmark {

struct RecodeOptions {
    std::optional<TextEncoding> from;        // --from: this reading, whatever the scores say
    double minConfidence = kDefaultGuessMargin;  // the lead the best reading needs
    // Only a rewrite's decision is wanted (show's "Looks like"): the reason of another is not
    // told, and readings far behind the best are not read to their end.
    bool rewriteOnly = false;
};

struct RecodeDecision {
    enum Kind {
        Rewrite,     // texts holds the fields to write
        Nothing,     // the texts are right as they are (Windows-1251 or Western): why says so
        Undecided,   // no reading is clearly ahead, or the letters are gone: why says so
    };
    Kind kind = Undecided;
    std::string why;
    TextEncoding encoding = TextEncoding::Windows1251;  // Rewrite: the reading taken
    double score = 0;                                   // its share of belief
    bool byID3v2 = false;  // the file's ID3v2 tag settled it (or gave the letters "?" stood for)
    // Rewrite: title, artist, album and comment in Windows-1251, and as UTF-8.
    std::array<std::string, 4> texts, utf8;
};

// The fields of a recode in their order, and their offsets and widths in the record.
inline constexpr std::array<const char*, 4> kRecodeFieldNames{"title", "artist", "album", "comment"};

RecodeDecision DecideRecode(const TagRecord& tag, const ID3v2Tag* id3v2, const RecodeOptions& options);

// The record with the decision's texts written into its four text fields; every other byte kept.
TagRecord RecodedRecord(const TagRecord& tag, const RecodeDecision& decision);

// A score as it is told: two decimals, "0.97".
std::string RecodeScoreText(double score);

// The decision's first text that is not empty, in UTF-8: the one a line tells.
std::string RecodeSample(const RecodeDecision& decision);

// The encoding --from names: "koi8-r", "cp866", "utf-8", "low-bytes"; nothing for another name.
std::optional<TextEncoding> RecodeEncodingNamed(const std::string& name);

} // namespace quillmark
