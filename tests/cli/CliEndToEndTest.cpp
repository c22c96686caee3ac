// SPDX-License-Identifier: MIT
// quillmark-cli run as a user runs it, on real files in a temporary folder.
#include "cli/CliRunner.h"

#include "platform/HostSystem.h"
#include "text/Paths.h"
#include "text/TextCodec.h"
#include "support/Environment.h"
#include "support/NamedRows.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <sys/stat.h>

namespace quillmark {
namespace {

using testing::CliRun;
using testing::HostMode;
using testing::ModeOf;
using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::ReadBytes;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

const std::string kAudio = PatternBytes(1000);

std::string Tail(const std::string& path)
{
    const std::string bytes = ReadBytes(path);
    return bytes.size() < 128 ? bytes : bytes.substr(bytes.size() - 128);
}

std::string Padded(const std::string& text, std::size_t width)
{
    return text + std::string(width - text.size(), '\0');
}

// Every file under a folder with its bytes and permission bits: what "nothing changed" compares.
std::map<std::string, std::pair<std::string, mode_t>> Snapshot(const std::string& folder)
{
    std::map<std::string, std::pair<std::string, mode_t>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[entry.path().string()] = {ReadBytes(entry.path().string()), ModeOf(entry.path().string())};
        else
            files[entry.path().string()] = {"<folder>", 0};
    }
    return files;
}

class CliTest : public ::testing::Test {
protected:
    std::string Make(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteBytes(path, bytes);
        return path;
    }

    TempDir dir;
};

TEST_F(CliTest, TagWritesTheGivenValuesIntoEveryMp3AndSaysHowMany)
{
    const std::string bare = Make("bare.mp3", kAudio);
    const std::string tagged = Make("tagged.mp3", kAudio + OldTag());
    const std::string text = Make("notes.txt", kAudio);

    const CliRun run = RunCli({"tag", "--title", "Звезда", "--artist", "Кино", "--album", "Группа крови", "--year",
                               "1989", "--genre", "rock", "--comment", "Processed", bare, tagged, text});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "2 file(s) were processed successfully!\n");
    EXPECT_EQ(run.err, "quillmark-cli: tag: " + text + ": skipped, its name does not end in \".mp3\"\n")
        << "no progress line when standard error is not a terminal";
    std::string expected(128, '\0');
    expected.replace(0, 3, "TAG");
    expected.replace(3, 30, Padded(Utf8ToCp1251("Звезда"), 30));
    expected.replace(33, 30, Padded(Utf8ToCp1251("Кино"), 30));
    expected.replace(63, 30, Padded(Utf8ToCp1251("Группа крови"), 30));
    expected.replace(93, 4, "1989");
    expected.replace(97, 30, Padded("Processed", 30));
    expected[127] = 17;
    EXPECT_EQ(ReadBytes(bare), kAudio + expected);
    EXPECT_EQ(ReadBytes(tagged), kAudio + expected);
    EXPECT_EQ(ReadBytes(text), kAudio);
}

TEST_F(CliTest, TagV11TakesTitleAndTrackFromTheNameThenRenamesAsTranslitSays)
{
    const std::string original = Make("07 - Ночь.mp3", kAudio);

    const CliRun translit = RunCli({"translit", "07 - Ночь.mp3"});
    ASSERT_EQ(translit.status, 0);
    const CliRun run = RunCli({"tag", "--v11", "--from-name", "--translit", "--genre", "255", original});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(translit.out, "07 - Noch'.mp3\n");
    const std::string renamed = dir / "07 - Noch'.mp3";
    ASSERT_TRUE(std::filesystem::exists(renamed)) << "translit and the rename disagree";
    EXPECT_FALSE(std::filesystem::exists(original));
    const std::string tail = Tail(renamed);
    EXPECT_EQ(tail.substr(3, 30), Padded(Utf8ToCp1251("Ночь"), 30));
    EXPECT_EQ(tail[125], '\0');
    EXPECT_EQ(tail[126], 7);
    EXPECT_EQ(static_cast<unsigned char>(tail[127]), 255);
}

TEST_F(CliTest, StripCutsTagsAndCountsEveryPath)
{
    const std::string tagged = Make("a.mp3", kAudio + OldTag());
    const std::string capital = Make("b.MP3", kAudio + OldTag());
    const std::string bare = Make("c.mp3", kAudio);

    const CliRun run = RunCli({"strip", tagged, capital, bare});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "3 file(s) were processed successfully! ID3 tags are removed.\n");
    EXPECT_EQ(ReadBytes(tagged), kAudio);
    EXPECT_EQ(ReadBytes(capital), kAudio);
    EXPECT_EQ(ReadBytes(bare), kAudio);
}

TEST_F(CliTest, DetectPrintsPathAndLabelAndGoesOnPastAFileTooShort)
{
    std::string cbr = PatternBytes(2000);
    cbr.replace(0, 2, "\xFF\xFB");
    std::string vbr = PatternBytes(2000);
    vbr.replace(36, 4, "Xing");
    const std::string first = Make("one/song.mp3", cbr);
    const std::string second = Make("two/song.mp3", vbr);
    const std::string capital = Make("three.MP3", cbr);
    const std::string shortFile = Make("short.mp3", PatternBytes(300));
    const std::string never = Make("zz.mp3", cbr);

    const CliRun run = RunCli({"detect", first, capital, second, shortFile, never});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, first + "\tXing, CBR  (no MPEG audio found)\n" + second + "\tLame, VBR  (no MPEG audio found)\n" + never + "\tXing, CBR  (no MPEG audio found)\n");
    EXPECT_EQ(run.err.rfind("quillmark-cli: detect: " + capital + ": skipped, its name does not end in \".mp3\"\n"
                            "quillmark-cli: detect: " + shortFile + ": ", 0), 0u) << run.err;
}

// A path as a JSON string holds it: Windows paths have backslashes.
std::string InJson(const std::string& path)
{
    std::string escaped;
    for (const char c : path)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
}

TEST_F(CliTest, ShowDecodesTheFieldsAsTextAndAsJson)
{
    const std::string song = Make("01 - Song.mp3", kAudio);
    const std::string bare = Make("bare.mp3", kAudio);
    ASSERT_EQ(RunCli({"tag", "--v11", "--from-name", "--artist", "Кино \"live\"", "--year", "2003", song}).status, 0);

    const CliRun text = RunCli({"show", song, bare});
    const CliRun json = RunCli({"show", "--json", song, bare});

    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, song + "\n  Tag:     ID3v1.1\n  Title:   Song\n  Artist:  Кино \"live\"\n  Album:\n"
                               "  Year:    2003\n  Comment:\n  Track:   1\n  Genre:   255 (none)\n" +
                            bare + ": no ID3v1 tag\n");
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out, "[\n  {\"file\": \"" + InJson(song) +
                            "\", \"id3v2\": null, \"tag\": {\"version\": \"1.1\", \"title\": \"Song\", \"artist\": \"Кино \\\"live\\\"\", "
                            "\"album\": \"\", \"year\": \"2003\", \"comment\": \"\", \"track\": 1, \"genre\": 255, "
                            "\"genreName\": \"none\"}, \"audio\": null, \"otherBlocks\": []},\n  {\"file\": \"" +
                            InJson(bare) + "\", \"id3v2\": null, \"tag\": null, \"audio\": null, \"otherBlocks\": []}\n]\n");
}

TEST_F(CliTest, AReadOnlyFileIsToldAndTheJobGoesOnWithTheNext)
{
    const std::string first = Make("1.mp3", kAudio);
    const std::string locked = Make("2.mp3", kAudio);
    const std::string after = Make("3.mp3", kAudio);
    ASSERT_EQ(testing::SetMode(locked, 0444), 0);

    const CliRun run = RunCli({"tag", "--artist", "A", first, locked, after});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "2 file(s) were processed successfully!\n") << "the count is of what was done";
    EXPECT_EQ(run.err, "quillmark-cli: tag: " + locked + ": the file is read-only\n"
                       "quillmark-cli: tag: 1 of 3 file(s) failed\n");
    EXPECT_EQ(ReadBytes(first).size(), kAudio.size() + 128);
    EXPECT_EQ(ReadBytes(locked), kAudio);
    EXPECT_EQ(ReadBytes(after).size(), kAudio.size() + 128);
}

std::string Repeated(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

struct UntouchedCase {
    const char* name;
    std::vector<std::string> args;  // "{tagged}", "{bare}", "{dir}" stand for files of the fixture
    std::string expected;           // in the message: the option or path at fault
};

class UsageTouchesNothingTest : public CliTest, public ::testing::WithParamInterface<UntouchedCase> {};

TEST_P(UsageTouchesNothingTest, ExitsWith2AndChangesNoFile)
{
    const std::string tagged = Make("Песня.mp3", kAudio + OldTag());
    const std::string bare = Make("01 - Ночь.mp3", kAudio);
    Make("sub/x.mp3", kAudio);
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args) {
        if (arg == "{tagged}") args.push_back(tagged);
        else if (arg == "{bare}") args.push_back(bare);
        else if (arg == "{dir}") args.push_back(dir / "sub");
        else if (arg == "{missing}") args.push_back(dir / "missing.mp3");
        else args.push_back(arg);
    }
    const auto before = Snapshot(dir.path());

    const CliRun run = RunCli(args);

    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(GetParam().expected), std::string::npos) << run.err;
    EXPECT_EQ(Snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Cli, UsageTouchesNothingTest, ::testing::Values(
    UntouchedCase{"character_outside_windows_1251",
                  {"tag", "--translit", "--from-name", "--artist", "Øystein", "{bare}", "{tagged}"}, "--artist"},
    UntouchedCase{"comment_longer_than_its_field",
                  {"tag", "--translit", "{bare}", "--v11", "--comment", std::string(29, 'c'), "{tagged}"},
                  "--comment"},
    UntouchedCase{"title_one_byte_longer_than_its_field", {"tag", "--title", std::string(31, 't'), "{bare}"}, "--title"},
    // 31 letters are 62 bytes of UTF-8 but 31 of Windows-1251: the field's width counts the latter.
    UntouchedCase{"album_of_31_cyrillic_letters", {"edit", "--album", Repeated("Ж", 31), "{tagged}"}, "--album"},
    UntouchedCase{"unknown_option_after_the_files", {"strip", "{tagged}", "{bare}", "--force"}, "--force"},
    UntouchedCase{"missing_file_after_good_ones", {"strip", "{tagged}", "{missing}"}, "missing.mp3"},
    UntouchedCase{"directory_without_recursive", {"strip", "{tagged}", "{dir}"}, "--recursive"},
    UntouchedCase{"settings_file_missing", {"tag", "--settings=/nonexistent/q.ini", "{bare}"}, "/nonexistent/q.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, DryRunSaysPerFileWhatWouldChangeAndChangesNothing)
{
    const std::string bare = Make("07 - Ночь.mp3", kAudio);
    const std::string tagged = Make("Song.mp3", kAudio + OldTag());
    const std::string locked = Make("locked.mp3", kAudio + OldTag());
    ASSERT_EQ(testing::SetMode(locked, 0444), 0);
    const auto before = Snapshot(dir.path());

    const CliRun tag = RunCli({"tag", "--dry-run", "--v11", "--from-name", "--translit", bare, tagged});
    const CliRun strip = RunCli({"strip", "--dry-run", tagged, bare, locked});

    EXPECT_EQ(tag.status, 0) << tag.err;
    const std::string values = "artist \"\", album \"\", no year, comment \"\", genre 255 (none)";
    EXPECT_EQ(tag.out, bare + ": would append a tag (ID3v1.1): title \"Ночь\", " + values +
                           ", track 7, then rename it to \"07 - Noch'.mp3\"\n" + tagged +
                           ": would overwrite its tag (ID3v1.1): title \"Song\", " + values + ", track 0\n" +
                           "2 file(s) would be processed; nothing was changed.\n");
    EXPECT_EQ(strip.status, 0) << strip.err;
    EXPECT_EQ(strip.out, tagged + ": would remove its tag\n" + bare + ": has no tag, unchanged\n" + locked +
                             ": would clear its read-only attribute, then remove its tag\n"
                             "3 file(s) would be processed; nothing was changed.\n");
    EXPECT_EQ(Snapshot(dir.path()), before);
}

TEST_F(CliTest, RecursiveWalksFoldersDepthFirstInByteOrder)
{
    for (const char* name : {"music/c.mp3", "music/b/z.mp3", "music/B.mp3", "music/a.mp3", "music/b/x.MP3",
                             "music/b/y.txt", "music/b/a/deep.mp3"})
        Make(name, kAudio);
    const std::string root = dir / "music";

    const CliRun show = RunCli({"show", "--recursive", root});
    const CliRun tag = RunCli({"tag", "--recursive", "--artist", "A", root});

    EXPECT_EQ(show.status, 0);
    // The walk joins names with the system's separator: "\\" on Windows.
    const auto in = [](const std::string& folder, const std::string& name) { return JoinPath(folder, name); };
    EXPECT_EQ(show.out, in(root, "B.mp3") + ": no ID3v1 tag\n" + in(root, "a.mp3") + ": no ID3v1 tag\n" +
                            in(in(in(root, "b"), "a"), "deep.mp3") + ": no ID3v1 tag\n" + in(in(root, "b"), "z.mp3") +
                            ": no ID3v1 tag\n" + in(root, "c.mp3") + ": no ID3v1 tag\n");
    EXPECT_EQ(tag.out, "5 file(s) were processed successfully!\n");
    EXPECT_EQ(ReadBytes(root + "/b/x.MP3"), kAudio);
}

TEST_F(CliTest, SettingsReadsTheWindowsFileBesideTheProgram)
{
    // A copy of the program in a folder of its own, with the window's settings file beside it.
    const std::string program = dir / "bin/quillmark-cli";
    std::filesystem::create_directories(dir / "bin");
    std::filesystem::copy_file(testing::CliForAnyUser(), program);
    testing::SetMode(program, 0755);
    WriteBytes(dir / "bin/quillmark.ini", "[ID3v1]\r\nArtist=" + Utf8ToCp1251("Кино") +
                                              "\r\nYear=304\r\nGenre=0x11\r\nTrackNumber=5\r\n"
                                              "[ComponentState]\r\nWriteID3v11=1\r\nAppendFileName=1\r\n");
    WriteBytes(dir / "other.ini", "[ID3v1]\r\nAlbum=Other\r\n[ComponentState]\r\nAppendFileName=0\r\n");
    const std::string song = Make("03 - Song.mp3", kAudio);
    const std::string other = Make("other.mp3", kAudio);

    const CliRun window = RunCli({"tag", "--settings", song}, program);
    const CliRun named = RunCli({"tag", "--settings", dir / "other.ini", other}, program);

    EXPECT_EQ(window.status, 0) << window.err;
    const std::string tail = Tail(song);
    EXPECT_EQ(tail.substr(3, 30), Padded("Song", 30));
    EXPECT_EQ(tail.substr(33, 30), Padded(Utf8ToCp1251("Кино"), 30));
    EXPECT_EQ(tail.substr(93, 4), "2003");
    EXPECT_EQ(tail[126], 3) << "the track of the name, not of the track list";
    EXPECT_EQ(tail[127], 17);
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(Tail(other).substr(63, 30), Padded("Other", 30));
    EXPECT_EQ(Tail(other).substr(3, 30), std::string(30, '\0'));
}

// An installed copy (bin/ beside share/quillmark/installed) reads the window's file where an
// installed window keeps it: in the user's configuration folder, unless a quillmark.ini lies
// beside the programs. A Windows copy is always portable: it reads the file beside the programs.
TEST_F(CliTest, SettingsOfAnInstalledCopyComeFromTheUsersConfigurationFolder)
{
    struct Row {
        const char* name;
        bool xdgSet;
        bool iniBeside;
        const char* expectedAlbum;  // nullptr: a usage error naming the file it looked for
        const char* lookedFor;
    };
    const Row linuxRows[] = {
        {"XDG_CONFIG_HOME set", true, false, "Xdg", nullptr},
        {"XDG_CONFIG_HOME unset", false, false, "Home", nullptr},
        {"quillmark.ini beside the programs", true, true, "Beside", nullptr},
        {"no settings file yet", true, false, nullptr, "xdg/quillmark/quillmark.ini"},
    };
    const Row windowsRows[] = {
        {"XDG_CONFIG_HOME set", true, false, nullptr, "bin/quillmark.ini"},
        {"XDG_CONFIG_HOME unset", false, false, nullptr, "bin/quillmark.ini"},
        {"quillmark.ini beside the programs", true, true, "Beside", nullptr},
    };
    for (const Row& row : kWindowsHost ? std::span<const Row>(windowsRows) : std::span<const Row>(linuxRows)) {
        SCOPED_TRACE(row.name);
        TempDir copy;
        const std::string program = copy / (kWindowsHost ? "bin/quillmark-cli.exe" : "bin/quillmark-cli");
        std::filesystem::create_directories(copy / "bin");
        std::filesystem::create_directories(copy / "share/quillmark");
        std::filesystem::copy_file(testing::CliForAnyUser(), program);
        ::chmod(program.c_str(), 0755);
        WriteBytes(copy / "share/quillmark/installed", "");
        const auto settings = [](const char* album) {
            return std::string("[ID3v1]\r\nAlbum=") + album + "\r\n[ComponentState]\r\nAppendFileName=0\r\n";
        };
        std::filesystem::create_directories(copy / "xdg/quillmark");
        std::filesystem::create_directories(copy / "home/.config/quillmark");
        if (row.expectedAlbum)
            WriteBytes(copy / "xdg/quillmark/quillmark.ini", settings("Xdg"));
        WriteBytes(copy / "home/.config/quillmark/quillmark.ini", settings("Home"));
        if (row.iniBeside)
            WriteBytes(copy / "bin/quillmark.ini", settings("Beside"));
        const std::string song = Make("song.mp3", kAudio);

        const auto saved = [](const char* name) {
            const char* value = std::getenv(name);
            return value ? std::optional<std::string>(value) : std::nullopt;
        };
        const std::optional<std::string> oldHome = saved("HOME"), oldXdg = saved("XDG_CONFIG_HOME");
        testing::SetVariable("HOME", copy / "home");
        testing::SetVariable("XDG_CONFIG_HOME", row.xdgSet ? std::optional<std::string>(copy / "xdg") : std::nullopt);
        const CliRun run = RunCli({"tag", "--settings", song}, program);
        testing::SetVariable("HOME", oldHome);
        testing::SetVariable("XDG_CONFIG_HOME", oldXdg);

        if (row.expectedAlbum) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(Tail(song).substr(63, 30), Padded(row.expectedAlbum, 30));
        } else {
            EXPECT_EQ(run.status, 2);
            EXPECT_NE(run.err.find(testing::AsTheProgramNamesIt(copy / row.lookedFor)), std::string::npos) << run.err;
            EXPECT_EQ(ReadBytes(song), kAudio);
        }
    }
}

TEST(CliInfoTest, HelpAndVersionGoToStandardOutput)
{
    const CliRun help = RunCli({"--help"});
    const CliRun version = RunCli({"--version"});
    const CliRun nothing = RunCli({});

    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: quillmark-cli COMMAND", 0), 0u);
    // The examples write paths as the system does, and the Cyrillic arrives whole.
    const std::string example = kWindowsHost ? "--artist \"Кино\" --year 1989 --recursive C:\\Music\\Kino\n"
                                             : "--artist 'Кино' --year 1989 --recursive ~/Music/Kino\n";
    EXPECT_NE(help.out.find("Examples:\n"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find(example), std::string::npos) << help.out;
    EXPECT_EQ(version.status, 0);
    // As GNU tools tell it: the version, then the copyright and the licence.
    EXPECT_EQ(version.out, "quillmark-cli " QUILLMARK_EXPECTED_VERSION "\n"
                           "Copyright (c) 2026 Velmora Software\n"
                           "License MIT: <https://opensource.org/licenses/MIT>.\n"
                           "This is free software: you are free to change and redistribute it.\n"
                           "There is NO WARRANTY, to the extent permitted by law.\n");
    EXPECT_EQ(nothing.status, 2);
    EXPECT_NE(nothing.err.find("--help"), std::string::npos);
}

// The lines between a heading and the next blank line after them, blanks and list marks folded
// away, so that the reference's list and the help's indented lines compare as the words they are.
std::string Section(const std::string& text, const std::string& heading)
{
    const std::size_t start = text.find(heading);
    if (start == std::string::npos)
        return "no " + heading;
    std::size_t end = text.find("\n\n", start + heading.size() + 1);
    std::string words;
    bool blank = true;
    for (std::size_t i = start + heading.size(); i < std::min(end, text.size()); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\n') {
            blank = true;
            continue;
        }
        if (c == '`' || (c == '-' && blank && i + 1 < text.size() && text[i + 1] == ' '))
            continue;  // the reference's code marks and list marks
        if (blank && !words.empty())
            words += ' ';
        blank = false;
        words += c;
    }
    return words;
}

// docs/cli.md, the program's reference.
std::string Reference()
{
    // QUILLMARK_CLI_REFERENCE names a copy (the Windows stage's user may not enter the checkout).
    const char* copy = std::getenv("QUILLMARK_CLI_REFERENCE");
    const std::filesystem::path path =
        copy ? std::filesystem::path(copy) : std::filesystem::path(testing::HostPath(QUILLMARK_CLI_REFERENCE_PATH));
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(CliInfoTest, HelpSaysWhatEachExitStatusMeansAsTheReferenceDoes)
{
    const std::string reference = Reference();
    const CliRun help = RunCli({"--help"});

    const std::string fromReference = Section(reference, "**Exit status**\n\n");
    EXPECT_NE(fromReference.find("1: a file failed"), std::string::npos) << fromReference;
    EXPECT_EQ(Section(help.out, "Exit status:\n"), fromReference);
}

const char* const kCommands[] = {"tag", "edit", "recode", "strip", "undo", "detect", "show", "translit", "genres", "history"};

// The reference shows each command's help as the Linux program prints it, in a block under the
// command's heading; the Windows program differs only in its examples' paths and, for tag, where
// the settings file lives.
TEST(CliInfoTest, EachCommandsHelpIsTheOneInTheReference)
{
    const std::string reference = Reference();
    for (const std::string command : kCommands) {
        SCOPED_TRACE(command);
        const std::string heading = "### `" + command + "`\n\n```\n";
        const std::size_t start = reference.find(heading);
        ASSERT_NE(start, std::string::npos) << "no " << heading;
        const std::size_t from = start + heading.size();
        const std::string block = reference.substr(from, reference.find("\n```\n", from) + 1 - from);
        const CliRun help = RunCli({command, "--help"});
        EXPECT_EQ(help.status, 0);
        if (!kWindowsHost) {
            EXPECT_EQ(help.out, block);
        } else if (command != "tag") {
            EXPECT_EQ(help.out.substr(0, help.out.find("\nExamples:")), block.substr(0, block.find("\nExamples:")));
        }
    }
}

// The options block of a command's help: the lines after "Options:" up to the blank line.
std::string OptionsBlock(const std::string& help)
{
    const std::size_t start = help.find("\nOptions:\n");
    if (start == std::string::npos)
        return "no options in " + help;
    return help.substr(start + 10, help.find("\n\n", start + 10) + 1 - (start + 10));
}

// "edit --help", "edit -h" and "help edit" print edit's help alone; "--help", "-h" and "help" the
// overview, which names every command and no command's options; --help-all, which the man page
// is made of, holds every command's options as its help shows them.
TEST(CliInfoTest, EachCommandHasAHelpOfItsOwn)
{
    const CliRun overview = RunCli({"--help"});
    const CliRun all = RunCli({"--help-all"});
    EXPECT_EQ(RunCli({"-h"}).out, overview.out);
    EXPECT_EQ(RunCli({"help"}).out, overview.out);
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(overview.out.find("--title"), std::string::npos) << overview.out;
    for (const std::string command : kCommands) {
        SCOPED_TRACE(command);
        const CliRun help = RunCli({command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind("Usage: quillmark-cli " + command + " ", 0), 0u) << help.out;
        EXPECT_EQ(RunCli({command, "-h"}).out, help.out);
        EXPECT_EQ(RunCli({"help", command}).out, help.out);
        EXPECT_NE(overview.out.find("\n  " + command + " "), std::string::npos) << "the overview lacks " << command;
        EXPECT_NE(all.out.find("\nCommand " + command + ":\n"), std::string::npos) << all.out;
        EXPECT_NE(all.out.find(OptionsBlock(help.out)), std::string::npos) << OptionsBlock(help.out);
        EXPECT_NE(all.out.find("\n  or:  quillmark-cli " + help.out.substr(21, help.out.find('\n') - 21) + "\n"),
                  std::string::npos) << "the man page's synopsis lacks " << command;
    }
    // Each help names only its command's options.
    const struct {
        const char* command;
        const char* other;
    } foreign[] = {{"edit", "--settings"}, {"tag", "--v1 "}, {"strip", "--title"}, {"show", "--dry-run"},
                   {"detect", "--dry-run"}, {"translit", "--recursive"}, {"genres", "FILE"}};
    for (const auto& row : foreign)
        EXPECT_EQ(RunCli({row.command, "--help"}).out.find(row.other), std::string::npos) << row.command << " " << row.other;
    EXPECT_EQ(RunCli({"help", "tags"}).status, 2);
}

// A Windows copy keeps its settings beside the program, and its help says so; the Linux help
// names the folder of an installed copy.
TEST(CliInfoTest, HelpNamesTheSettingsFileOfItsOwnSystem)
{
    const CliRun help = RunCli({"tag", "--help"});
    const std::string settings = help.out.substr(help.out.find("--settings[=INI]"), 400);
    if (kWindowsHost) {
        EXPECT_EQ(help.out.find("~/"), std::string::npos) << help.out;
        EXPECT_EQ(help.out.find(".config"), std::string::npos) << help.out;
        EXPECT_NE(settings.find("beside the program,\n                        where every Windows copy keeps its settings"),
                  std::string::npos) << settings;
    } else {
        EXPECT_NE(settings.find("$XDG_CONFIG_HOME/quillmark/quillmark.ini,\n                        "
                                "~/.config/quillmark/quillmark.ini when that is not set"),
                  std::string::npos) << settings;
    }
}

} // namespace
} // namespace quillmark
