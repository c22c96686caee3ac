// SPDX-License-Identifier: MIT
// tag --settings on a settings file in Windows' other encodings: read as Windows reads it, or
// refused where its form is not one Windows reads, never a run that blanks every tag.
#include "cli/CliRunner.h"

#include "support/FileChecks.h"
#include "support/NamedRows.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::CliRun;
using testing::HoldsBytes;
using testing::PatternBytes;
using testing::PrintTo;
using testing::ReadBytes;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

const std::string kAudio = PatternBytes(1000);

std::string Utf16LeFile(std::u16string_view text, bool bigEndian = false)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

std::string Utf8(std::u8string_view text)
{
    return std::string(text.begin(), text.end());
}

struct SettingsEncodingCase {
    const char* name;
    std::string file;
};

class CliSettingsEncodingTest : public ::testing::TestWithParam<SettingsEncodingCase> {};

// Artist "Кино", year 1989 (list position 290), genre 17 (Rock), no file names taken.
TEST_P(CliSettingsEncodingTest, TagsWithTheValuesWindowsReads)
{
    TempDir dir;
    WriteBytes(dir / "q.ini", GetParam().file);
    const std::string song = dir / "song.mp3";
    WriteBytes(song, kAudio);

    const CliRun run = RunCli({"tag", "--settings=" + (dir / "q.ini"), song});

    EXPECT_EQ(run.status, 0) << run.err;
    const std::string tag = ReadBytes(song).substr(kAudio.size());
    ASSERT_EQ(tag.size(), 128u);
    EXPECT_EQ(tag.substr(33, 4), "\xCA\xE8\xED\xEE") << "the artist";
    EXPECT_EQ(tag.substr(93, 4), "1989");
    EXPECT_EQ(tag[127], '\x11');
    EXPECT_TRUE(HoldsBytes(dir / "q.ini", GetParam().file)) << "a tag run does not write the settings";
}

INSTANTIATE_TEST_SUITE_P(Encodings, CliSettingsEncodingTest, ::testing::Values(
    SettingsEncodingCase{"utf16_le_read_as_no_values",
                         Utf16LeFile(u"[ID3v1]\r\nArtist=\u041A\u0438\u043D\u043E\r\nYear=290\r\nGenre=17\r\n"
                                     u"[ComponentState]\r\nAppendFileName=0\r\n")},
    SettingsEncodingCase{"utf8_mark_loses_the_first_section",
                         Utf8(u8"\uFEFF[ID3v1]\nArtist=\u041A\u0438\u043D\u043E\nYear=290\nGenre=17\n"
                              u8"[ComponentState]\nAppendFileName=0\n")}),
    [](const auto& info) { return std::string(info.param.name); });

class CliSettingsRefusedTest : public ::testing::TestWithParam<SettingsEncodingCase> {};

TEST_P(CliSettingsRefusedTest, IsAUsageErrorAndNoFileIsTouched)
{
    TempDir dir;
    WriteBytes(dir / "q.ini", GetParam().file);
    const std::string song = dir / "song.mp3";
    WriteBytes(song, kAudio);

    const CliRun run = RunCli({"tag", "--settings=" + (dir / "q.ini"), song});

    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("quillmark-cli: tag: " + (dir / "q.ini") + ": cannot read the settings file: "), std::string::npos)
        << run.err;
    EXPECT_TRUE(HoldsBytes(song, kAudio));
}

INSTANTIATE_TEST_SUITE_P(Encodings, CliSettingsRefusedTest, ::testing::Values(
    SettingsEncodingCase{"utf16_be_tags_with_empty_fields", Utf16LeFile(u"[ID3v1]\r\nArtist=A\r\n", true)},
    SettingsEncodingCase{"utf32_tags_with_empty_fields", std::string("\xFF\xFE\0\0[\0\0\0", 8)},
    SettingsEncodingCase{"zero_byte_guessed_at", std::string("[ID3v1]\r\nArtist=A\0\r\n", 20)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark
