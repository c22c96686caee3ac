// SPDX-License-Identifier: MIT
#include "support/NamedRows.h"
#include "text/TextCodec.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace quillmark {
namespace {

using testing::PrintTo;

TEST(TextCodecTest, CyrillicRoundTripsThroughUtf8)
{
    const std::string utf8 = "01 - Группа крови Ёё №";
    bool lossless = false;
    const std::string cp1251 = Utf8ToCp1251(utf8, &lossless);
    EXPECT_TRUE(lossless);
    EXPECT_EQ(cp1251, "01 - \xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8 \xA8\xB8 \xB9");
    EXPECT_EQ(Cp1251ToUtf8(cp1251), utf8);
}

TEST(TextCodecTest, EveryByteSurvivesARoundTrip)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    bool lossless = false;
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all), &lossless), all);
    EXPECT_TRUE(lossless);
}

TEST(TextCodecTest, UpperHalfMatchesTheCodePage)
{
    EXPECT_EQ(Cp1251ToUnicode(0x80), U'\u0402');
    EXPECT_EQ(Cp1251ToUnicode(0x88), U'\u20AC');
    EXPECT_EQ(Cp1251ToUnicode(0xA8), U'\u0401');
    EXPECT_EQ(Cp1251ToUnicode(0xB9), U'\u2116');
    EXPECT_EQ(Cp1251ToUnicode(0xC0), U'\u0410');
    EXPECT_EQ(Cp1251ToUnicode(0xFF), U'\u044F');
    EXPECT_EQ(UnicodeToCp1251(U'\u20AC'), 0x88);
    EXPECT_EQ(UnicodeToCp1251(U'\u00E9'), std::nullopt);  // é is not in the code page
}

TEST(TextCodecTest, UnrepresentableCharactersBecomeQuestionMarks)
{
    bool lossless = true;
    EXPECT_EQ(Utf8ToCp1251("caf\xC3\xA9 \xF0\x9F\x8E\xB5", &lossless), "caf? ?");
    EXPECT_FALSE(lossless);
}

// The character named in a refusal of text for a tag: the first that Utf8ToCp1251 would turn into
// "?", whole, and never a "?" the text itself holds.
struct UnwritableCase {
    const char* name;  // the fault the row catches
    std::string utf8;
    std::optional<std::string> first;
};

class FirstUnwritableTest : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(FirstUnwritableTest, NamesTheFirstCharacterThatWouldBecomeAQuestionMark)
{
    const UnwritableCase& c = GetParam();
    const std::optional<std::string_view> found = FirstUnwritable(c.utf8);
    EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, c.first);
    bool lossless = false;
    (void)Utf8ToCp1251(c.utf8, &lossless);
    EXPECT_EQ(lossless, !c.first.has_value()) << "the same answer as the conversion's";
}

INSTANTIATE_TEST_SUITE_P(Texts, FirstUnwritableTest, ::testing::Values(
    UnwritableCase{"cyrillic_taken_for_unwritable", "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE \xE2\x82\xAC", std::nullopt},
    UnwritableCase{"question_mark_of_the_text_taken_for_one", "Why?", std::nullopt},
    UnwritableCase{"empty_text_refused", "", std::nullopt},
    UnwritableCase{"second_unwritable_named_first", "caf\xC3\xA9 \xF0\x9F\x8E\xB5", "\xC3\xA9"},
    UnwritableCase{"four_byte_character_cut", "?\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},
    UnwritableCase{"last_character_missed", "abc\xE6\x9D\xB1", "\xE6\x9D\xB1"},
    UnwritableCase{"invalid_byte_passed_over", "ab\xFF" "cd", "\xFF"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

class Utf8ValidityTest : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ValidityTest, Decides)
{
    EXPECT_EQ(IsValidUtf8(GetParam().bytes), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Sequences, Utf8ValidityTest, ::testing::Values(
    Utf8Case{"ascii", "abc", true},
    Utf8Case{"cyrillic", "\xD0\x9A\xD0\xB8", true},
    Utf8Case{"four_byte_emoji", "\xF0\x9F\x8E\xB5", true},
    Utf8Case{"windows_1251_bytes", "\xCA\xE8\xED\xEE", false},
    Utf8Case{"truncated_sequence", "\xD0", false},
    Utf8Case{"overlong_slash", "\xC0\xAF", false},
    Utf8Case{"surrogate", "\xED\xA0\x80", false},
    Utf8Case{"past_unicode", "\xF4\x90\x80\x80", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NameCodecTest, NameThatIsNotUtf8IsTakenAsItStands)
{
    const std::string windowsName = "\xCA\xE8\xED\xEE.mp3";  // "Кино.mp3" in Windows-1251
    const NameText name = NameToCp1251(windowsName);
    EXPECT_TRUE(name.raw);
    EXPECT_TRUE(name.representable);
    EXPECT_EQ(name.cp1251, windowsName);
    EXPECT_EQ(NameFromCp1251("Kino.mp3", name.raw), "Kino.mp3");
    EXPECT_EQ(NameFromCp1251("\xCA", true), "\xCA");
}

TEST(NameCodecTest, Utf8NameIsConvertedBothWays)
{
    const NameText name = NameToCp1251("Кино.mp3");
    EXPECT_FALSE(name.raw);
    EXPECT_TRUE(name.representable);
    EXPECT_EQ(name.cp1251, "\xCA\xE8\xED\xEE.mp3");
    EXPECT_EQ(NameFromCp1251(name.cp1251, name.raw), "Кино.mp3");
    EXPECT_FALSE(NameToCp1251("café.mp3").representable);
}

// ---------------------------------------------------------------------------------------------
// The windows' text: Windows-1251 <-> UTF-16

TEST(WindowTextCodecTest, EveryByteSurvivesARoundTripThroughUtf16)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::u16string utf16 = Cp1251ToUtf16(all);
    ASSERT_EQ(utf16.size(), all.size());
    EXPECT_EQ(utf16.substr(0xC0, 1), u"\u0410") << "0xC0 is the Cyrillic A";
    EXPECT_EQ(utf16.substr(0x88, 1), u"\u20AC") << "0x88 is the euro sign";
    EXPECT_EQ(Utf16ToCp1251(utf16), all);
    EXPECT_TRUE(FitsCp1251(utf16));
}

struct Utf16Case {
    const char* name;
    std::u16string text;
    bool fits;
    std::string cp1251;  // as the core gets it
};

class Utf16TextTest : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16TextTest, FitsAndConvertsAlike)
{
    EXPECT_EQ(FitsCp1251(GetParam().text), GetParam().fits);
    EXPECT_EQ(Utf16ToCp1251(GetParam().text), GetParam().cp1251);
}

INSTANTIATE_TEST_SUITE_P(Texts, Utf16TextTest, ::testing::Values(
    Utf16Case{"empty", u"", true, ""},
    Utf16Case{"cyrillic", u"\u041A\u0438\u043D\u043E", true, "\xCA\xE8\xED\xEE"},
    Utf16Case{"numero_sign_of_the_upper_half", u"\u2116 1", true, "\xB9 1"},
    Utf16Case{"latin_letter_the_code_page_lacks", u"caf\u00E9", false, "caf?"},
    Utf16Case{"cjk", u"a\u65E5", false, "a?"},
    Utf16Case{"surrogate_pair_is_one_character", u"\U0001F3B5x", false, "?x"},
    Utf16Case{"unpaired_high_surrogate", std::u16string(1, u'\xD83C') + u"x", false, "?x"},
    Utf16Case{"unpaired_low_surrogate", std::u16string(1, u'\xDFB5'), false, "?"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark
