// SPDX-License-Identifier: MIT
// quillmark-cli undo through the real program: runs of tag, edit and strip put back byte for byte
// and name for name (compared with copies taken before the run, and read back by python3-mutagen),
// a file changed since the run left alone, the undo of an undo, a journal damaged by hand, and runs
// killed at each of their seams. Each test runs its own copy of the program, whose journal lies
// beside it in the test's folder, so that tests running at once never share one.
#include "cli/CliRunner.h"
#include "platform/HostSystem.h"
#include "processing/Journal.h"
#include "processing/Quillmark_Processing.h"

#include "support/EndBlocks.h"
#include "support/Environment.h"
#include "support/FileChecks.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace quillmark {
namespace {

using testing::CliRun;
using testing::FolderEntries;
using testing::MakeFolder;
using testing::OldTag;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::RunCli;
using testing::SetVariable;
using testing::TempDir;
using testing::WriteBytes;

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kKillAt = "QUILLMARK_TEST_KILL_AT";
// The status RunCli gives a program ended at a kill point: Linux's SIGKILL, Windows' TerminateProcess(137).
constexpr int kKilled = kWindowsHost ? 137 : -1;

// Every file of a folder, name and bytes: what the run is to leave as it found it.
using Snapshot = std::map<std::string, std::string>;

Snapshot SnapshotOf(const std::string& folder)
{
    Snapshot files;
    for (const std::string& name : FolderEntries(folder))
        files[name] = ReadBytes(folder + "/" + name);
    return files;
}

// Where two snapshots part, by name, without printing the bytes.
::testing::AssertionResult SameFiles(const Snapshot& actual, const Snapshot& expected)
{
    for (const auto& [name, bytes] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end())
            return ::testing::AssertionFailure() << name << " is gone";
        if (found->second != bytes)
            return ::testing::AssertionFailure() << name << " holds " << found->second.size() << " bytes, not the "
                                                 << bytes.size() << " it had";
    }
    for (const auto& [name, bytes] : actual) {
        if (expected.count(name) == 0)
            return ::testing::AssertionFailure() << name << " was not there";
    }
    return ::testing::AssertionSuccess();
}

bool HaveMutagen()
{
    return !kWindowsHost && ::access(kPython, X_OK) == 0 && RunCli({"-c", "import mutagen.id3"}, kPython).status == 0;
}

// The ID3v1 fields as mutagen reads them (it turns them into ID3v2.4 frames), and the APE items.
std::string MutagenReading(const std::string& path)
{
    const CliRun run = RunCli({"-c",
                               "import sys, mutagen.id3, mutagen.apev2\n"
                               "try:\n"
                               "    print(mutagen.id3.ID3(sys.argv[1]).pprint())\n"
                               "except mutagen.id3.ID3NoHeaderError:\n"
                               "    print('no ID3')\n"
                               "try:\n"
                               "    print(sorted((k, str(v)) for k, v in mutagen.apev2.APEv2(sys.argv[1]).items()))\n"
                               "except mutagen.apev2.APENoHeaderError:\n"
                               "    print('no APE')\n",
                               path},
                              kPython);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

// 128 bytes of an ID3v1 tag whose title mutagen shows.
std::string TitledTag(const std::string& title)
{
    std::string tag = "TAG" + title;
    tag.resize(127, '\0');
    return tag + '\x11';
}

class CliUndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeFolder(dir_ / "bin", 0700);
        MakeFolder(dir_ / "m", 0700);
        program_ = dir_ / "bin/quillmark-cli";
        if constexpr (kWindowsHost)
            program_ += ".exe";
        std::filesystem::copy_file(testing::HostPath(testing::DefaultCli()), testing::HostPath(program_));
    }

    // The program run with words, ended at the seam killAt names (QUILLMARK_TEST_KILL_AT).
    CliRun Cli(const std::vector<std::string>& words, const char* killAt = nullptr)
    {
        SetVariable(kKillAt, killAt != nullptr ? std::optional<std::string>(killAt) : std::nullopt);
        CliRun run = RunCli(words, program_);
        SetVariable(kKillAt, std::nullopt);
        return run;
    }

    std::string Music(const std::string& name) const { return dir_ / ("m/" + name); }
    std::string Folder() const { return dir_ / "m"; }
    std::string JournalPath() const { return dir_ / "bin/quillmark.journal"; }
    JournalContents Journal() const { return ReadJournal(JournalPath()); }

    // Three files: one without a tag, one with a tag, one with a tag after a Lyrics3v2 and a TAG+ block.
    std::vector<std::string> ThreeFiles()
    {
        WriteBytes(Music("1.mp3"), PatternBytes(3000));
        WriteBytes(Music("2.mp3"), PatternBytes(2000) + TitledTag("Old two"));
        WriteBytes(Music("3.mp3"), PatternBytes(1000) + testing::Lyrics3v2("la la") + testing::TagPlus() +
                                        TitledTag("Old three"));
        return {Music("1.mp3"), Music("2.mp3"), Music("3.mp3")};
    }

    TempDir dir_;
    std::string program_;
};

std::vector<std::string> Words(std::vector<std::string> head, const std::vector<std::string>& files)
{
    head.insert(head.end(), files.begin(), files.end());
    return head;
}

// tag (appends and overwrites), edit and strip (with the Lyrics3v2 and TAG+ blocks before the
// tag) each put back, as mutagen reads the files too.
TEST_F(CliUndoTest, TagEditAndStripComeBackByteForByte)
{
    const bool mutagen = HaveMutagen();
    const std::vector<std::string> files = ThreeFiles();
    std::map<std::string, std::string> read;
    if (mutagen) {
        for (const std::string& file : files)
            read[file] = MutagenReading(file);
    }
    const Snapshot before = SnapshotOf(Folder());
    // Each command, and how many files it changes: strip leaves the file without a tag alone.
    const std::vector<std::pair<std::vector<std::string>, std::string>> commands = {
        {Words({"tag", "--title", "New"}, files), "3"},
        {Words({"edit", "--artist", "Someone"}, files), "3"},
        {Words({"strip"}, files), "2"}};
    for (const auto& [command, changed] : commands) {
        SCOPED_TRACE(command.front());
        const CliRun run = Cli(command);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_FALSE(SameFiles(SnapshotOf(Folder()), before)) << "the run changed nothing";
        const CliRun undo = Cli({"undo"});
        EXPECT_EQ(undo.status, 0) << undo.err;
        EXPECT_EQ(undo.err, "");
        EXPECT_NE(undo.out.find(": " + changed + " file(s) were put back."), std::string::npos) << undo.out;
        EXPECT_TRUE(SameFiles(SnapshotOf(Folder()), before));
        for (const auto& [file, reading] : read)
            EXPECT_EQ(MutagenReading(file), reading) << file;
    }
    if (!mutagen)
        GTEST_SKIP() << "python3-mutagen is not installed: the bytes were compared, not mutagen's reading";
}

// An undo is a run: undone, it puts the run's changes back; undone again, the files as before.
TEST_F(CliUndoTest, UndoOfAnUndoPutsTheRunBackAgain)
{
    const std::vector<std::string> files = ThreeFiles();
    const Snapshot before = SnapshotOf(Folder());
    ASSERT_EQ(Cli(Words({"tag", "--v11", "--track", "7", "--title", "New"}, files)).status, 0);
    const Snapshot tagged = SnapshotOf(Folder());
    ASSERT_EQ(Cli({"undo"}).status, 0);
    EXPECT_TRUE(SameFiles(SnapshotOf(Folder()), before));
    ASSERT_EQ(Cli({"undo"}).status, 0);
    EXPECT_TRUE(SameFiles(SnapshotOf(Folder()), tagged));
    ASSERT_EQ(Cli({"undo"}).status, 0);
    EXPECT_TRUE(SameFiles(SnapshotOf(Folder()), before));

    const JournalContents journal = Journal();
    ASSERT_EQ(journal.runs.size(), 4u);
    EXPECT_EQ(journal.runs[1].undoes, journal.runs[0].id);
    EXPECT_EQ(journal.runs[2].undoes, journal.runs[1].id);
    EXPECT_EQ(journal.runs[3].undoes, journal.runs[2].id);
    EXPECT_EQ(journal.runs[1].changed, (std::vector<std::size_t>{0, 1, 2}));
    // A run is undone where the run that undid it is not undone itself: the tag run and the
    // second undo are, the first undo (undone by the second) and the last are not.
    EXPECT_TRUE(journal.runs[0].undone);
    EXPECT_FALSE(journal.runs[1].undone);
    EXPECT_TRUE(journal.runs[2].undone);
    EXPECT_FALSE(journal.runs[3].undone);
    // --run names any run, and --no-journal leaves the journal as it was.
    ASSERT_EQ(Cli({"undo", "--no-journal", "--run", journal.runs[1].id}).status, 0);
    EXPECT_TRUE(SameFiles(SnapshotOf(Folder()), tagged));
    EXPECT_EQ(Journal().runs.size(), 4u);
}

// A run that kept the files' times (--preserve-time) is put back with those times too: without
// them the undo's writes would leave each file modified now.
TEST_F(CliUndoTest, TimesARunKeptAreGivenBackByItsUndo)
{
    const std::vector<std::string> files = ThreeFiles();
    // Times long ago, so that a time the undo's write set shows.
    for (const std::string& file : files)
        std::filesystem::last_write_time(testing::HostPath(file),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    std::map<std::string, std::pair<long long, long long>> times;
    for (const std::string& file : files)
        times[file] = testing::TimesOf(file);
    const Snapshot before = SnapshotOf(Folder());
    ASSERT_EQ(Cli(Words({"tag", "--preserve-time", "--title", "New"}, files)).status, 0);
    const CliRun undo = Cli({"undo"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_TRUE(SameFiles(SnapshotOf(Folder()), before));
    for (const std::string& file : files)
        EXPECT_EQ(testing::TimesOf(file).second, times[file].second) << file;
    // The undo journaled the times as kept: its own undo, the run again, keeps them too.
    ASSERT_EQ(Cli({"undo"}).status, 0);
    EXPECT_FALSE(SameFiles(SnapshotOf(Folder()), before));
    for (const std::string& file : files)
        EXPECT_EQ(testing::TimesOf(file).second, times[file].second) << file;
}

// A strip clears a read-only file's read-only attribute to cut it (Linux: sets the owner-write bit;
// Windows: leaves the archive attribute alone); the journal keeps the attributes it had, and the
// undo gives them back with the bytes. The undo of that undo strips again and leaves the file as
// the strip did. A writable file's attributes are the strip's to keep: none are journaled for it.
TEST_F(CliUndoTest, UndoOfAStripGivesBackTheReadOnlyAttributeItCleared)
{
    const std::vector<std::string> files = ThreeFiles();
    const std::string& readOnly = files[1];
    const std::string& writable = files[2];
    ASSERT_EQ(testing::SetMode(readOnly, 0444), 0);
    ASSERT_EQ(testing::SetMode(writable, 0640), 0);
    const Snapshot before = SnapshotOf(Folder());
    ASSERT_EQ(Cli(Words({"strip"}, files)).status, 0);
    const Snapshot stripped = SnapshotOf(Folder());
    const mode_t cleared = testing::ModeOf(readOnly);
    EXPECT_EQ(cleared, testing::HostMode(0644));
    EXPECT_EQ(testing::ModeOf(writable), testing::HostMode(0640));
    {
        const JournalContents journal = Journal();
        ASSERT_EQ(journal.runs.size(), 1u);
        ASSERT_EQ(journal.runs[0].changes.size(), 2u);
        EXPECT_TRUE(journal.runs[0].changes[0].attributesBefore.has_value());
        EXPECT_FALSE(journal.runs[0].changes[1].attributesBefore.has_value());
    }

    const CliRun undo = Cli({"undo"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(undo.err, "");
    EXPECT_TRUE(SameFiles(SnapshotOf(Folder()), before));
    EXPECT_EQ(testing::ModeOf(readOnly), testing::HostMode(0444));
    EXPECT_EQ(testing::ModeOf(writable), testing::HostMode(0640));

    // The undo undone: the read-only file is cut again, and left as the strip left it.
    const CliRun again = Cli({"undo"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(SameFiles(SnapshotOf(Folder()), stripped));
    EXPECT_EQ(testing::ModeOf(readOnly), cleared);
    ASSERT_EQ(Cli({"undo"}).status, 0);
    EXPECT_TRUE(SameFiles(SnapshotOf(Folder()), before));
    EXPECT_EQ(testing::ModeOf(readOnly), testing::HostMode(0444));
}

// The run renamed b.mp3 to s.mp3, then a.mp3 to b.mp3 (a chain, its Cyrillic titles
// transliterated): undone, b.mp3 goes back to a.mp3 before s.mp3 takes b.mp3 again.
TEST_F(CliUndoTest, TranslitRenamesOfAChainGetTheirNamesBack)
{
    WriteBytes(Music("a.mp3"), PatternBytes(1500) + TitledTag("\xE1"));  // "б" in Windows-1251
    WriteBytes(Music("b.mp3"), PatternBytes(1600) + TitledTag("\xF1"));  // "с"
    WriteBytes(Music("Привет.mp3"), PatternBytes(1700));
    const Snapshot before = SnapshotOf(Folder());
    const CliRun run = Cli({"edit", "--year", "1999", "--rename=%t", "--translit", Music("b.mp3"), Music("a.mp3")});
    ASSERT_EQ(run.status, 0) << run.err;
    const CliRun translit = Cli({"edit", "--translit", "--genre", "Rock", Music("Привет.mp3")});
    ASSERT_EQ(translit.status, 0) << translit.err;
    ASSERT_EQ(FolderEntries(Folder()), (std::vector<std::string>{"Privet.mp3", "b.mp3", "s.mp3"}));

    const CliRun first = Cli({"undo"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(FolderEntries(Folder()), (std::vector<std::string>{"b.mp3", "s.mp3", "Привет.mp3"}));
    ASSERT_FALSE(Journal().runs.empty());
    const CliRun second = Cli({"undo", "--run", Journal().runs[0].id});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(SameFiles(SnapshotOf(Folder()), before));
}

// No run makes a swap (each rename waits for a free name), but an undo of renames may meet one:
// here a run journaled by hand through the journal's writer, after which x.mp3 and y.mp3 hold
// each other's files. The undo passes one of them through a free name, and leaves none behind.
TEST_F(CliUndoTest, SwappedNamesAreUndoneThroughAFreeName)
{
    const std::string x = PatternBytes(700) + OldTag(), y = PatternBytes(800);
    WriteBytes(Music("x.mp3"), x);
    WriteBytes(Music("y.mp3"), y);
    const Snapshot before = SnapshotOf(Folder());
    const auto changeOf = [&](const std::string& from, const std::string& to, const std::string& bytes) {
        const std::optional<FileIdentity> identity = QueryFileIdentity(Music(from));
        JournalChange change;
        change.device = identity->device;
        change.number = identity->number;
        change.pathBefore = Music(from);
        change.pathAfter = Music(to);
        change.tailAt = static_cast<std::int64_t>(bytes.size());
        change.written = TitledTag("Swapped");
        return change;
    };
    JournalWriter writer = JournalWriter::Open(JournalPath());
    writer.Begin("quillmark-cli edit --rename=%t x.mp3 y.mp3");
    writer.Add(changeOf("x.mp3", "y.mp3", x));
    writer.Add(changeOf("y.mp3", "x.mp3", y));
    writer.Commit();
    for (const auto& [name, bytes] : before)
        WriteBytes(Music(name), bytes + TitledTag("Swapped"));
    ASSERT_NO_THROW(RenameNoReplace(Music("x.mp3"), Music("t.mp3")));
    ASSERT_NO_THROW(RenameNoReplace(Music("y.mp3"), Music("x.mp3")));
    ASSERT_NO_THROW(RenameNoReplace(Music("t.mp3"), Music("y.mp3")));
    writer.Close({0, 1});

    const CliRun dry = Cli({"undo", "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, Music("x.mp3") + ": would cut off the tag the run appended, then rename it back to \"y.mp3\"\n" +
                           Music("y.mp3") + ": would cut off the tag the run appended, then rename it back to \"x.mp3\"\n" +
                           "Run " + Journal().runs[0].id +
                           " (quillmark-cli edit --rename=%t x.mp3 y.mp3): 2 file(s) would be put back; nothing was "
                           "changed.\n");
    const CliRun undo = Cli({"undo"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_TRUE(SameFiles(SnapshotOf(Folder()), before));
}

// A file changed after the run is named with why and left as it is; the others go back; exit 1.
TEST_F(CliUndoTest, FileChangedSinceIsLeftAloneAndTheOthersGoBack)
{
    const std::vector<std::string> files = ThreeFiles();
    Snapshot expected = SnapshotOf(Folder());
    ASSERT_EQ(Cli(Words({"tag", "--title", "New"}, files)).status, 0);
    const std::string changed = ReadBytes(files[1]) + "x";
    WriteBytes(files[1], changed);
    expected["2.mp3"] = changed;

    // A path in a JSON string: a Windows path's "\\" written twice.
    const auto json = [](std::string path) {
        for (std::size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 2))
            path.insert(at, 1, '\\');
        return path;
    };
    const CliRun dry = Cli({"undo", "--dry-run", "--json"});
    EXPECT_EQ(dry.status, 1);
    EXPECT_NE(dry.out.find("{\"file\": \"" + json(files[1]) +
                           "\", \"action\": \"fail\", \"fails\": true, \"reason\": \"changed since the run: size "
                           "2,129, was 2,128\"}"),
              std::string::npos)
        << dry.out;
    EXPECT_NE(dry.out.find("{\"file\": \"" + json(files[0]) +
                           "\", \"action\": \"remove\", \"fails\": false, \"reason\": null, \"bytes\": 0, "
                           "\"renameTo\": null}"),
              std::string::npos)
        << dry.out;
    const CliRun undo = Cli({"undo"});
    EXPECT_EQ(undo.status, 1);
    EXPECT_EQ(undo.err, "quillmark-cli: undo: " + files[1] + ": changed since the run: size 2,129, was 2,128\n"
                        "quillmark-cli: undo: 1 of 3 file(s) failed\n");
    EXPECT_TRUE(SameFiles(SnapshotOf(Folder()), expected));
}

// A record changed by hand fails its check: the run it belonged to is not put back at all, not
// even the files whose records passed, and the damage is told with its line.
TEST_F(CliUndoTest, RunDamagedInTheJournalIsNotPutBack)
{
    const std::vector<std::string> files = ThreeFiles();
    ASSERT_EQ(Cli(Words({"tag", "--title", "New"}, files)).status, 0);
    ASSERT_EQ(Cli(Words({"edit", "--artist", "Someone"}, files)).status, 0);
    const Snapshot edited = SnapshotOf(Folder());
    // The edit's second file record, the first digit of the file's device changed.
    std::string text = ReadBytes(JournalPath());
    const std::string editId = Journal().runs[1].id;
    const std::string record = "file " + editId + " 1 ";
    const std::size_t line = text.find(record);
    ASSERT_NE(line, std::string::npos) << text;
    char& digit = text[line + record.size()];
    digit = digit == '1' ? '2' : '1';
    WriteBytes(JournalPath(), text);

    const CliRun undo = Cli({"undo"});
    EXPECT_EQ(undo.status, 1);
    // The journal as the program names it: "quillmark-cli: undo: JOURNAL: line N: REASON".
    EXPECT_NE(undo.err.find("quillmark.journal: line "), std::string::npos) << undo.err;
    EXPECT_NE(undo.err.find("quillmark.journal: run " + editId + " is damaged in the journal; nothing was put back\n"),
              std::string::npos)
        << undo.err;
    EXPECT_TRUE(SameFiles(SnapshotOf(Folder()), edited));
}

// A run ended by SIGKILL at each seam, then undo: every file as before, its name too. The
// renaming run ends after its second file's bytes, before that file's rename.
struct KillRow {
    const char* name;
    const char* killAt;
    bool renames;
};

class CliUndoKilledTest : public CliUndoTest, public ::testing::WithParamInterface<KillRow> {};

TEST_P(CliUndoKilledTest, UndoAfterTheKillPutsEveryFileBack)
{
    const KillRow& row = GetParam();
    std::vector<std::string> files = ThreeFiles();
    WriteBytes(Music("Щука.mp3"), PatternBytes(900));
    files.push_back(Music("Щука.mp3"));
    const Snapshot before = SnapshotOf(Folder());
    const std::vector<std::string> command =
        row.renames ? Words({"edit", "--title", "New", "--translit"}, files) : Words({"tag", "--title", "New"}, files);
    const CliRun killed = Cli(command, row.killAt);
    ASSERT_EQ(killed.status, kKilled) << "not killed at " << row.killAt << ": " << killed.err;

    const CliRun undo = Cli({"undo"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_TRUE(SameFiles(SnapshotOf(Folder()), before));
    const JournalContents journal = Journal();
    ASSERT_EQ(journal.runs.size(), 2u);
    EXPECT_TRUE(journal.runs[0].undone);
    EXPECT_TRUE(journal.runs[1].closed);
}

INSTANTIATE_TEST_SUITE_P(Seams, CliUndoKilledTest,
                         ::testing::Values(KillRow{"after the journal's flush", "journal-after-flush", false},
                                           KillRow{"before the journal's flush", "journal-before-flush", false},
                                           KillRow{"between two files", "between-files:2", false},
                                           KillRow{"between a file's bytes and its rename", "file-written:4", true}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// A run of more files than it journals at once flushes their entries before each part's first
// change: killed in its second part, before that part's flush or between its files, its undo puts
// back every file of both parts.
TEST_F(CliUndoTest, RunKilledInItsSecondPartOfFilesIsPutBackWhole)
{
    const std::size_t count = kJournaledFilesAtOnce + 40;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < count; ++i) {
        files.push_back(Music(std::to_string(i) + ".mp3"));
        WriteBytes(files.back(), i % 2 == 0 ? PatternBytes(200) : PatternBytes(100) + TitledTag("Old"));
    }
    const Snapshot before = SnapshotOf(Folder());
    const std::string secondFlush = "journal-before-flush:2";
    const std::string inSecondPart = "between-files:" + std::to_string(kJournaledFilesAtOnce + 20);
    for (const std::string& killAt : {secondFlush, inSecondPart}) {
        SCOPED_TRACE(killAt);
        std::filesystem::remove(testing::HostPath(JournalPath()));
        // The folder walked, not each file named: a Windows command line holds no thousand paths.
        const CliRun killed = Cli({"tag", "-r", "--title", "New", Folder()}, killAt.c_str());
        ASSERT_EQ(killed.status, kKilled) << killed.err;
        EXPECT_FALSE(SameFiles(SnapshotOf(Folder()), before)) << "the run changed nothing";
        const CliRun undo = Cli({"undo"});
        EXPECT_EQ(undo.status, 0) << undo.err;
        EXPECT_TRUE(SameFiles(SnapshotOf(Folder()), before));
    }
}

// A run of more files than it journals at once flushes one part's entries while it plans the next:
// killed at a part's flush, the files of that part and of the parts after it are as they were,
// those of the parts before are changed, and its undo puts back every one.
TEST_F(CliUndoTest, RunKilledAtAPartsFlushHasChangedOnlyThePartsBefore)
{
    const std::size_t count = kJournaledFilesAtOnce + 40;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%04zu.mp3", i);  // the walk's order is the files' order
        names.emplace_back(name);
        WriteBytes(Music(name), i % 2 == 0 ? PatternBytes(200) : PatternBytes(100) + TitledTag("Old"));
    }
    const Snapshot before = SnapshotOf(Folder());
    const struct {
        const char* killAt;
        std::size_t changed;  // the first files, in the walk's order, that the run has changed
    } rows[] = {
        {"journal-after-flush:1", 0},  // the second part is being planned: nothing changes then
        {"journal-before-flush:2", kJournaledFilesAtOnce},
        {"journal-after-flush:2", kJournaledFilesAtOnce},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.killAt);
        std::filesystem::remove(testing::HostPath(JournalPath()));
        const CliRun killed = Cli({"tag", "-r", "--title", "New", Folder()}, row.killAt);
        ASSERT_EQ(killed.status, kKilled) << killed.err;
        const Snapshot after = SnapshotOf(Folder());
        std::size_t changed = 0, unchangedBefore = 0, changedAfter = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const bool same = after.at(names[i]) == before.at(names[i]);
            changed += same ? 0 : 1;
            unchangedBefore += i < row.changed && same ? 1 : 0;
            changedAfter += i >= row.changed && !same ? 1 : 0;
        }
        EXPECT_EQ(changed, row.changed);
        EXPECT_EQ(unchangedBefore, 0u) << "files of a flushed part left as they were";
        EXPECT_EQ(changedAfter, 0u) << "files changed before their part's flush";
        const CliRun undo = Cli({"undo"});
        EXPECT_EQ(undo.status, 0) << undo.err;
        EXPECT_TRUE(SameFiles(SnapshotOf(Folder()), before));
    }
}

// An undo killed after its first file, then undo again: the undo is finished, not undone, also
// where it was putting back an older run than the newest (--run).
TEST_F(CliUndoTest, UndoKilledBetweenFilesIsFinishedByTheNextUndo)
{
    const std::vector<std::string> files = ThreeFiles();
    const Snapshot before = SnapshotOf(Folder());
    ASSERT_EQ(Cli(Words({"tag", "--title", "New"}, files)).status, 0);
    WriteBytes(Music("later.mp3"), PatternBytes(500));
    ASSERT_EQ(Cli({"tag", "--title", "Later", Music("later.mp3")}).status, 0);
    const std::string later = ReadBytes(Music("later.mp3"));
    ASSERT_EQ(Cli({"undo", "--run", Journal().runs[0].id}, "undo-between-files:1").status, kKilled);
    Snapshot expected = before;
    expected["later.mp3"] = later;
    EXPECT_FALSE(SameFiles(SnapshotOf(Folder()), expected)) << "the undo was killed after its first file";

    const CliRun undo = Cli({"undo"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_TRUE(SameFiles(SnapshotOf(Folder()), expected));
    EXPECT_NE(undo.out.find(": 2 file(s) were put back."), std::string::npos) << undo.out;
}

// A journal that cannot take the undo's run (an immutable file, which root may not write either)
// stops the undo before it changes a byte, and its dry run says so; --no-journal undoes all the same.
TEST_F(CliUndoTest, JournalThatCannotBeWrittenStopsTheUndoBeforeAnyChange)
{
    const std::vector<std::string> files = ThreeFiles();
    const Snapshot before = SnapshotOf(Folder());
    ASSERT_EQ(Cli(Words({"tag", "--title", "New"}, files)).status, 0);
    const Snapshot tagged = SnapshotOf(Folder());
    {
        const testing::InodeFlagSet immutable(JournalPath(), testing::InodeFlagSet::Immutable);
        if (!immutable.set())
            GTEST_SKIP() << immutable.reason();
        const std::string refusal = "quillmark-cli: undo: " + JournalFailureText(JournalPath(), "Operation not permitted");
        const CliRun dry = Cli({"undo", "--dry-run"});
        EXPECT_EQ(dry.status, 1);
        EXPECT_NE(dry.err.find(refusal), std::string::npos) << dry.err;
        const CliRun undo = Cli({"undo"});
        EXPECT_EQ(undo.status, 1);
        EXPECT_EQ(undo.err, refusal + "; nothing was put back\n");
        EXPECT_TRUE(SameFiles(SnapshotOf(Folder()), tagged));
        const CliRun unjournaled = Cli({"undo", "--no-journal"});
        EXPECT_EQ(unjournaled.status, 0) << unjournaled.err;
        EXPECT_TRUE(SameFiles(SnapshotOf(Folder()), before));
    }
    EXPECT_EQ(Journal().runs.size(), 1u);
}

}  // namespace
}  // namespace quillmark
