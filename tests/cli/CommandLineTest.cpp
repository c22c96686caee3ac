// SPDX-License-Identifier: MIT
#include "cli/CommandLine.h"
#include "cli/Console.h"

#include "support/NamedRows.h"
#include "text/TextCodec.h"

#include <gtest/gtest.h>
#include <optional>
#include <sstream>

namespace quillmark::cli {
namespace {

using testing::PrintTo;

std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

struct UsageCase {
    const char* name;
    std::vector<std::string> words;
    std::string expected;  // a part of the message: the option or word at fault
};

class UsageErrorTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrorTest, NamesWhatIsWrong)
{
    const UsageCase& c = GetParam();
    try {
        ParseCommandLine(c.words);
        FAIL() << "no usage error";
    } catch (const UsageError& error) {
        EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(CommandLine, UsageErrorTest, ::testing::Values(
    UsageCase{"no_command", {}, "no command"},
    UsageCase{"unknown_command", {"tags", "a.mp3"}, "unknown command 'tags'"},
    UsageCase{"option_before_the_command", {"--title", "x", "tag", "a.mp3"}, "command comes first"},
    UsageCase{"misspelt_option", {"tag", "--titel", "x", "a.mp3"}, "'--titel'"},
    UsageCase{"short_option_unknown", {"tag", "-x", "a.mp3"}, "unknown option '-x'"},
    UsageCase{"short_option_of_another_command", {"show", "-n", "a.mp3"}, "-n is not an option of show"},
    UsageCase{"short_option_value_missing", {"tag", "a.mp3", "-rg"}, "-g needs a value"},
    UsageCase{"letters_after_a_value_letter_are_its_value_not_options", {"tag", "-yrn", "a.mp3"}, "--year: 'rn'"},
    UsageCase{"genres_takes_no_files", {"genres", "a.mp3"}, "genres takes no files, not 'a.mp3'"},
    UsageCase{"genres_takes_no_dry_run", {"genres", "-n"}, "-n is not an option of genres"},
    UsageCase{"help_of_an_unknown_command", {"help", "tags"}, "help: unknown command 'tags'"},
    UsageCase{"help_of_two_commands", {"help", "tag", "edit"}, "help takes one command, not 'edit'"},
    UsageCase{"the_command_list_names_every_command", {"-t", "x"},
              "the command comes first: tag, edit, recode, strip, undo, detect, show, translit, genres, history or help, not '-t'"},
    UsageCase{"undo_takes_no_files", {"undo", "a.mp3"}, "undo takes no files, not 'a.mp3'"},
    UsageCase{"undo_json_without_dry_run", {"undo", "--json"}, "--json with undo needs --dry-run: it prints the plan"},
    UsageCase{"undo_run_without_its_id", {"undo", "--run="}, "--run needs the id of a run"},
    UsageCase{"run_is_undos_alone", {"tag", "--run", "x", "a.mp3"}, "--run is not an option of tag"},
    UsageCase{"recode_from_an_unknown_encoding", {"recode", "--from", "koi8-u", "a.mp3"},
              "--from: 'koi8-u' is not koi8-r, cp866, utf-8 or low-bytes"},
    UsageCase{"recode_confidence_above_1", {"recode", "--min-confidence", "1.5", "a.mp3"},
              "--min-confidence: '1.5' is not a number from 0 to 1"},
    UsageCase{"recode_confidence_not_a_number", {"recode", "--min-confidence", "0.1x", "a.mp3"},
              "--min-confidence: '0.1x' is not a number from 0 to 1"},
    UsageCase{"recode_json_without_dry_run", {"recode", "--json", "a.mp3"},
              "--json with recode needs --dry-run: it prints the plan"},
    UsageCase{"from_is_recodes_alone", {"edit", "--from", "cp866", "a.mp3"}, "--from is not an option of edit"},
    UsageCase{"option_of_another_command", {"detect", "--dry-run", "a.mp3"}, "--dry-run is not an option of detect"},
    UsageCase{"value_missing_at_the_end", {"tag", "a.mp3", "--title"}, "--title needs a value"},
    UsageCase{"flag_given_a_value", {"tag", "--v11=yes", "a.mp3"}, "--v11 takes no value"},
    UsageCase{"character_outside_windows_1251", {"tag", "--artist", "Straße", "a.mp3"}, "--artist: \"ß\""},
    UsageCase{"invalid_utf8", {"tag", "--album", "\xff", "a.mp3"}, "--album: the text is not valid UTF-8"},
    UsageCase{"title_of_31_characters", {"tag", "--title", std::string(31, 't'), "a.mp3"}, "--title: 31"},
    UsageCase{"31_cyrillic_letters_counted_as_bytes_of_1251", {"tag", "--title", Repeat("Я", 31), "a.mp3"},
              "--title: 31"},
    UsageCase{"comment_of_29_with_v11", {"tag", "--comment", std::string(29, 'c'), "--v11", "a.mp3"},
              "--comment: 29 characters, but the field holds 28"},
    UsageCase{"year_of_two_digits", {"tag", "--year", "89", "a.mp3"}, "--year: '89'"},
    UsageCase{"year_1699_means_no_year", {"tag", "--year", "1699", "a.mp3"}, "--year: 1699"},
    UsageCase{"genre_past_a_byte", {"tag", "--genre", "256", "a.mp3"}, "--genre: '256'"},
    UsageCase{"unknown_genre_name", {"tag", "--genre", "Polka Rock", "a.mp3"}, "--genre: 'Polka Rock'"},
    UsageCase{"track_without_v11", {"tag", "--track", "3", "a.mp3"}, "--track needs --v11"},
    UsageCase{"track_past_a_byte", {"tag", "--v11", "--track", "256", "a.mp3"}, "--track: '256'"},
    UsageCase{"title_with_from_name", {"tag", "--from-name", "--title", "x", "a.mp3"}, "--title and --from-name"},
    UsageCase{"settings_with_a_value", {"tag", "--settings", "--artist", "x", "a.mp3"}, "leave out --artist"},
    UsageCase{"settings_with_empty_file", {"tag", "--settings=", "a.mp3"}, "--settings= needs a file name"},
    UsageCase{"edit_with_nothing_to_change", {"edit", "--dry-run", "a.mp3"}, "edit needs a field to change"},
    UsageCase{"edit_in_both_forms", {"edit", "--v1", "--v11", "a.mp3"}, "--v1 and --v11"},
    UsageCase{"edit_track_into_v1", {"edit", "--v1", "--track", "3", "a.mp3"}, "--track and --v1"},
    UsageCase{"edit_comment_of_29_with_a_track", {"edit", "--track", "3", "--comment", std::string(29, 'c'), "a.mp3"},
              "--comment: 29 characters, but the field holds 28"},
    UsageCase{"edit_year_of_two_digits", {"edit", "--year", "89", "a.mp3"}, "--year: '89'"},
    UsageCase{"edit_takes_no_settings_file", {"edit", "--settings", "a.mp3"}, "--settings is not an option of edit"},
    UsageCase{"json_without_dry_run", {"tag", "--json", "a.mp3"}, "--json with tag needs --dry-run"},
    UsageCase{"no_files", {"strip", "--dry-run"}, "no files given"},
    UsageCase{"no_names", {"translit"}, "no names given"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineTest, TurnsTagOptionsIntoTheWindowsValues)
{
    const Request request = ParseCommandLine({"tag", "--v11", "--title", Repeat("Я", 30), "--artist=Кино",
                                              "--year", "2003", "--genre", "hip-HOP", "--track", "255",
                                              "--comment", std::string(28, 'c'), "a.mp3", "--", "--from-name"});
    EXPECT_EQ(request.command, Command::Tag);
    EXPECT_TRUE(request.tag.writeV11);
    EXPECT_EQ(request.tag.title, std::string(30, '\xDF'));
    EXPECT_EQ(request.tag.artist, Utf8ToCp1251("Кино"));
    EXPECT_EQ(request.tag.yearIndex, 304);
    EXPECT_EQ(request.tag.genreIndex, 7);
    EXPECT_EQ(request.tag.trackIndex, 255);
    EXPECT_EQ(request.tag.comment, std::string(28, 'c'));
    // After "--" an option's name is a file; and titles from names need --from-name here.
    EXPECT_EQ(request.operands, (std::vector<std::string>{"a.mp3", "--from-name"}));
    EXPECT_FALSE(request.tag.appendFileName);
    EXPECT_FALSE(request.fromSettingsFile);
}

// An empty value clears a field; a field not given is left alone: the two must not meet.
TEST(CommandLineTest, EditTellsEmptyValuesFromFieldsNotGiven)
{
    const Request request = ParseCommandLine(
        {"edit", "--year", "", "--genre", "", "--track", "", "--artist", "", "--album", "Кино", "--any-case", "a.mp3"});
    EXPECT_EQ(request.command, Command::Edit);
    EXPECT_EQ(request.edit.year, std::optional<std::string>(""));
    EXPECT_EQ(request.edit.genre, std::optional<int>(255));
    EXPECT_EQ(request.edit.track, std::optional<int>(0));
    EXPECT_EQ(request.edit.artist, std::optional<std::string>(""));
    EXPECT_EQ(request.edit.album, std::optional<std::string>(Utf8ToCp1251("Кино")));
    EXPECT_EQ(request.edit.title, std::nullopt);
    EXPECT_EQ(request.edit.comment, std::nullopt);
    EXPECT_EQ(request.edit.form, TagEdit::Form::Keep);
    EXPECT_TRUE(request.anyCase);
    EXPECT_EQ(ParseCommandLine({"edit", "--v1", "a.mp3"}).edit.form, TagEdit::Form::V1);
    EXPECT_EQ(ParseCommandLine({"edit", "--year", "1699", "a.mp3"}).edit.year, std::optional<std::string>("1699"));
}

TEST(CommandLineTest, YearAndGenreEdges)
{
    EXPECT_EQ(YearIndexOf("1700"), 1);
    EXPECT_EQ(YearIndexOf("1000"), -699);  // before the list, still written as its four digits
    EXPECT_EQ(YearIndexOf("9999"), 8300);
    EXPECT_THROW(YearIndexOf("0999"), UsageError);
    EXPECT_EQ(GenreOf("0"), 0);
    EXPECT_EQ(GenreOf("255"), 255);  // commonly "no genre"
    EXPECT_EQ(GenreOf("rock & roll"), 78);
    EXPECT_EQ(GenreOf("SynthPop"), 147);
}

// A name that is none of the list's: the nearest offered where it is close, in the list's spelling.
TEST(CommandLineTest, GenreMissOffersTheNearestNameOnlyWhenClose)
{
    const struct {
        const char* name;
        const char* typed;
        const char* offered;  // nullptr: no name is close enough
    } rows[] = {
        {"case, hyphen and blank aside it is the name", "Hiphop", "Hip-Hop"},
        {"a blank for the hyphen", "hip hop", "Hip-Hop"},
        {"one letter missing", "Clasical", "Classical"},
        {"two neighbours swapped count one edit", "Bluse", "Blues"},
        {"one letter in three letters", "Rok", "Rock"},
        {"a tie goes to the first of the list", "Rop", "Pop"},
        {"two edits in a long name", "Technu-Indastrial", "Techno-Industrial"},
        {"two letters allow no edit", "Ab", nullptr},
        {"a blank aside, two edits in nine letters", "Polka Rock", "Folk-Rock"},
        {"two edits in five letters are too many", "Rokkk", nullptr},
        {"three edits are too many in a long name too", "Jazzzzz", nullptr},
        {"nothing like a genre", "Zydeco", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string refused = std::string("--genre: '") + row.typed +
                                    "' is neither a genre number (0 to 255) nor a genre name";
        try {
            GenreOf(row.typed);
            ADD_FAILURE() << "taken";
        } catch (const UsageError& error) {
            EXPECT_EQ(std::string(error.what()),
                      row.offered ? refused + "; did you mean '" + row.offered + "'?" : refused);
        }
    }
}

TEST(CommandLineTest, SettingsTakesTheNextWordOnlyWhenItNamesAnIniFile)
{
    Request request = ParseCommandLine({"tag", "--settings", "a.mp3"});
    EXPECT_TRUE(request.fromSettingsFile);
    EXPECT_EQ(request.settingsPath, "");
    EXPECT_EQ(request.operands, (std::vector<std::string>{"a.mp3"}));

    request = ParseCommandLine({"tag", "--settings", "my.INI", "a.mp3"});
    EXPECT_EQ(request.settingsPath, "my.INI");
    EXPECT_EQ(request.operands, (std::vector<std::string>{"a.mp3"}));

    request = ParseCommandLine({"tag", "--dry-run", "--settings=window.conf", "a.mp3"});
    EXPECT_EQ(request.settingsPath, "window.conf");
    EXPECT_TRUE(request.dryRun);
}

TEST(CommandLineTest, HelpAndVersionAnywhereBeforeTheEndOfOptions)
{
    EXPECT_EQ(ParseCommandLine({"--help"}).command, Command::Help);
    EXPECT_EQ(ParseCommandLine({"strip", "--version"}).command, Command::Version);
    EXPECT_EQ(ParseCommandLine({"strip", "-h", "--bogus"}).command, Command::Help);
    EXPECT_EQ(ParseCommandLine({"strip", "--", "--help"}).operands, (std::vector<std::string>{"--help"}));
    // A command's --help, -h and "help COMMAND" ask for that command's help; alone, the overview.
    EXPECT_EQ(ParseCommandLine({"edit", "--help"}).helpOf, Command::Edit);
    EXPECT_EQ(ParseCommandLine({"strip", "-nh"}).helpOf, Command::Strip);
    EXPECT_EQ(ParseCommandLine({"help", "genres"}).helpOf, Command::Genres);
    EXPECT_EQ(ParseCommandLine({"help"}).helpOf, Command::Help);
    EXPECT_EQ(ParseCommandLine({"-h"}).helpOf, Command::Help);
    EXPECT_TRUE(ParseCommandLine({"--help-all"}).fullHelp);
}

TEST(ProgressLineTest, DrawsOnlyWhenEnabledAndClearsItsLine)
{
    std::ostringstream terminal;
    ProgressLine shown(terminal, true, std::chrono::seconds(0));
    shown.Update(1, 3);
    EXPECT_NE(terminal.str().find("1 of 3 files"), std::string::npos);
    shown.Clear();
    EXPECT_EQ(terminal.str().substr(terminal.str().size() - 4), "\r\033[K");

    std::ostringstream pipe;
    ProgressLine silent(pipe, false, std::chrono::seconds(0));
    silent.Update(1, 3);
    silent.Clear();
    EXPECT_EQ(pipe.str(), "");
}

} // namespace
} // namespace quillmark::cli
