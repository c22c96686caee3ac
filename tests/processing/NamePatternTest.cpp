// SPDX-License-Identifier: MIT
#include "processing/NamePattern.h"

#include "platform/HostSystem.h"
#include "text/TextCodec.h"

#include "support/NamedRows.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::PrintTo;

// The fields read, in UTF-8, in the order of the tag: "title 'A - B', track 7".
std::string Described(const NameFields& fields)
{
    std::string text;
    const auto add = [&text](const char* label, const std::optional<std::string>& value) {
        if (value)
            text += std::string(text.empty() ? "" : ", ") + label + " '" + Cp1251ToUtf8(*value) + "'";
    };
    add("title", fields.title);
    add("artist", fields.artist);
    add("album", fields.album);
    add("year", fields.year);
    add("comment", fields.comment);
    if (fields.genre)
        text += (text.empty() ? "" : ", ") + std::string("genre ") + std::to_string(*fields.genre);
    if (fields.track)
        text += (text.empty() ? "" : ", ") + std::string("track ") + std::to_string(*fields.track);
    return text;
}

struct ReadRow {
    const char* name;
    const char* pattern;
    const char* path;      // UTF-8, "/" between folders
    const char* expected;  // Described, or the failure
};

const ReadRow kReadRows[] = {
    {"track_and_title", "%n - %t", "/m/07 - Пачка сигарет.mp3", "title 'Пачка сигарет', track 7"},
    {"one_digit_track", "%n - %t", "/m/7 - Пачка.mp3", "title 'Пачка', track 7"},
    {"three_digit_track", "%n - %t", "/m/107 - Пачка.mp3", "title 'Пачка', track 107"},
    {"width_reads_any_count", "%2n - %t", "/m/107 - Пачка.mp3", "title 'Пачка', track 107"},
    {"track_with_dot", "%n. %t", "/m/07. Пачка.mp3", "title 'Пачка', track 7"},
    {"track_with_underscore", "%n_%t", "/m/07_Пачка.mp3", "title 'Пачка', track 7"},
    {"track_then_blank", "%n %t", "/m/07 Пачка.mp3", "title 'Пачка', track 7"},
    {"track_then_title_at_once", "%n%t", "/m/07Пачка.mp3", "title 'Пачка', track 7"},
    {"title_keeps_later_separators", "%n - %t", "/m/07 - A - B.mp3", "title 'A - B', track 7"},
    {"first_text_field_is_shortest", "%a - %t", "/m/A - B - C.mp3", "title 'B - C', artist 'A'"},
    {"shortest_that_lets_the_rest_fit", "%t (%y)", "/m/Song (live) (1999).mp3", "title 'Song (live)', year '1999'"},
    {"folders_above", "%a/%A/%n - %t", "/music/Кино/Группа крови/01 - Группа крови.mp3",
     "title 'Группа крови', artist 'Кино', album 'Группа крови', track 1"},
    {"folder_with_year", "%a/%y - %A/%n %t", "/x/ДДТ/1992 - Актриса весна/03 Ты не один.mp3",
     "title 'Ты не один', artist 'ДДТ', album 'Актриса весна', year '1992', track 3"},
    {"genre_by_name_any_case", "%g/%t", "/m/rock/Song.mp3", "title 'Song', genre 17"},
    {"percent_sign", "%t 100%%", "/m/Song 100%.mp3", "title 'Song'"},
    {"blanks_trimmed", "%n-%t", "/m/07-  Пачка .mp3", "title 'Пачка', track 7"},
    {"only_the_last_extension_goes", "%t", "/m/a.b.mp3", "title 'a.b'"},
    {"dot_folders_resolved", "%A/%t", "/m/Album/./x/../Song.mp3", "title 'Song', album 'Album'"},
    {"no_digits_does_not_fit", "%n - %t", "/m/Пачка.mp3", "name does not fit \"%n - %t\""},
    {"literal_missing_does_not_fit", "%n - %t", "/m/07 Пачка.mp3", "name does not fit \"%n - %t\""},
    {"year_needs_four_digits", "%y - %t", "/m/199 - x.mp3", "name does not fit \"%y - %t\""},
    {"too_few_folders", "%a/%A/%t", "/x.mp3", "name does not fit \"%a/%A/%t\""},
    {"track_above_255", "%n - %t", "/m/256 - x.mp3", "the track 256 in the name is above 255"},
    {"track_255_fits", "%n - %t", "/m/255 - x.mp3", "title 'x', track 255"},
    {"leading_zeros_are_no_digits_too_many", "%n - %t", "/m/00000000007 - x.mp3", "title 'x', track 7"},
    {"track_of_eleven_digits", "%n - %t", "/m/12345678901 - x.mp3", "the track 12345678901 in the name is above 255"},
    {"genre_unknown", "%g - %t", "/m/Hiphop - x.mp3", "\"Hiphop\" in the name is no genre name"},
};

class NamePatternReadTest : public ::testing::TestWithParam<ReadRow> {};

TEST_P(NamePatternReadTest, ReadsTheFieldsOrSaysWhy)
{
    const ReadRow& row = GetParam();
    std::string error;
    const auto pattern = NamePattern::Parse(row.pattern, true, &error);
    ASSERT_TRUE(pattern) << error;
    const NamePattern::Reading reading = pattern->Read(row.path);
    EXPECT_EQ(reading.failure.empty() ? Described(reading.fields) : reading.failure, row.expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, NamePatternReadTest, ::testing::ValuesIn(kReadRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A relative path has the current folder's names above it.
TEST(NamePatternReadTest, RelativePathHasTheCurrentFoldersAbove)
{
    const auto pattern = NamePattern::Parse("%A/%t", true, nullptr);
    ASSERT_TRUE(pattern);
    const NamePattern::Reading reading = pattern->Read("Song.mp3");
    EXPECT_EQ(reading.failure, "");
    EXPECT_EQ(reading.fields.title, "Song");
    EXPECT_TRUE(reading.fields.album && !reading.fields.album->empty());
}

TEST(NamePatternReadTest, BackslashSeparatesOnWindowsOnly)
{
    const auto pattern = NamePattern::Parse("%A\\%t", true, nullptr);
    ASSERT_TRUE(pattern);
    const NamePattern::Reading reading = pattern->Read(kWindowsHost ? "C:\\m\\Album\\Song.mp3" : "/m/Album\\Song.mp3");
    EXPECT_EQ(reading.failure, "");
    EXPECT_EQ(reading.fields.album, "Album");
    EXPECT_EQ(reading.fields.title, "Song");
}

struct WriteRow {
    const char* name;
    const char* pattern;
    ID3v1Fields fields;    // UTF-8 texts
    const char* expected;  // the name in UTF-8, or the failure
};

ID3v1Fields Tag(const char* title, const char* artist, int track, int genre = 255, const char* year = "")
{
    ID3v1Fields fields;
    fields.title = Utf8ToCp1251(title);
    fields.artist = Utf8ToCp1251(artist);
    fields.year = year;
    fields.v11 = track != 0;
    fields.track = static_cast<std::uint8_t>(track);
    fields.genre = static_cast<std::uint8_t>(genre);
    return fields;
}

const WriteRow kWriteRows[] = {
    {"zero_padded_to_two", "%2n - %t", Tag("Пачка", "Кино", 7), "07 - Пачка"},
    {"plain_number", "%n - %t", Tag("Пачка", "Кино", 7), "7 - Пачка"},
    {"wider_number_is_not_cut", "%2n - %t", Tag("x", "", 107), "107 - x"},
    {"width_three", "%3n", Tag("x", "", 7), "007"},
    {"artist_year_genre", "%a - %y - %g", Tag("x", "Кино", 1, 17, "1989"), "Кино - 1989 - Rock"},
    {"percent_and_text", "%t (100%%)", Tag("Song", "", 1), "Song (100%)"},
    {"field_twice", "%t - %t", Tag("A", "", 1), "A - A"},
    {"no_track_in_id3v1", "%n - %t", Tag("A", "", 0), "the tag has no track number for %n"},
    {"no_genre_name", "%g", Tag("A", "", 1, 255), "the tag has no genre name for %g"},
    {"empty_name", "%t", Tag("", "", 1), "the new name would be empty"},
};

class NamePatternWriteTest : public ::testing::TestWithParam<WriteRow> {};

TEST_P(NamePatternWriteTest, MakesTheNameOrSaysWhy)
{
    const WriteRow& row = GetParam();
    std::string error;
    const auto pattern = NamePattern::Parse(row.pattern, false, &error);
    ASSERT_TRUE(pattern) << error;
    const NamePattern::Writing writing = pattern->Write(RecordOf(row.fields), row.fields.v11);
    EXPECT_EQ(writing.failure.empty() ? Cp1251ToUtf8(writing.name) : writing.failure, row.expected);
}

INSTANTIATE_TEST_SUITE_P(Tags, NamePatternWriteTest, ::testing::ValuesIn(kWriteRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct ParseRow {
    const char* name;
    const char* pattern;
    bool forReading;
    const char* error;
};

const ParseRow kParseRows[] = {
    {"unknown_field", "%n - %x", true, "\"%x\" is no field (%n %t %a %A %y %c %g, and %% for a percent sign)"},
    {"lone_percent", "%t %", true, "the pattern ends in a lone \"%\" (\"%%\" is a percent sign)"},
    {"width_on_title", "%2t", true, "\"%2t\": only %n takes a width"},
    {"text_fields_side_by_side", "%a%t", true, "\"%t\" follows another field at once: a text field needs text after it"},
    {"field_read_twice", "%t/%t", true, "\"%t\" comes twice: a field is read once"},
    {"empty", "", true, "the pattern is empty"},
    {"folder_in_a_made_name", "%a/%t", false, "a name made from the tag names no folder: \"/\" cannot be in it"},
    {"character_outside_the_code_page", "%t ♥", true, "the pattern holds characters that Windows-1251 cannot hold"},
};

class NamePatternParseTest : public ::testing::TestWithParam<ParseRow> {};

TEST_P(NamePatternParseTest, RefusesWithItsReason)
{
    const ParseRow& row = GetParam();
    std::string error;
    EXPECT_FALSE(NamePattern::Parse(row.pattern, row.forReading, &error));
    EXPECT_EQ(error, row.error);
}

INSTANTIATE_TEST_SUITE_P(Patterns, NamePatternParseTest, ::testing::ValuesIn(kParseRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark
