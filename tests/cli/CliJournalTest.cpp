// SPDX-License-Identifier: MIT
// The journal of runs through the built program: each command that changes files journals, before
// its first change, exactly the bytes it replaces and writes and the names before and after; the
// dry run and --no-journal write none; a journal that cannot be written (a full disk, a folder
// another user may not write) stops the run before it changes anything; a run killed at each of
// its seams leaves no change without its entry; history lists the runs and tells damaged lines.
// Each test runs a portable copy of its own, whose journal lies beside it.
#include "cli/CliRunner.h"
#include "platform/FileSystem.h"
#include "platform/HostSystem.h"
#include "processing/Journal.h"

#include "support/EndBlocks.h"
#include "support/Environment.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace quillmark {
namespace {

using testing::CliRun;
using testing::OldTag;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

const std::string kAudio = PatternBytes(1000);

std::string TagTitled(const std::string& title)
{
    std::string tag = "TAG" + title;
    tag.resize(128, '\0');
    tag[127] = static_cast<char>(255);
    return tag;
}

// A portable copy of the program in a folder of the test's own: its journal is beside it.
class CliJournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(testing::HostPath(dir / "bin"));
        std::filesystem::create_directories(testing::HostPath(dir / "music"));
        std::filesystem::copy_file(testing::HostPath(testing::DefaultCli()), testing::HostPath(program));
    }
    void TearDown() override { testing::SetVariable("QUILLMARK_TEST_KILL_AT", std::nullopt); }

    CliRun Run(const std::vector<std::string>& args) { return RunCli(args, program); }
    std::string Song(const std::string& name) const { return dir / ("music/" + name); }

    TempDir dir;
    std::string program = dir / ("bin/" + testing::Utf8Path(testing::HostPath(testing::DefaultCli()).filename()));
    std::string journal = dir / "bin/quillmark.journal";
};

struct Snapshot {
    std::string path;
    std::string bytes;
    std::uint64_t device = 0, number = 0;
};

// The file's identity as the platform layer tells it (Windows: the volume serial and file index).
Snapshot Take(const std::string& path)
{
    const std::optional<FileIdentity> identity = QueryFileIdentity(path);
    return {path, ReadBytes(path), identity ? identity->device : 0, identity ? identity->number : 0};
}

// A path as the test spells it and as the program joins it: Windows joins with "\".
std::string Slashed(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The entry names the file, and its bytes replaced and written are the file's own, before and after.
void ExpectEntryOf(const JournalChange& change, const Snapshot& before, const std::string& pathAfter)
{
    EXPECT_EQ(Slashed(change.pathBefore), Slashed(before.path));
    EXPECT_EQ(Slashed(change.pathAfter), Slashed(pathAfter));
    EXPECT_EQ(change.device, before.device);
    EXPECT_EQ(change.number, before.number);
    ASSERT_LE(change.tailAt, static_cast<std::int64_t>(before.bytes.size()));
    EXPECT_EQ(change.replaced, before.bytes.substr(static_cast<std::size_t>(change.tailAt)));
    const std::string after = ReadBytes(pathAfter);
    EXPECT_EQ(after, before.bytes.substr(0, static_cast<std::size_t>(change.tailAt)) + change.written);
    EXPECT_EQ(change.SizeBefore(), static_cast<std::int64_t>(before.bytes.size()));
    EXPECT_EQ(change.SizeAfter(), static_cast<std::int64_t>(after.size()));
}

TEST_F(CliJournalTest, EachCommandJournalsTheBytesItReplacesAndWritesAndTheNames)
{
    struct Row {
        const char* name;
        std::vector<std::string> args;                     // the files follow
        std::vector<std::pair<std::string, std::string>> files;  // name, bytes
        std::vector<std::string> after;                    // each file's name after the run
    };
    const std::string koi8Title = TagTitled("\xEB\xC9\xCE\xCF");  // "Кино" in KOI8-R
    // An ID3v2.3 tag of one frame, TIT2 "Title" in ISO-8859-1.
    const std::string id3v2 = std::string("ID3\x03\0\0\0\0\0\x10", 10) + std::string("TIT2\0\0\0\x06\0\0\0", 11) + "Title";
    const Row rows[] = {
        {"tag appends and overwrites", {"tag", "--title", "New"},
         {{"a.mp3", kAudio}, {"b.mp3", kAudio + OldTag()}}, {"a.mp3", "b.mp3"}},
        {"edit changes one field", {"edit", "--artist", "Artist"}, {{"a.mp3", kAudio + OldTag()}}, {"a.mp3"}},
        {"tag takes the fields of the ID3v2 tag", {"tag", "--from-v2"}, {{"a.mp3", id3v2 + kAudio}}, {"a.mp3"}},
        {"recode rewrites the texts", {"recode", "--from", "koi8-r"}, {{"a.mp3", kAudio + koi8Title}}, {"a.mp3"}},
        {"strip removes a Lyrics3 block with the tag", {"strip"},
         {{"a.mp3", kAudio + testing::Lyrics3v2("words") + OldTag()}, {"b.mp3", kAudio + OldTag()}},
         {"a.mp3", "b.mp3"}},
        {"translit renames", {"edit", "--translit", "--title", "T"},
         {{"Ёлка.mp3", kAudio + OldTag()}, {"plain.mp3", kAudio}}, {"Elka.mp3", "plain.mp3"}},
        {"a rename pattern renames", {"edit", "--rename=%t", "--title", "Renamed"}, {{"old.mp3", kAudio}},
         {"Renamed.mp3"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(testing::HostPath(dir / "music"));
        std::filesystem::create_directories(testing::HostPath(dir / "music"));
        std::filesystem::remove(testing::HostPath(journal));
        std::vector<Snapshot> before;
        std::vector<std::string> args = row.args;
        for (const auto& [name, bytes] : row.files) {
            WriteBytes(Song(name), bytes);
            before.push_back(Take(Song(name)));
            args.push_back(Song(name));
        }
        const CliRun run = Run(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const JournalContents contents = ReadJournal(journal);
        EXPECT_TRUE(contents.damage.empty());
        ASSERT_EQ(contents.runs.size(), 1u);
        const JournalRun& journaled = contents.runs[0];
        EXPECT_TRUE(journaled.closed);
        EXPECT_EQ(journaled.command.substr(0, 15 + row.args[0].size()), "quillmark-cli " + row.args[0] + " ");
        ASSERT_EQ(journaled.changes.size(), row.files.size());
        std::vector<std::size_t> every(row.files.size());
        for (std::size_t i = 0; i < every.size(); ++i)
            every[i] = i;
        EXPECT_EQ(journaled.changed, every);
        for (std::size_t i = 0; i < row.files.size(); ++i)
            ExpectEntryOf(journaled.changes[i], before[i], Song(row.after[i]));
    }
}

TEST_F(CliJournalTest, ADryRunAndARunWithoutAJournalWriteNone)
{
    WriteBytes(Song("a.mp3"), kAudio + OldTag());
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"tag", "-n", "--title", "X"}, {"strip", "--dry-run"}, {"edit", "-n", "--json", "--artist", "Y"}}) {
        std::vector<std::string> withFile = args;
        withFile.push_back(Song("a.mp3"));
        const CliRun run = Run(withFile);
        EXPECT_EQ(run.status, 0) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(testing::HostPath(journal)));
    const CliRun run = Run({"tag", "--no-journal", "--title", "X", Song("a.mp3")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(Song("a.mp3")), kAudio + TagTitled("X"));
    EXPECT_FALSE(std::filesystem::exists(testing::HostPath(journal)));
    // history of a copy without a journal lists nothing.
    const CliRun history = Run({"history"});
    EXPECT_EQ(history.status, 0);
    EXPECT_EQ(history.out, "");
    EXPECT_EQ(Run({"history", "--json"}).out, "[]\n");
}

// The journal on a disk that is full, or in a folder the user may not write: the run stops before
// its first change with the reason, the dry run says so, both fail; --no-journal runs all the same.
TEST_F(CliJournalTest, AJournalThatCannotBeWrittenStopsTheRunBeforeItChangesAnything)
{
    if (kWindowsHost)
        GTEST_SKIP() << "a tmpfs and a user without rights are Linux's";
    // Old tags of their own: entries that take more than the journal's last block holds.
    std::vector<std::string> songs;
    const auto oldBytes = [](std::size_t i) { return kAudio + TagTitled("Song " + std::to_string(i)); };
    for (std::size_t i = 0; i < 24; ++i) {
        songs.push_back(Song("song" + std::to_string(i) + ".mp3"));
        WriteBytes(songs.back(), oldBytes(i));
    }
    const auto withSongs = [&](std::vector<std::string> args) {
        args.insert(args.end(), songs.begin(), songs.end());
        return args;
    };
    const auto unchanged = [&] {
        for (std::size_t i = 0; i < songs.size(); ++i)
            EXPECT_TRUE(ReadBytes(songs[i]) == oldBytes(i)) << songs[i] << " changed";
    };
    {
        // An installed copy keeps its journal in $XDG_STATE_HOME/quillmark: there, on a full disk.
        testing::SmallFileSystem disk(256 * 1024);
        if (!disk.available())
            GTEST_SKIP() << disk.reason();
        std::filesystem::create_directories(testing::HostPath(dir / "share/quillmark"));
        WriteBytes(dir / "share/quillmark/installed", "");
        testing::SetVariable("XDG_STATE_HOME", disk.path());
        testing::SetVariable("HOME", dir / "home");
        const std::string full = disk / "quillmark/quillmark.journal";
        ASSERT_EQ(Run({"tag", "--title", "First", songs[0]}).status, 0);
        WriteBytes(songs[0], oldBytes(0));
        const std::string journaled = ReadBytes(full);
        disk.FillUp();
        const std::string told = "quillmark-cli: tag: cannot write the journal " + full + ": No space left on device\n";
        CliRun run = Run(withSongs({"tag", "--title", "Second"}));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, told);
        unchanged();
        EXPECT_EQ(ReadBytes(full), journaled) << "what landed of the entries was cut off again";
        run = Run(withSongs({"tag", "-n", "--title", "Second"}));
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(told), std::string::npos) << run.err;
        unchanged();
        run = Run(withSongs({"strip", "--no-journal"}));
        EXPECT_EQ(run.status, 0) << run.err;
        testing::SetVariable("XDG_STATE_HOME", std::nullopt);
        testing::SetVariable("HOME", std::nullopt);
        std::filesystem::remove(testing::HostPath(dir / "share/quillmark/installed"));
        for (std::size_t i = 0; i < songs.size(); ++i)
            WriteBytes(songs[i], oldBytes(i));
    }
    if (!testing::UnprivilegedChild::Unavailable().empty() || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "the run as another user needs root and setpriv";
    // The copy's folder is root's; the user may write the songs but not the folder of the journal.
    testing::SetMode(dir.path(), 0755);
    testing::SetMode(dir / "bin", 0755);
    testing::SetMode(dir / "music", 0777);
    for (const std::string& song : songs)
        testing::SetMode(song, 0666);
    const auto asNobody = [&](std::vector<std::string> args) {
        std::vector<std::string> words{"--reuid=65534", "--regid=65534", "--clear-groups", program};
        words.insert(words.end(), args.begin(), args.end());
        return RunCli(withSongs(words), "/usr/bin/setpriv");
    };
    const std::string told = "quillmark-cli: strip: cannot write the journal " + journal + ": Permission denied\n";
    CliRun run = asNobody({"strip"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, told);
    unchanged();
    run = asNobody({"strip", "-n"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(told), std::string::npos) << run.err;
    unchanged();
}

// A run killed at each seam: whatever it changed, the journal held its entry on the disk first,
// and a file it did not get to is as it was.
TEST_F(CliJournalTest, ARunKilledAtEachSeamLeavesNoChangeWithoutItsEntry)
{
    if (kWindowsHost)
        GTEST_SKIP() << "a kill of the program is Linux's signal";
    struct Row {
        const char* seam;
        std::vector<std::string> args;
        std::size_t changed;  // the files changed before the kill
        bool renamed;         // the first file has its new name
    };
    const Row rows[] = {
        {"journal-before-flush", {"edit", "--translit", "--title", "T"}, 0, false},
        {"journal-after-flush", {"edit", "--translit", "--title", "T"}, 0, false},
        {"file-written", {"edit", "--translit", "--title", "T"}, 1, false},
        {"between-files", {"edit", "--translit", "--title", "T"}, 1, true},
        {"between-files:2", {"edit", "--translit", "--title", "T"}, 2, true},
        {"between-files", {"strip"}, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.seam) + " of " + row.args[0]);
        std::filesystem::remove_all(testing::HostPath(dir / "music"));
        std::filesystem::create_directories(testing::HostPath(dir / "music"));
        std::filesystem::remove(testing::HostPath(journal));
        const std::vector<std::string> names{"Ёж.mp3", "Жук.mp3", "Юла.mp3"};
        const std::vector<std::string> renamed{"Ezh.mp3", "Zhuk.mp3", "Yula.mp3"};
        std::vector<Snapshot> before;
        std::vector<std::string> args = row.args;
        for (const std::string& name : names) {
            WriteBytes(Song(name), kAudio + OldTag());
            before.push_back(Take(Song(name)));
            args.push_back(Song(name));
        }
        testing::SetVariable("QUILLMARK_TEST_KILL_AT", std::string(row.seam));
        const CliRun run = Run(args);
        testing::SetVariable("QUILLMARK_TEST_KILL_AT", std::nullopt);
        EXPECT_EQ(run.status, -1) << "not killed: " << run.err;
        const JournalContents contents = ReadJournal(journal);
        EXPECT_TRUE(contents.damage.empty());
        ASSERT_EQ(contents.runs.size(), 1u) << "the run's record is written before its first change";
        const JournalRun& journaled = contents.runs[0];
        EXPECT_FALSE(journaled.closed);
        // Killed before its flush, the run's lines are written all the same (a kill leaves what the
        // system holds of the file): what counts is that no file was changed yet.
        ASSERT_EQ(journaled.changes.size(), names.size());
        const bool renames = row.args[0] == "edit";
        for (std::size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            const bool changed = i < row.changed;
            const bool moved = renames && changed && (i + 1 < row.changed || row.renamed);
            const std::string now = Song(moved ? renamed[i] : names[i]);
            EXPECT_EQ(std::filesystem::exists(testing::HostPath(Song(renamed[i]))), moved);
            if (!changed) {
                EXPECT_EQ(ReadBytes(now), before[i].bytes) << "a file the run did not get to";
                continue;
            }
            // Changed: its entry says exactly how, and names where the rename takes it.
            const JournalChange& change = journaled.changes[i];
            EXPECT_EQ(Slashed(change.pathAfter), Slashed(Song(renames ? renamed[i] : names[i])));
            Snapshot at = before[i];
            EXPECT_EQ(change.replaced, at.bytes.substr(static_cast<std::size_t>(change.tailAt)));
            EXPECT_EQ(ReadBytes(now), at.bytes.substr(0, static_cast<std::size_t>(change.tailAt)) + change.written);
        }
    }
}

TEST_F(CliJournalTest, HistoryListsTheRunsAndTellsADamagedLine)
{
    if (kWindowsHost)
        GTEST_SKIP() << "a FIFO to fail a file is Linux's";
    WriteBytes(Song("a.mp3"), kAudio + OldTag());
    WriteBytes(Song("b.mp3"), kAudio);
    ASSERT_EQ(Run({"tag", "--title", "One two", Song("a.mp3"), Song("b.mp3")}).status, 0);
    // The second run fails one of its two files in its plan, which journals none of it.
    ASSERT_TRUE(testing::MakeFifo(Song("none.mp3")));
    ASSERT_EQ(Run({"strip", Song("a.mp3"), Song("none.mp3")}).status, 1);
    const JournalContents contents = ReadJournal(journal);
    ASSERT_EQ(contents.runs.size(), 2u);
    const JournalRun& tag = contents.runs[0];
    const JournalRun& strip = contents.runs[1];
    ASSERT_EQ(strip.changes.size(), 1u) << "a file that fails in its plan has no entry";

    CliRun history = Run({"history"});
    EXPECT_EQ(history.status, 0) << history.err;
    const std::string tagLine = tag.id + "  " + UtcTimeText(tag.startedAt) + "  2/2  done  quillmark-cli tag --title 'One two' " +
                                Song("a.mp3") + " " + Song("b.mp3") + "\n";
    const std::string stripLine = strip.id + "  " + UtcTimeText(strip.startedAt) + "  1/1  done  quillmark-cli strip " +
                                  Song("a.mp3") + " " + Song("none.mp3") + "\n";
    EXPECT_EQ(history.out, tagLine + stripLine);
    EXPECT_EQ(UtcTimeText(tag.startedAt).size(), 20u);
    EXPECT_EQ(UtcTimeText(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(UtcTimeText(951782400), "2000-02-29T00:00:00Z");

    history = Run({"history", "--json"});
    EXPECT_EQ(history.status, 0);
    EXPECT_EQ(history.out, "[\n  {\"id\": \"" + tag.id + "\", \"time\": \"" + UtcTimeText(tag.startedAt) +
                               "\", \"command\": \"quillmark-cli tag --title 'One two' " + Song("a.mp3") + " " +
                               Song("b.mp3") +
                               "\", \"changed\": 2, \"planned\": 2, \"undone\": false, \"closed\": true, \"damaged\": "
                               "false, \"undoes\": null},\n  {\"id\": \"" +
                               strip.id + "\", \"time\": \"" + UtcTimeText(strip.startedAt) +
                               "\", \"command\": \"quillmark-cli strip " + Song("a.mp3") + " " + Song("none.mp3") +
                               "\", \"changed\": 1, \"planned\": 1, \"undone\": false, \"closed\": true, \"damaged\": "
                               "false, \"undoes\": null}\n]\n");

    // A byte of the first run's second entry changed by hand: that line is skipped and told, its
    // run damaged; the other run is whole.
    std::string text = ReadBytes(journal);
    const std::size_t second = text.find("\nfile " + tag.id + " 1 ");
    ASSERT_NE(second, std::string::npos);
    text[second + 40] = text[second + 40] == '1' ? '2' : '1';
    WriteBytes(journal, text);
    history = Run({"history"});
    EXPECT_EQ(history.status, 1);
    EXPECT_EQ(history.out, tag.id + "  " + UtcTimeText(tag.startedAt) + "  1/1  damaged  quillmark-cli tag --title 'One two' " +
                               Song("a.mp3") + " " + Song("b.mp3") + "\n" + stripLine);
    EXPECT_EQ(history.err, "quillmark-cli: history: " + journal + ": line 4: the check value does not match the line\n");
}

} // namespace
} // namespace quillmark
