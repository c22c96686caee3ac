// SPDX-License-Identifier: MIT
#pragma once
// How likely each letter is to follow another in Russian, Ukrainian, Belarusian, English, German
// and French words, as LetterPairTable.cpp (made by make-letter-pairs.py beside it) holds it.
#include <cstddef>

namespace quillmark::letter_pairs {

inline constexpr std::size_t kLetterCount = 99;               // 38 Cyrillic, 26 Latin, 35 Western
inline constexpr std::size_t kCyrillicLetterCount = 38;       // the first of them, indexes 1 to 38
inline constexpr std::size_t kClassCount = kLetterCount + 1;  // and index 0, a word's edge
inline constexpr double kCostStep = 8.0;                      // a cost's units a bit

// The lower-case letters scored, in the order of the table's indexes 1 to kLetterCount.
extern const char32_t kLetters[kLetterCount];
// -log2 P(next | previous) in units of 1/kCostStep bit: kCost[previous][next], 0 a word's edge.
extern const unsigned char kCost[kClassCount][kClassCount];

} // namespace quillmark::letter_pairs
