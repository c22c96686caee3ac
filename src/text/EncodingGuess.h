// SPDX-License-Identifier: MIT
#pragma once
// Which encoding a tag's short text fields were written in. Every candidate decoding of all the
// fields together is scored by how likely its letter pairs are in Russian, Ukrainian, Belarusian
// and Western European words (src/text/tables), and the readings come back best first.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

enum class TextEncoding {
    Windows1251,    // the tag's own encoding: nothing to do
    Koi8R,          // KOI8-R, with KOI8-U's Ukrainian letters
    Cp866,          // the DOS code page
    Utf8,           // UTF-8 bytes; a field full to its last byte may end in a cut character
    Western,        // Windows-1252 (Latin-1) Western text: left alone
    LowByte,        // each code point's low byte stored: Г (U+0413) as 0x13
    QuestionMarks,  // "?" where letters stood: seen, but the letters are gone
};

// The name people know the encoding by: "Windows-1251", "KOI8-R", "CP866", "UTF-8",
// "Windows-1252", "low bytes of Unicode", "question marks".
std::string_view TextEncodingName(TextEncoding encoding);

struct GuessField {
    std::string_view bytes;  // as stored, up to the field's first zero byte
    std::size_t size = 30;   // the field's room: 30, or 28 for an ID3v1.1 comment
};

struct EncodingReading {
    TextEncoding encoding = TextEncoding::Windows1251;
    // The reading's share of belief, 0..1: the likelihoods of all readings, each tempered
    // (raised to 1/kGuessTemperature), made to sum to 1. Equal texts count once.
    double score = 0;
    double bits = 0;               // the reading's cost: -log2 of its likelihood, untempered
    bool reversible = true;        // false for question marks: the letters are gone
    bool changes = false;          // windows1251 differs from the bytes as stored
    bool lossless = true;          // false when a character had no Windows-1251 byte and became "?"
    // Per field: the text as Windows-1251 bytes (for Windows-1251, Western and question marks, the
    // bytes as stored: they are left alone), and as UTF-8, the text this reading sees.
    std::vector<std::string> windows1251;
    std::vector<std::string> utf8;
};

struct EncodingGuess {
    std::vector<EncodingReading> readings;  // best first; never empty
    // The best reading is ahead, by at least the margin, of every reading that would leave other
    // bytes in the tag. A guess that is not clear is a tie: nothing should be rewritten.
    bool clear = false;
};

// Scores are tempered so that the margin between two readings means something: untempered, a
// few letters' difference already puts one reading at 0.999.
inline constexpr double kGuessTemperature = 4.0;
// The score lead that makes a guess clear; chosen on the benchmark of bench/encoding-guess.sh,
// where at 0.1 the four encodings (Windows-1251, KOI8-R, CP866, UTF-8) are 99.5 % right on single
// fields and 99.9 % of Western fields are left alone; a larger margin leaves more right guesses
// as ties.
inline constexpr double kDefaultGuessMargin = 0.1;

// Which readings come with their texts (utf8 and windows1251): every one; the best two, all a
// decision needs that has no other text to compare them with (its reason names the two); or the
// best alone, what show asks of every tag, where a reading so far behind the cheapest that its
// share would be below 2^-64 is not read to its end and is left out. The other readings' texts
// are left empty; their scores and flags are there all the same.
enum class GuessTexts { All, BestTwo, Best };

EncodingGuess GuessEncoding(const std::vector<GuessField>& fields, double margin = kDefaultGuessMargin,
                            GuessTexts texts = GuessTexts::All);

// Whether a reading that would change the bytes may come out best. false proves that
// GuessEncoding's best reading is the tag's own encoding (Windows-1251): every other reading is
// at least as dear, or not offered. The Windows-1251 reading is read first, and the others only
// until they reach its cost, so that show's "Looks like" is cheap for the common tag that is
// right as it is. true says only that the whole guess must tell.
bool MayReadBetter(const std::vector<GuessField>& fields);

// show's question in one: GuessEncoding's guess with the best reading's texts alone
// (GuessTexts::Best), or nothing where MayReadBetter proves the tag's own encoding best.
std::optional<EncodingGuess> GuessWhereItMayReadBetter(const std::vector<GuessField>& fields,
                                                       double margin = kDefaultGuessMargin);

// Every field of one size, for callers that hold plain texts (the benchmark, a tag's title alone).
EncodingGuess GuessEncoding(const std::vector<std::string>& fields, double margin = kDefaultGuessMargin);

} // namespace quillmark
