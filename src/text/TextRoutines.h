// SPDX-License-Identifier: MIT
#pragma once
// Small routines on Windows-1251 byte strings: trimming, ASCII case, integer parsing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

// Removes every leading and trailing byte of value 32 or less.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

// Upper-cases the ASCII letters a to z; every other byte stays as it is.
std::string UpperCaseAscii(std::string_view text);

// Lower-cases the ASCII letters A to Z; every other byte stays as it is.
std::string LowerCaseAscii(std::string_view text);

// Whether the texts are the same but for the case of the ASCII letters; every other byte (the
// Windows-1251 letters above 127 too) must match as it is. INI names and file endings compare so.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The value of a hexadecimal digit of either case, or -1 for any other byte.
int HexDigitValue(char c);

// The string-to-integer conversion used for track numbers and settings values: leading blanks
// (byte 32) skipped, then a sign and decimal digits, or "$", "x", "X", "0x", "0X" and hexadecimal
// digits, or decimal digits alone, and nothing after. Decimal values must fit in 32 signed bits;
// hexadecimal ones in 32 bits, read as two's complement ("$FFFFFFFF" is -1).
std::optional<std::int32_t> ParseInteger(std::string_view text);

std::int32_t ParseIntegerOr(std::string_view text, std::int32_t fallback);

} // namespace quillmark
