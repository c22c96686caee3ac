// SPDX-License-Identifier: MIT
// The one-letter options, as id3v2 and mid3v2 users type them, through the built program: each
// spelling (separate, attached, bundled, after "--") and what it writes into the file.
#include "cli/CliRunner.h"

#include "support/NamedRows.h"
#include "support/TempDir.h"
#include "text/TextCodec.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::CliRun;
using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::ReadBytes;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

const std::string kAudio = PatternBytes(1500);

// The fields a row expects in the tag, as UTF-8; track -1 for an ID3v1 tag.
struct Fields {
    std::string title, artist, album, year, comment;
    int genre = 255;
    int track = -1;
};

std::string Record(const Fields& f)
{
    std::string record(128, '\0');
    const auto put = [&record](std::size_t at, std::size_t width, const std::string& utf8) {
        const std::string bytes = Utf8ToCp1251(utf8);
        record.replace(at, bytes.size(), bytes.substr(0, width));
    };
    record.replace(0, 3, "TAG");
    put(3, 30, f.title);
    put(33, 30, f.artist);
    put(63, 30, f.album);
    put(93, 4, f.year);
    put(97, f.track < 0 ? 30 : 28, f.comment);
    if (f.track >= 0)
        record[126] = static_cast<char>(f.track);
    record[127] = static_cast<char>(f.genre);
    return record;
}

struct WrittenCase {
    const char* name;
    std::vector<std::string> words;  // "{file}" the song, "{dir}" its folder
    Fields expected;
    bool startsTagged = false;       // the song has the tag of kOld before the run
};

const Fields kOld{"Old Title", "Old Artist", "Old Album", "1999", "old comment", 17, -1};

class ShortOptionsWriteTest : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(ShortOptionsWriteTest, WriteWhatTheLongOnesWrite)
{
    const WrittenCase& c = GetParam();
    TempDir dir;
    const std::string song = dir / "song.mp3";
    WriteBytes(song, kAudio + (c.startsTagged ? Record(kOld) : ""));
    std::vector<std::string> words;
    for (const std::string& word : c.words)
        words.push_back(word == "{file}" ? song : word == "{dir}" ? dir.path() : word);

    const CliRun run = RunCli(words);

    EXPECT_EQ(run.status, 0) << run.err;
    const std::string bytes = ReadBytes(song);
    ASSERT_EQ(bytes.size(), kAudio.size() + 128) << run.out << run.err;
    EXPECT_EQ(bytes.substr(kAudio.size()), Record(c.expected));
}

const Fields kAll{"Ночь", "Кино", "Группа крови", "1989", "note", 17, -1};

INSTANTIATE_TEST_SUITE_P(Cli, ShortOptionsWriteTest, ::testing::Values(
    WrittenCase{"each_letter_with_its_value_apart",
                {"tag", "-t", "Ночь", "-a", "Кино", "-A", "Группа крови", "-y", "1989", "-c", "note", "-g", "rock", "{file}"},
                kAll},
    WrittenCase{"each_letter_with_its_value_attached",
                {"tag", "-tНочь", "-aКино", "-AГруппа крови", "-y1989", "-cnote", "-grock", "{file}"}, kAll},
    WrittenCase{"letters_mixed_with_long_options",
                {"tag", "--title=Ночь", "-a", "Кино", "--album", "Группа крови", "-y1989", "--comment", "note", "-g17",
                 "{file}"},
                kAll},
    WrittenCase{"recursive_bundled_with_a_title_attached", {"tag", "-rtX", "{dir}"}, {"X", "", "", "", "", 255, -1}},
    WrittenCase{"recursive_bundled_with_a_title_in_the_next_word", {"tag", "-rt", "X", "{dir}"},
                {"X", "", "", "", "", 255, -1}},
    WrittenCase{"a_value_that_looks_like_an_option_is_a_value", {"tag", "-t", "-a", "{file}"},
                {"-a", "", "", "", "", 255, -1}},
    WrittenCase{"the_rest_of_a_bundle_is_the_value", {"tag", "-tnr", "{file}"}, {"nr", "", "", "", "", 255, -1}},
    WrittenCase{"track_by_its_capital", {"tag", "--v11", "-T", "7", "-c", "c", "{file}"}, {"", "", "", "", "c", 255, 7}},
    WrittenCase{"track_attached", {"tag", "--v11", "-T200", "{file}"}, {"", "", "", "", "", 255, 200}},
    WrittenCase{"edit_keeps_what_no_letter_names", {"edit", "-a", "Кино", "-r", "{dir}"},
                {"Old Title", "Кино", "Old Album", "1999", "old comment", 17, -1}, true},
    WrittenCase{"edit_clears_genre_and_year_with_empty_values", {"edit", "-g", "", "-y", "", "{file}"},
                {"Old Title", "Old Artist", "Old Album", "", "old comment", 255, -1}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever a row's words are, the file keeps its bytes: a dry run, or a usage error (status 2)
// that names what is wrong.
struct UntouchedCase {
    const char* name;
    std::vector<std::string> words;
    int status;
    std::string told;  // a part of standard output (status 0) or the error
};

class ShortOptionsLeaveTheFileTest : public ::testing::TestWithParam<UntouchedCase> {};

TEST_P(ShortOptionsLeaveTheFileTest, AndSayWhy)
{
    const UntouchedCase& c = GetParam();
    TempDir dir;
    const std::string song = dir / "song.mp3";
    WriteBytes(song, kAudio + OldTag());
    std::vector<std::string> words;
    for (const std::string& word : c.words)
        words.push_back(word == "{file}" ? song : word == "{dir}" ? dir.path() : word);

    const CliRun run = RunCli(words);

    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    const std::string& told = c.status == 0 ? run.out : run.err;
    EXPECT_NE(told.find(c.told), std::string::npos) << told;
    EXPECT_EQ(ReadBytes(song), kAudio + OldTag());
}

INSTANTIATE_TEST_SUITE_P(Cli, ShortOptionsLeaveTheFileTest, ::testing::Values(
    UntouchedCase{"dry_run_bundled_with_recursive", {"strip", "-nr", "{dir}"}, 0, ": would remove its tag\n"},
    UntouchedCase{"dry_run_bundled_before_a_value", {"tag", "-nt", "X", "{file}"}, 0,
                  ": would overwrite its tag (ID3v1): title \"X\""},
    UntouchedCase{"dry_run_apart_after_the_file", {"edit", "{file}", "-a", "Y", "-n"}, 0, "artist \"Y\""},
    UntouchedCase{"help_inside_a_bundle_is_the_commands_help", {"edit", "-nh", "{file}"}, 0,
                  "Usage: quillmark-cli edit "},
    UntouchedCase{"unknown_letter", {"tag", "-x", "{file}"}, 2, "quillmark-cli: unknown option '-x'\n"},
    UntouchedCase{"unknown_letter_inside_a_bundle", {"tag", "-nrq", "{file}"}, 2, "unknown option '-q'\n"},
    UntouchedCase{"a_letter_not_ascii_names_the_word", {"tag", "-ж", "{file}"}, 2, "unknown option '-ж'\n"},
    UntouchedCase{"track_is_no_option_of_strip", {"strip", "-T", "3", "{file}"}, 2, "-T is not an option of strip\n"},
    UntouchedCase{"dry_run_is_no_option_of_detect", {"detect", "-rn", "{file}"}, 2, "-n is not an option of detect\n"},
    UntouchedCase{"a_letter_needs_its_value", {"tag", "{file}", "-t"}, 2, "-t needs a value\n"},
    UntouchedCase{"long_options_are_not_abbreviated", {"tag", "--tit", "X", "{file}"}, 2, "unknown option '--tit'\n"},
    UntouchedCase{"after_the_end_of_options_a_letter_is_a_file", {"tag", "-t", "X", "{file}", "--", "-r"}, 2,
                  "quillmark-cli: tag: -r: "},
    UntouchedCase{"a_letter_value_is_checked_as_the_long_one", {"tag", "-y", "89", "{file}"}, 2, "--year: '89'"},
    UntouchedCase{"track_needs_v11_in_its_short_form_too", {"tag", "-T", "3", "{file}"}, 2, "--track needs --v11"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark
