/*
 * Checks the conversion of text between UTF-8 and Windows-1251, the test for valid UTF-8, and the
 * conversion of file names that builds on both ideas. Text that does not fit the code page is
 * still converted, with the loss reported through a flag. A file name also carries a raw flag,
 * which has to be handed back when the name is turned into bytes for the file system again.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(TextCodecTest, CyrillicRoundTripsThroughUtf8)
{
    const std::string utf8 = "01 - Группа крови Ёё №";
    // Starts as the opposite of the expected answer, so the test fails if the conversion never
    // sets it.
    bool lossless = false;
    const std::string cp1251 = Utf8ToCp1251(utf8, &lossless);
    EXPECT_TRUE(lossless);
    EXPECT_EQ(cp1251, "01 - \xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8 \xA8\xB8 \xB9");
    EXPECT_EQ(Cp1251ToUtf8(cp1251), utf8);
}

TEST(TextCodecTest, EveryByteSurvivesARoundTrip)
{
    // Built byte by byte because it includes the zero byte, which would end a literal. It also
    // includes 0x98, which Windows-1251 leaves unassigned and which must come back all the same.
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
    // From 0xC0 on the letters run without gaps: 0xFF is 0x3F further, and U+0410 + 0x3F = U+044F.
    // The bytes checked above this have no such rule.
    EXPECT_EQ(Cp1251ToUnicode(0xC0), U'\u0410');
    EXPECT_EQ(Cp1251ToUnicode(0xFF), U'\u044F');
    EXPECT_EQ(UnicodeToCp1251(U'\u20AC'), 0x88);
    EXPECT_EQ(UnicodeToCp1251(U'\u00E9'), std::nullopt);  // é is not in the code page
}

TEST(TextCodecTest, UnrepresentableCharactersBecomeQuestionMarks)
{
    bool lossless = true;
    // One question mark for each character, not each byte: é takes two bytes and the note four.
    EXPECT_EQ(Utf8ToCp1251("caf\xC3\xA9 \xF0\x9F\x8E\xB5", &lossless), "caf? ?");
    EXPECT_FALSE(lossless);
}

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

void PrintTo(const Utf8Case& c, std::ostream* os)
{
    *os << c.name;
}

class Utf8ValidityTest : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ValidityTest, Decides)
{
    EXPECT_EQ(IsValidUtf8(GetParam().bytes), GetParam().valid);
}

// The bytes 0xCA 0xE8 fail because a two-byte lead needs a continuation byte after it. C0 AF would
// decode to "/", which must be written in one byte; ED A0 80 would be U+D800, a surrogate; F4 90
// 80 80 would be U+110000, one past the last code point.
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
    // With raw set the byte comes back as it is; without it, it would become the two UTF-8 bytes
    // of a Cyrillic letter.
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

} // namespace
} // namespace quillmark
