// SPDX-License-Identifier: MIT
#include "processing/Settings.h"

#include "platform/FileSystem.h"
#include "platform/HostSystem.h"
#include "platform/IoError.h"
#include "support/NamedRows.h"
#include "support/RealFaults.h"
#include "support/SettingsChecks.h"
#include "text/Paths.h"
#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace quillmark {
namespace {

using testing::FolderEntries;
using testing::HoldsBytes;
using testing::PrintTo;
using testing::ReadBytes;
using testing::SameSettings;
using testing::SmallFileSystem;
using testing::TempDir;
using testing::UnprivilegedChild;
using testing::WriteBytes;

class SettingsFileTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir / "quillmark.ini";
    SettingsFile settings{path};
};

TEST(SettingsTableTest, ListsEverySettingInLoadingOrder)
{
    std::vector<std::string> keys;
    for (const SettingInfo& info : SettingsTable()) {
        keys.push_back(std::string(info.section) + "/" + info.key);
        EXPECT_EQ(&InfoOf(info.setting), &info);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "ID3v1/Title", "ID3v1/Artist", "ID3v1/Album", "ID3v1/Comment", "ID3v1/Genre", "ID3v1/Year",
                        "ID3v1/TrackNumber", "ComponentState/WriteID3v11", "ComponentState/AppendFileName",
                        "ComponentState/TranslitFileName", "ComponentState/RemoveTags"}));
}

// The settings file that every build writes for the same values, byte for byte: Windows-1251
// text and CR LF on Linux as on Windows, so that a file moves between the two builds unchanged.
const std::string kEverySettingWritten =
    "[ID3v1]\r\n"
    "Title=\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8\r\n"  // Группа крови
    "Artist=\xCA\xE8\xED\xEE\r\n"                              // Кино
    "Album=\r\n"
    "Comment=\xDD\xF2\xEE \xF2\xE5\xF1\xF2\r\n"                 // Это тест
    "Genre=17\r\n"
    "Year=304\r\n"
    "TrackNumber=7\r\n"
    "[ComponentState]\r\n"
    "WriteID3v11=1\r\n"
    "AppendFileName=0\r\n"
    "TranslitFileName=1\r\n"
    "RemoveTags=0\r\n";

TEST_F(SettingsFileTest, WritesTheSameBytesOnEverySystem)
{
    settings.WriteString(Setting::Title, "\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8");
    settings.WriteString(Setting::Artist, "\xCA\xE8\xED\xEE");
    settings.WriteString(Setting::Album, "");
    settings.WriteString(Setting::Comment, "\xDD\xF2\xEE \xF2\xE5\xF1\xF2");
    settings.WriteInteger(Setting::Genre, 17);
    settings.WriteInteger(Setting::Year, 304);
    settings.WriteInteger(Setting::TrackNumber, 7);
    settings.WriteBool(Setting::WriteID3v11, true);
    settings.WriteBool(Setting::AppendFileName, false);
    settings.WriteBool(Setting::TranslitFileName, true);
    settings.WriteBool(Setting::RemoveTags, false);
    EXPECT_EQ(ReadBytes(path), kEverySettingWritten);

    // And the other way: that file, as the other build wrote it, reads back every value.
    EXPECT_TRUE(SameSettings(ReadTagSettings(SettingsFile(path)),
                             {.title = "\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8",
                              .artist = "\xCA\xE8\xED\xEE",
                              .album = "",
                              .comment = "\xDD\xF2\xEE \xF2\xE5\xF1\xF2",
                              .yearIndex = 304,
                              .genreIndex = 17,
                              .trackIndex = 7,
                              .writeV11 = true,
                              .appendFileName = false,
                              .translitFileName = true,
                              .removeTags = false}));
}

// Written by Windows' private-profile functions: CR LF, no blanks, Windows-1251 text.
TEST_F(SettingsFileTest, ReadsAFileWrittenOnWindows)
{
    WriteBytes(path,
               "[ID3v1]\r\n"
               "Title=\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8\r\n"  // Группа крови
               "Artist=\xCA\xE8\xED\xEE\r\n"                              // Кино
               "Album=\xC7\xE2\xE5\xE7\xE4\xE0\r\n"                       // Звезда
               "Comment=\r\n"
               "Genre=17\r\n"
               "Year=304\r\n"
               "TrackNumber=1\r\n"
               "[ComponentState]\r\n"
               "WriteID3v11=1\r\n"
               "AppendFileName=0\r\n"
               "TranslitFileName=1\r\n"
               "RemoveTags=1\r\n");
    EXPECT_TRUE(SameSettings(ReadTagSettings(SettingsFile(path)),
                             {.title = "\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8",
                              .artist = "\xCA\xE8\xED\xEE",
                              .album = "\xC7\xE2\xE5\xE7\xE4\xE0",
                              .comment = "",
                              .yearIndex = 304,
                              .genreIndex = 17,
                              .trackIndex = 1,
                              .writeV11 = true,
                              .appendFileName = false,
                              .translitFileName = true,
                              .removeTags = true}));
}

TEST_F(SettingsFileTest, MissingFileGivesTheDefaults)
{
    // Every value written out: the defaults are the window's, not whatever TagSettings{} holds.
    EXPECT_TRUE(SameSettings(ReadTagSettings(settings), {.title = "",
                                                         .artist = "",
                                                         .album = "",
                                                         .comment = "",
                                                         .yearIndex = 0,
                                                         .genreIndex = 0,
                                                         .trackIndex = 0,
                                                         .writeV11 = false,
                                                         .appendFileName = true,
                                                         .translitFileName = false,
                                                         .removeTags = false}));
}

TEST_F(SettingsFileTest, ValuesThatAreNoNumbersGiveTheDefaults)
{
    WriteBytes(path,
               "[ID3v1]\r\nGenre=abc\r\nYear=$11\r\nTrackNumber=0x11\r\n"
               "[ComponentState]\r\nAppendFileName=yes\r\nRemoveTags=-3\r\n");
    const TagSettings read = ReadTagSettings(SettingsFile(path));
    EXPECT_EQ(read.genreIndex, 0);
    EXPECT_EQ(read.yearIndex, 17);
    EXPECT_EQ(read.trackIndex, 17);
    EXPECT_TRUE(read.appendFileName) << "the default of AppendFileName is on";
    EXPECT_TRUE(read.removeTags);
}

// As the window selects them: a position in its list stands, one outside gives the default (0).
// The window's lists hold 306 years ("no year", 1700 to 2004), 148 genres and 256 tracks.
TEST_F(SettingsFileTest, ListPositionsAreReadAsTheWindowSelectsThem)
{
    struct Row {
        const char* stored;
        int genre, year, track;
    };
    const Row rows[] = {
        {"Genre=147\r\nYear=305\r\nTrackNumber=255", 147, 305, 255},  // the last entry of each list
        {"Genre=148\r\nYear=306\r\nTrackNumber=256", 0, 0, 0},        // one past it
        {"Genre=-1\r\nYear=-1\r\nTrackNumber=-1", 0, 0, 0},
        {"Genre=99999\r\nYear=-5000\r\nTrackNumber=300", 0, 0, 0},   // would write genre 159, "-330", 44
        {"Genre=17\r\nYear=290\r\nTrackNumber=7", 17, 290, 7},
    };
    for (const Row& row : rows) {
        WriteBytes(path, std::string("[ID3v1]\r\n") + row.stored + "\r\n");
        const TagSettings read = ReadTagSettings(SettingsFile(path));
        EXPECT_EQ(read.genreIndex, row.genre) << row.stored;
        EXPECT_EQ(read.yearIndex, row.year) << row.stored;
        EXPECT_EQ(read.trackIndex, row.track) << row.stored;
    }
}

// Every key, written with a value other than its default, lands in its own section in table order
// and reads back.
TEST_F(SettingsFileTest, EveryKeyWritesAndReadsBack)
{
    settings.WriteString(Setting::Title, "\xCA\xE8\xED\xEE");
    settings.WriteString(Setting::Artist, "a");
    settings.WriteString(Setting::Album, "b");
    settings.WriteString(Setting::Comment, "c");
    settings.WriteInteger(Setting::Genre, 147);
    settings.WriteInteger(Setting::Year, 305);
    settings.WriteInteger(Setting::TrackNumber, 255);
    settings.WriteBool(Setting::WriteID3v11, true);
    settings.WriteBool(Setting::AppendFileName, false);
    settings.WriteBool(Setting::TranslitFileName, true);
    settings.WriteBool(Setting::RemoveTags, true);
    EXPECT_EQ(ReadBytes(path),
              "[ID3v1]\r\nTitle=\xCA\xE8\xED\xEE\r\nArtist=a\r\nAlbum=b\r\nComment=c\r\n"
              "Genre=147\r\nYear=305\r\nTrackNumber=255\r\n"
              "[ComponentState]\r\nWriteID3v11=1\r\nAppendFileName=0\r\nTranslitFileName=1\r\nRemoveTags=1\r\n");
    EXPECT_TRUE(SameSettings(ReadTagSettings(SettingsFile(path)), {.title = "\xCA\xE8\xED\xEE",
                                                                   .artist = "a",
                                                                   .album = "b",
                                                                   .comment = "c",
                                                                   .yearIndex = 305,
                                                                   .genreIndex = 147,
                                                                   .trackIndex = 255,
                                                                   .writeV11 = true,
                                                                   .appendFileName = false,
                                                                   .translitFileName = true,
                                                                   .removeTags = true}));

    settings.WriteBool(Setting::AppendFileName, true);
    EXPECT_TRUE(settings.ReadBool(Setting::AppendFileName));
    EXPECT_NE(ReadBytes(path).find("\r\nAppendFileName=1\r\nTranslitFileName=1\r\n"), std::string::npos)
        << "the key's line is replaced where it stands";
}

TEST_F(SettingsFileTest, AccessorOfAnotherKindIsRefused)
{
    EXPECT_THROW(settings.ReadInteger(Setting::Title), std::invalid_argument);
    EXPECT_THROW(settings.ReadBool(Setting::Genre), std::invalid_argument);
    EXPECT_THROW(settings.ReadString(Setting::RemoveTags), std::invalid_argument);
    EXPECT_THROW(settings.WriteBool(Setting::Year, true), std::invalid_argument);
    EXPECT_FALSE(FileExists(path));
}

TEST_F(SettingsFileTest, RefusedWriteRaisesAndChangesNothing)
{
    const std::string before = "[ID3v1]\r\nTitle=old\r\n";
    WriteBytes(path, before);
    testing::SetMode(path, 0444);
    SettingsFile settings(path);
    EXPECT_THROW(settings.WriteString(Setting::Title, "new"), IoError);
    EXPECT_THROW(settings.WriteBool(Setting::RemoveTags, true), IoError);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(settings.ReadString(Setting::Title), "old");
}

// One read when the file is opened, however many keys are asked for: a change on the disk after
// it is not seen, the writes made through it are, as a read of the file would give them.
TEST_F(SettingsFileTest, ReadsTheFileOnceWhenOpened)
{
    WriteBytes(path, "[ID3v1]\r\nTitle=first\r\nGenre=3\r\n");
    SettingsFile opened(path);
    WriteBytes(path, "[ID3v1]\r\nTitle=second\r\nGenre=4\r\n");
    EXPECT_EQ(opened.ReadString(Setting::Title), "first");
    EXPECT_EQ(opened.ReadInteger(Setting::Genre), 3);

    opened.WriteString(Setting::Artist, " \"quoted\" ");
    opened.WriteInteger(Setting::Year, 304);
    opened.WriteBool(Setting::AppendFileName, false);
    EXPECT_EQ(opened.ReadString(Setting::Artist), "quoted");
    EXPECT_EQ(opened.ReadInteger(Setting::Year), 304);
    EXPECT_FALSE(opened.ReadBool(Setting::AppendFileName));
    const SettingsFile reopened(path);
    EXPECT_EQ(reopened.ReadString(Setting::Artist), "quoted");
    EXPECT_EQ(reopened.ReadString(Setting::Title), "second");
}

// The window takes the defaults, and every write is refused with an error that names the file,
// so that the file is never overwritten.
TEST_F(SettingsFileTest, FileOverOneMebibyteGivesTheDefaultsAndRefusesEveryWrite)
{
    const std::string text = "[ID3v1]\r\nTitle=kept\r\nGenre=3\r\n" + std::string(IniFile::kMaxFileSize, ' ');
    WriteBytes(path, text);
    SettingsFile large(path);
    EXPECT_TRUE(large.tooLarge());
    ASSERT_TRUE(large.readError());
    EXPECT_EQ(large.ReadString(Setting::Title), "");
    EXPECT_EQ(large.ReadInteger(Setting::Genre), 0);
    EXPECT_TRUE(large.ReadBool(Setting::AppendFileName));
    for (const auto& write : std::vector<std::function<void()>>{
             [&] { large.WriteString(Setting::Comment, ""); }, [&] { large.WriteInteger(Setting::Genre, 1); },
             [&] { large.WriteBool(Setting::RemoveTags, true); }}) {
        try {
            write();
            ADD_FAILURE() << "a write went through";
        } catch (const IoError& error) {
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(ReadBytes(path), text);
    EXPECT_FALSE(SettingsFile(dir / "missing.ini").readError()) << "a missing file is no read error";
}

// What the window's first load does with no settings file: the defaults go into the controls,
// and each control whose initial value differs runs its handler, which writes the value read.
// Only the comment's initial text ("Processed by Quillmark") differs from its default; the lists'
// positions run no handler, and the boxes' initial states equal their defaults.
void FirstLoadStandIn(SettingsFile& settings)
{
    struct InitialText { Setting setting; std::string text; };
    const InitialText texts[] = {
        {Setting::Title, ""}, {Setting::Artist, ""}, {Setting::Album, ""}, {Setting::Comment, "Processed by Quillmark"}};
    struct InitialBox { Setting setting; bool checked; };
    const InitialBox boxes[] = {
        {Setting::WriteID3v11, false}, {Setting::AppendFileName, true},
        {Setting::TranslitFileName, false}, {Setting::RemoveTags, false}};

    for (const InitialText& field : texts) {
        const std::string read = settings.ReadString(field.setting);
        if (read != field.text)
            settings.WriteString(field.setting, read);
    }
    for (const SettingInfo& info : SettingsTable()) {
        if (info.kind == SettingKind::Integer)
            settings.ReadInteger(info.setting);
    }
    for (const InitialBox& box : boxes) {
        const bool read = settings.ReadBool(box.setting);
        if (read != box.checked)
            settings.WriteBool(box.setting, read);
    }
}

TEST_F(SettingsFileTest, FirstStartLeavesOnlyTheEmptyComment)
{
    FirstLoadStandIn(settings);
    EXPECT_EQ(ReadBytes(path), "[ID3v1]\r\nComment=\r\n");
    FirstLoadStandIn(settings);
    EXPECT_EQ(ReadBytes(path), "[ID3v1]\r\nComment=\r\n") << "a second start writes nothing";
}

struct PathCase {
    const char* name;
    const char* executable;
    const char* settings;
};

class SettingsPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(SettingsPathTest, ReplacesOrAppendsTheExtension)
{
    EXPECT_EQ(SettingsPathFor(GetParam().executable), GetParam().settings);
}

INSTANTIATE_TEST_SUITE_P(Executables, SettingsPathTest, ::testing::Values(
    PathCase{"name_without_extension", "build/quillmark", "build/quillmark.ini"},
    PathCase{"dot_in_a_folder_name", "/a.b/tool", "/a.b/tool.ini"},
    PathCase{"windows_extension_replaced", "/x/Quillmark.exe", "/x/Quillmark.ini"},
    PathCase{"only_the_last_extension", "/x/quillmark.v2.bin", "/x/quillmark.v2.ini"},
    PathCase{"windows_program_beside_its_settings", "D:\\Tools\\Quillmark.exe", "D:\\Tools\\Quillmark.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExecutablePathTest, IsTheRunningProgramNotTheCurrentDirectory)
{
    const std::string executable = ExecutablePath();
    ASSERT_FALSE(executable.empty());
    if (kWindowsHost) {
        // "Z:\...\test_processing.exe": a drive, the folder, the program with its extension.
        ASSERT_GE(executable.size(), 3u);
        EXPECT_EQ(executable.substr(1, 2), ":\\");
        EXPECT_EQ(FileNamePart(executable), "test_processing.exe");
        EXPECT_EQ(SettingsPathFor(executable), ChangeExtension(executable, ".ini"));
        EXPECT_TRUE(SettingsPathFor(executable).ends_with("\\test_processing.ini"));
    } else {
        EXPECT_EQ(executable.front(), '/');
        EXPECT_EQ(FileNamePart(executable), "test_processing");
        EXPECT_EQ(SettingsPathFor(executable), executable + ".ini");
    }
}

// --- Under real faults -------------------------------------------------------------------------
// A disk that fills up during a write, and a folder that refuses the settings' new file.

const std::string kSettings =
    "[ID3v1]\r\nTitle=old title\r\nYear=304\r\n[ComponentState]\r\nRemoveTags=0\r\n";

TEST(SettingsDiskFullTest, RefusedWriteKeepsTheOldSettingsAndLeavesNoNewFile)
{
    SmallFileSystem disk(64 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    const std::string path = disk / "Quillmark.ini";
    WriteBytes(path, kSettings);
    disk.FillUp();
    SettingsFile settings(path);

    EXPECT_THROW(settings.WriteString(Setting::Title, "new title"), IoError);
    EXPECT_THROW(settings.WriteInteger(Setting::Year, 305), IoError);
    EXPECT_THROW(settings.WriteBool(Setting::RemoveTags, true), IoError);
    EXPECT_TRUE(HoldsBytes(path, kSettings));
    EXPECT_EQ(settings.ReadString(Setting::Title), "old title");
    EXPECT_EQ(FolderEntries(disk.path()), (std::vector<std::string>{"Quillmark.ini", "filler"}));
}

// Root may create files in any folder; an ordinary user whose own settings file lies in a folder
// of root's may write the file but make no new one there: the file is written in place and stays
// theirs, and where there is no file yet the write is refused with nothing made.
TEST(SettingsFolderTest, FolderThatRefusesNewFilesTakesWritesToTheUsersOwnFileOnly)
{
    if (kWindowsHost)
        GTEST_SKIP() << "the Windows stage's user owns every folder a test makes, and a folder of another user "
                        "needs an access list, which Wine does not keep";
    SKIP_WITHOUT_UNPRIVILEGED_CHILD();
    TempDir dir;
    testing::SetMode(dir.path(), 0755);
    const std::string path = dir / "Quillmark.ini";
    WriteBytes(path, kSettings);
    ASSERT_EQ(::chown(path.c_str(), UnprivilegedChild::kUser, UnprivilegedChild::kGroup), 0);

    const auto writeTitle = [](const std::string& at) {
        return UnprivilegedChild::Run([at] {
            SettingsFile settings(at);
            std::string outcome = settings.ReadString(Setting::Title);
            try {
                settings.WriteString(Setting::Title, "new title");
                outcome += ", written";
            } catch (const IoError&) {
                outcome += ", refused";
            }
            return outcome;
        });
    };
    EXPECT_EQ(writeTitle(path), "old title, written");
    EXPECT_EQ(SettingsFile(path).ReadString(Setting::Title), "new title");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, UnprivilegedChild::kUser);
    EXPECT_EQ(writeTitle(dir / "missing.ini"), ", refused");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"Quillmark.ini"});
}

} // namespace
} // namespace quillmark
