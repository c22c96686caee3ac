// SPDX-License-Identifier: MIT
#include "support/NamedRows.h"
#include "text/TextRoutines.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::PrintTo;

struct IntegerCase {
    const char* name;
    const char* text;
    std::optional<std::int32_t> expected;
};

class ParseIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ParseIntegerTest, ReadsTheWholeTextOrNothing)
{
    EXPECT_EQ(ParseInteger(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Forms, ParseIntegerTest, ::testing::Values(
    IntegerCase{"two_decimal_digits", "07", 7},
    IntegerCase{"leading_blank_is_skipped", " 1", 1},
    IntegerCase{"trailing_blank_fails", "1 ", std::nullopt},
    IntegerCase{"minus_sign", "-5", -5},
    IntegerCase{"plus_sign", "+5", 5},
    IntegerCase{"dollar_hex", "$11", 17},
    IntegerCase{"x_hex", "x1", 1},
    IntegerCase{"capital_X_hex_lower_digit", "Xf", 15},
    IntegerCase{"zero_x_hex", "0x11", 17},
    IntegerCase{"zero_capital_X_hex", "0X1A", 26},
    IntegerCase{"zero_x_without_digits", "0x", std::nullopt},
    IntegerCase{"dollar_without_digits", "$", std::nullopt},
    IntegerCase{"sign_without_digits", "-", std::nullopt},
    IntegerCase{"sign_before_hex_is_not_a_number", "-$1", std::nullopt},
    IntegerCase{"letters", "abc", std::nullopt},
    IntegerCase{"empty", "", std::nullopt},
    IntegerCase{"blank_only", "  ", std::nullopt},
    IntegerCase{"tab_is_not_skipped", "\t1", std::nullopt},
    IntegerCase{"largest_int32", "2147483647", 2147483647},
    IntegerCase{"past_int32", "2147483648", std::nullopt},
    IntegerCase{"smallest_int32", "-2147483648", -2147483647 - 1},
    IntegerCase{"hex_full_32_bits_wraps", "$FFFFFFFF", -1},
    IntegerCase{"hex_past_32_bits", "$100000000", std::nullopt},
    IntegerCase{"many_leading_zeros", "0000000000012", 12}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrimTest, RemovesEveryByteUpToBlankAtBothEnds)
{
    EXPECT_EQ(Trim(" \t\r\n ab c \x01"), "ab c");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    // Bytes above 127 are letters in Windows-1251, not blanks.
    EXPECT_EQ(Trim("\xA0x\xFF"), "\xA0x\xFF");
}

TEST(UpperCaseAsciiTest, TouchesOnlyLatinLetters)
{
    EXPECT_EQ(UpperCaseAscii("Schuka-\xE0z'"), "SCHUKA-\xE0Z'");
    EXPECT_EQ(LowerCaseAscii("SCHUKA-\xC0Z@["), "schuka-\xC0z@[");
}

struct CaseCase {
    const char* name; // the fault the row catches
    const char* a;
    const char* b;
    bool equal;
};

class EqualsIgnoringAsciiCaseTest : public ::testing::TestWithParam<CaseCase> {};

TEST_P(EqualsIgnoringAsciiCaseTest, FoldsOnlyTheAsciiLetters)
{
    const CaseCase& c = GetParam();
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal);
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.b, c.a), c.equal);
}

INSTANTIATE_TEST_SUITE_P(Pairs, EqualsIgnoringAsciiCaseTest, ::testing::Values(
    CaseCase{"case_of_a_letter_counted", "ID3v1", "id3V1", true},
    CaseCase{"first_and_last_letters_not_folded", "AZ", "az", true},
    CaseCase{"a_prefix_taken_as_equal", "Genre", "Genre2", false},
    CaseCase{"different_letter_taken_as_equal", "Title", "Tit1e", false},
    CaseCase{"brackets_folded_as_letters", "[@", "{`", false},
    CaseCase{"cyrillic_case_folded", "\xC0", "\xE0", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark
