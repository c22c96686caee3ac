// SPDX-License-Identifier: MIT
#include "processing/Journal.h"

#include "platform/FileSystem.h"
#include "platform/HostSystem.h"
#include "platform/IoError.h"
#include "text/Paths.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

namespace quillmark {
namespace {

using testing::ReadBytes;
using testing::SmallFileSystem;
using testing::TempDir;
using testing::UnprivilegedChild;
using testing::WriteBytes;

// Every byte value, the line end and the blank among them: what a tag and its blocks may hold.
std::string AllBytes()
{
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes += static_cast<char>(value);
    return bytes;
}

JournalChange Change(const std::string& path, std::int64_t tailAt, std::string replaced, std::string written)
{
    JournalChange change;
    change.device = 2049;
    change.number = 0xFFFFFFFFFFFFFFF0ull;
    change.pathBefore = path;
    change.pathAfter = path;
    change.tailAt = tailAt;
    change.replaced = std::move(replaced);
    change.written = std::move(written);
    change.timesBefore = {-1234567890123456789ll, 1700000000123456789ll};
    return change;
}

void ExpectSameChange(const JournalChange& read, const JournalChange& written)
{
    EXPECT_EQ(read.device, written.device);
    EXPECT_EQ(read.number, written.number);
    EXPECT_EQ(read.pathBefore, written.pathBefore);
    EXPECT_EQ(read.pathAfter, written.pathAfter);
    EXPECT_EQ(read.tailAt, written.tailAt);
    EXPECT_EQ(read.replaced, written.replaced);
    EXPECT_EQ(read.written, written.written);
    EXPECT_EQ(read.timesBefore.accessed, written.timesBefore.accessed);
    EXPECT_EQ(read.timesBefore.modified, written.timesBefore.modified);
    EXPECT_EQ(read.timesKept, written.timesKept);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// One run written whole: begun, its changes added and committed, closed with those made.
std::string WriteRun(const std::string& journal, const std::string& command, const std::vector<JournalChange>& changes,
                     const std::vector<std::size_t>& changed, const std::string& undoes = {},
                     const JournalLimits& limits = {})
{
    JournalWriter writer = JournalWriter::Open(journal);
    writer.SetLimits(limits);
    const std::string id = writer.Begin(command, undoes);
    for (const JournalChange& change : changes)
        writer.Add(change);
    writer.Commit();
    IndexRanges made;
    for (const std::size_t index : changed)
        made.Add(index);
    writer.Close(made);
    return id;
}

class JournalTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string journal = dir / "state/quillmark/quillmark.journal";
};

TEST_F(JournalTest, WhatARunWritesIsReadBackByteForByteAndNameForName)
{
    // Names and a command with every character the line's form must escape: blanks, "%", a line
    // end, a lone "-", Cyrillic; bytes of every value, an append (nothing replaced), a strip
    // (nothing written) and an overwrite.
    JournalChange overwrite = Change(dir / "a b%c\nd.mp3", 4000, AllBytes().substr(0, 128), AllBytes().substr(128));
    overwrite.pathAfter = dir / "Ёлка - 01.mp3";
    overwrite.timesKept = true;
    const JournalChange append = Change(dir / "-", 0, "", std::string(128, '\n'));
    const JournalChange strip = Change(dir / "strip.mp3", 7, AllBytes() + AllBytes(), "");
    const std::string command = "quillmark-cli tag --title 'x\ny' -- a%b.mp3";

    const std::string first = WriteRun(journal, command, {overwrite, append, strip}, {0, 2});
    const std::string second = WriteRun(journal, "-", {strip}, {});

    const JournalContents contents = ReadJournal(journal);
    EXPECT_TRUE(contents.damage.empty()) << contents.damage.front();
    ASSERT_EQ(contents.runs.size(), 2u);
    const JournalRun& run = contents.runs[0];
    EXPECT_EQ(run.id, first);
    EXPECT_EQ(run.command, command);
    EXPECT_EQ(run.undoes, "");
    EXPECT_TRUE(run.closed);
    EXPECT_FALSE(run.undone);
    EXPECT_EQ(run.changed, (std::vector<std::size_t>{0, 2}));
    ASSERT_EQ(run.changes.size(), 3u);
    ExpectSameChange(run.changes[0], overwrite);
    ExpectSameChange(run.changes[1], append);
    ExpectSameChange(run.changes[2], strip);
    EXPECT_EQ(run.changes[0].SizeBefore(), 4128);
    EXPECT_EQ(run.changes[2].SizeAfter(), 7);
    EXPECT_EQ(contents.runs[1].id, second);
    EXPECT_EQ(contents.runs[1].command, "-");
    EXPECT_TRUE(contents.runs[1].changed.empty());
    EXPECT_LT(first, second);  // ids sort as the runs began
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_LE(std::abs(run.startedAt - now), 5);

    // The form itself: its first line names it, every line is one record with its check, and no
    // escaped text leaves a blank or a line end of its own.
    const std::vector<std::string> lines = Lines(ReadBytes(journal));
    ASSERT_EQ(lines.size(), 1u + (3 + 3) + (1 + 3));
    EXPECT_EQ(lines[0] + "\n", JournalLine("quillmark-journal 2"));
    // The check is zlib's CRC-32 (python3 -c 'import zlib; print(hex(zlib.crc32(b"...")))').
    EXPECT_EQ(JournalLine("quillmark-journal 1"), "quillmark-journal 1 221ba316\n");
    EXPECT_EQ(JournalLine("The quick brown fox jumps over the lazy dog"),
              "The quick brown fox jumps over the lazy dog 414fa339\n");
    for (const std::string& line : lines)
        EXPECT_EQ(line + "\n", JournalLine(line.substr(0, line.size() - 9))) << line;
    EXPECT_EQ(lines[1].substr(0, 4 + first.size()), "run " + first);
    EXPECT_NE(lines[2].find("/a%20b%25c%0Ad.mp3 "), std::string::npos) << lines[2];
    std::string newlines;
    for (int i = 0; i < 128; ++i)
        newlines += "0a";
    EXPECT_NE(lines[3].find(" 0 - " + newlines + " "), std::string::npos)
        << "an append's replaced bytes are \"-\": " << lines[3];
    EXPECT_NE(lines[3].find("/- - "), std::string::npos) << "an unchanged name is \"-\": " << lines[3];
    EXPECT_EQ(lines[5] + "\n", JournalLine("commit " + first + " 3"));
    EXPECT_EQ(lines[6] + "\n", JournalLine("close " + first + " 0,2 1")) << "the journal holds one run now";
    EXPECT_EQ(lines[7].substr(lines[7].size() - 15, 7), " - %2D ") << "no run undone, a text \"-\" escaped: " << lines[7];
}

TEST_F(JournalTest, RepeatedBytesAreWrittenOnceAndNeverTakenFromALineNotRead)
{
    // Overwrites of two old tags and an append between them, all writing one record: each bytes
    // stand in the journal once, "=" after.
    const std::string first = "TAG" + std::string(125, '1'), second = "TAG" + std::string(125, '2');
    const std::string record = "TAG" + std::string(125, 'n');
    const std::vector<JournalChange> changes{Change(dir / "a", 10, first, record), Change(dir / "b", 20, second, record),
                                             Change(dir / "c", 30, "", record), Change(dir / "d", 40, second, record)};
    WriteRun(journal, "run", changes, {0, 1, 2, 3});
    JournalContents contents = ReadJournal(journal);
    ASSERT_EQ(contents.runs.size(), 1u);
    ASSERT_EQ(contents.runs[0].changes.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        ExpectSameChange(contents.runs[0].changes[i], changes[i]);
    std::vector<std::string> lines = Lines(ReadBytes(journal));
    EXPECT_NE(lines[4].find(" 30 - = "), std::string::npos) << lines[4];
    EXPECT_NE(lines[5].find(" 40 = = "), std::string::npos) << "the last old tag, across the append: " << lines[5];
    // The second line damaged: the last one's "=" stands for what that line held, which is not
    // known; it is not taken for the first line's bytes.
    lines[3][lines[3].size() - 12] ^= 1;
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    WriteBytes(journal, text);
    contents = ReadJournal(journal);
    ASSERT_EQ(contents.runs.size(), 1u);
    ASSERT_EQ(contents.runs[0].changes.size(), 1u);
    ExpectSameChange(contents.runs[0].changes[0], changes[0]);
    EXPECT_EQ(contents.runs[0].changed, std::vector<std::size_t>{0});
    EXPECT_EQ(contents.damage.size(), 3u);
}

TEST_F(JournalTest, TheClosingRecordNamesExactlyTheChangesMade)
{
    // Ranges and single changes, given in any order and twice.
    struct Row {
        std::vector<std::size_t> changed;
        std::vector<std::size_t> read;
    } rows[] = {
        {{}, {}},
        {{0}, {0}},
        {{6, 0, 1, 2, 4, 5, 2}, {0, 1, 2, 4, 5, 6}},
        {{1, 3, 5}, {1, 3, 5}},
        {{0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6}},
        {{3, 2, 1, 0, 6, 5}, {0, 1, 2, 3, 5, 6}},
        {{4, 5, 0, 1, 5, 2, 3}, {0, 1, 2, 3, 4, 5}},
        {{2, 6, 3, 1}, {1, 2, 3, 6}},
    };
    std::vector<JournalChange> changes;
    for (int i = 0; i < 7; ++i)
        changes.push_back(Change(dir / ("f" + std::to_string(i)), i, "", "TAG"));
    for (const Row& row : rows)
        WriteRun(journal, "x", changes, row.changed);
    const JournalContents contents = ReadJournal(journal);
    ASSERT_EQ(contents.runs.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(contents.runs[i].changed, rows[i].read) << "row " << i;
}

TEST(IndexRangesTest, TheChangesMadeAreToldAsRangesInAscendingOrderEachOnce)
{
    // Ranges that touch or overlap make one, whatever order their indices came in.
    const struct {
        std::vector<std::size_t> added;
        const char* text;
    } rows[] = {
        {{}, "-"},
        {{7, 7, 7}, "7"},
        {{1, 3, 5}, "1,3,5"},
        {{3, 2, 1, 0, 6, 5}, "0-3,5-6"},
        {{4, 5, 0, 1, 5, 2, 3}, "0-5"},
        {{2, 6, 3, 1}, "1-3,6"},
        {{10, 11, 12, 0, 1, 13}, "0-1,10-13"},
        {{2, 3, 9, 0, 1, 2, 3, 4, 5}, "0-5,9"},
    };
    for (const auto& row : rows) {
        IndexRanges ranges;
        for (const std::size_t index : row.added)
            ranges.Add(index);
        EXPECT_EQ(ranges.Text(), row.text);
    }
}

TEST(EntryOfFileTest, EachFileFindsItsOwnEntryAndAFileWithoutOneNone)
{
    // Spans broken by a file without an entry, by an entry skipped (a file failed after it was
    // journaled) and by files added out of their order; every file from 0 to 12 is asked.
    const struct {
        const char* name;
        std::vector<std::pair<std::size_t, std::size_t>> added;  // file, entry
    } rows[] = {
        {"none", {}},
        {"one span", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"files without an entry", {{0, 0}, {1, 1}, {4, 2}, {5, 3}, {9, 4}}},
        {"an entry skipped", {{2, 0}, {3, 2}, {4, 3}, {5, 5}}},
        {"spans that start late", {{7, 100}, {8, 101}, {12, 102}}},
        {"files out of their order", {{5, 0}, {6, 1}, {1, 2}, {2, 3}, {9, 4}, {0, 5}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EntryOfFile entries;
        std::map<std::size_t, std::size_t> expected;
        for (const auto& [file, entry] : row.added) {
            entries.Add(file, entry);
            expected.emplace(file, entry);
        }
        for (std::size_t file = 0; file <= 12; ++file) {
            const auto found = expected.find(file);
            EXPECT_EQ(entries.Find(file), found == expected.end() ? std::nullopt : std::optional(found->second))
                << "file " << file;
        }
    }
}

TEST_F(JournalTest, ChangesNoCommitCoversAreNotInTheRun)
{
    // A run killed before its flush, or one that added changes after its last commit: those were
    // never acted on, as the run changes a file only after the commit that covers it.
    JournalWriter writer = JournalWriter::Open(journal);
    const std::string uncommitted = writer.Begin("killed before its flush");
    writer.Add(Change(dir / "a", 0, "", "TAG"));
    JournalWriter other = JournalWriter::Open(journal);
    const std::string partly = other.Begin("two commits");
    other.Add(Change(dir / "b", 0, "", "TAG1"));
    other.Commit();
    other.Add(Change(dir / "c", 0, "", "TAG2"));
    other.Commit();
    other.Add(Change(dir / "d", 0, "", "TAG3"));
    other.Close({0, 1});
    // The first writer's lines reach the file only now, after the second's: lines of runs interleave.
    writer.Commit();
    writer.Add(Change(dir / "e", 0, "", "TAG"));
    writer.Close({});

    const JournalContents contents = ReadJournal(journal);
    EXPECT_TRUE(contents.damage.empty());
    ASSERT_EQ(contents.runs.size(), 2u);
    // Runs are in the order of their first line in the file.
    EXPECT_EQ(contents.runs[0].id, partly);
    ASSERT_EQ(contents.runs[0].changes.size(), 2u);
    EXPECT_EQ(contents.runs[0].changes[1].written, "TAG2");
    EXPECT_EQ(contents.runs[1].id, uncommitted);
    ASSERT_EQ(contents.runs[1].changes.size(), 1u);
    EXPECT_EQ(contents.runs[1].changes[0].pathBefore, dir / "a");

    JournalWriter killed = JournalWriter::Open(journal);
    killed.Begin("never committed");
    killed.Add(Change(dir / "f", 0, "", "TAG"));
    for (int i = 0; i < 20000; ++i)  // past one piece of lines: written out before any commit
        killed.Add(Change(dir / "g", 0, "", std::string(128, 'x')));
    EXPECT_GT(std::filesystem::file_size(testing::HostPath(journal)), 1u << 20);
    const JournalContents after = ReadJournal(journal);
    ASSERT_EQ(after.runs.size(), 3u);
    EXPECT_TRUE(after.runs[2].changes.empty());
    EXPECT_FALSE(after.runs[2].closed);
}

TEST_F(JournalTest, ARunPutBackIsUndoneUntilItsUndoIsPutBackToo)
{
    const std::vector<JournalChange> one{Change(dir / "a", 0, "", "TAG")};
    const std::string tagged = WriteRun(journal, "tag", one, {0});
    const std::string undo = WriteRun(journal, "undo", one, {0}, tagged);
    JournalContents contents = ReadJournal(journal);
    ASSERT_EQ(contents.runs.size(), 2u);
    EXPECT_TRUE(contents.runs[0].undone);
    EXPECT_EQ(contents.runs[1].undoes, tagged);
    EXPECT_FALSE(contents.runs[1].undone);

    WriteRun(journal, "undo", one, {0}, undo);
    contents = ReadJournal(journal);
    ASSERT_EQ(contents.runs.size(), 3u);
    EXPECT_FALSE(contents.runs[0].undone) << "its undo was put back: the run is in effect again";
    EXPECT_TRUE(contents.runs[1].undone);

    // An undo that never closed (killed) undoes nothing as far as the journal can tell.
    JournalWriter killed = JournalWriter::Open(journal);
    killed.Begin("undo", contents.runs[2].id);
    killed.Commit();
    contents = ReadJournal(journal);
    EXPECT_FALSE(contents.runs[2].undone);
}

// A journal of three runs, each line of which the rows damage in their own way.
class DamagedJournalTest : public JournalTest {
protected:
    void SetUp() override
    {
        std::vector<JournalChange> changes{Change(dir / "a", 0, "", "TAG1"), Change(dir / "b", 5, "old", "TAG2")};
        ids = {WriteRun(journal, "first", changes, {0, 1}), WriteRun(journal, "second", changes, {0, 1}),
               WriteRun(journal, "third", changes, {1})};
        lines = Lines(ReadBytes(journal));
        // header; run, file, file, commit, close of each run: the second run's lines are 7 to 11.
        ASSERT_EQ(lines.size(), 16u);
    }
    JournalContents ReadWith(const std::vector<std::string>& changed)
    {
        std::string text;
        for (const std::string& line : changed)
            text += line + "\n";
        WriteBytes(journal, text);
        return ReadJournal(journal);
    }
    static std::string Record(const std::string& line) { return line.substr(0, line.size() - 9); }
    std::vector<std::string> ids;
    std::vector<std::string> lines;
};

// A line as JournalLine writes it, without its line end.
std::string Unended(std::string line)
{
    line.pop_back();
    return line;
}

TEST_F(DamagedJournalTest, ADamagedLineIsSkippedAndToldAndItsRunIsNeverTakenForWhole)
{
    // Lines (from 0): the header; run, file 0, file 1, commit, close of each run, the second's 6 to 10.
    struct Row {
        const char* name;
        std::function<void(std::vector<std::string>&, const std::vector<std::string>& ids)> damage;
        std::vector<std::string> told;     // with {second} for the second run's id
        std::vector<std::string> damaged;  // which runs (by name) are damaged
        std::size_t runs;                  // how many runs are read
        std::size_t secondChanges;         // what the second run still holds
    };
    const auto flip = [](std::string& line, std::size_t at) { line[at] = line[at] == '0' ? '1' : '0'; };
    const Row rows[] = {
        {"a byte of a change's written bytes changed", [&](auto& l, auto&) { flip(l[8], l[8].size() - 20); },
         {"line 9: the check value does not match the line"}, {"second"}, 3, 1},
        {"a change's line cut short", [](auto& l, auto&) { l[8].resize(l[8].size() / 2); },
         {"line 9: no check value"}, {"second"}, 3, 1},
        {"a change's line lost", [](auto& l, auto&) { l.erase(l.begin() + 7); },
         {"line 8: change 0 of run {second} is missing"}, {"second"}, 3, 1},
        {"a record of no kind the journal has", [](auto& l, auto&) { l[8] = Unended(JournalLine("rename a b")); },
         {"line 9: no record of the journal"}, {"second"}, 3, 1},
        {"the run's own line damaged", [](auto& l, auto&) { l[6][3] = '_'; },
         {"line 7: the check value does not match the line", "line 8: records of run {second}, whose run record is not read"},
         {}, 2, 2},
        {"a close naming a change the run does not hold",
         [](auto& l, auto& id) { l[10] = Unended(JournalLine("close " + id[1] + " 0-2")); },
         {"line 11: a close record of run {second} naming changes it does not hold"}, {"second"}, 3, 2},
        {"a commit of more changes than were written",
         [](auto& l, auto& id) { l[9] = Unended(JournalLine("commit " + id[1] + " 3")); },
         {"line 10: a commit record of run {second} covering changes the journal lacks"}, {"second"}, 3, 2},
        {"a second run record of the same id", [](auto& l, auto&) { l.insert(l.begin() + 8, l[6]); },
         {"line 9: a second run record of run {second}"}, {"second"}, 3, 2},
        {"a change given twice", [](auto& l, auto&) { l.insert(l.begin() + 8, l[7]); },
         {"line 9: a second change 0 of run {second}"}, {"second"}, 3, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> changed = lines;
        row.damage(changed, ids);
        const JournalContents contents = ReadWith(changed);
        std::vector<std::string> told = row.told;
        for (std::string& text : told) {
            if (const auto at = text.find("{second}"); at != std::string::npos)
                text.replace(at, 8, ids[1]);
        }
        EXPECT_EQ(contents.damage, told);
        std::vector<std::string> damagedNames;
        for (const std::string& id : contents.damagedRuns)
            damagedNames.push_back(id == ids[0] ? "first" : id == ids[1] ? "second" : "third");
        EXPECT_EQ(damagedNames, row.damaged);
        // The other runs are read whole.
        ASSERT_EQ(contents.runs.size(), row.runs);
        EXPECT_EQ(contents.runs.back().changes.size(), 2u);
        EXPECT_EQ(contents.runs.back().changed, (std::vector<std::size_t>{1}));
        EXPECT_FALSE(contents.Damaged(ids[2]));
        EXPECT_EQ(contents.runs[0].changes.size(), 2u);
        if (row.runs < 3)
            continue;
        EXPECT_EQ(contents.runs[1].changes.size(), row.secondChanges);
        // What the closing record names is a change the run holds.
        for (const std::size_t index : contents.runs[1].changed)
            EXPECT_LT(index, contents.runs[1].changes.size());
    }
}

TEST_F(DamagedJournalTest, ALostChangeLeavesTheClosingRecordNamingTheRightOnes)
{
    // The second run's first change is lost; its closing record named both: the one left is the
    // change to "b", at its new place 0.
    std::vector<std::string> changed = lines;
    changed.erase(changed.begin() + 7);
    const JournalContents contents = ReadWith(changed);
    ASSERT_EQ(contents.runs[1].changes.size(), 1u);
    EXPECT_EQ(contents.runs[1].changes[0].pathBefore, dir / "b");
    EXPECT_EQ(contents.runs[1].changed, (std::vector<std::size_t>{0}));
    EXPECT_TRUE(contents.Damaged(ids[1]));
}

TEST_F(DamagedJournalTest, AJournalOfAnotherFormatOrALaterVersionHoldsNoRuns)
{
    struct Row {
        std::string first;
        std::string told;
    } rows[] = {
        {JournalLine("quillmark-journal 3"), "line 1: the journal is of version 3, this program reads version 2"},
        {JournalLine("[ID3v1]"), "line 1: not a journal of runs"},
        {"quillmark-journal 1", "line 1: no check value"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> changed = lines;
        changed[0] = row.first;
        if (changed[0].back() == '\n')
            changed[0].pop_back();
        const JournalContents contents = ReadWith(changed);
        EXPECT_TRUE(contents.runs.empty()) << row.first;
        EXPECT_EQ(contents.damage, std::vector<std::string>{row.told});
    }
}

// A change that cleared the file's read-only attribute keeps the attributes it had as a 14th field,
// which a change that left them alone does not write: a journal of version 1 (no such field) is
// read as before, and a 14th field that is no number, or a 15th, is a damaged line.
TEST_F(JournalTest, AttributesBeforeAChangeAreKeptWhereTheRunChangedThem)
{
    JournalChange cleared = Change(dir / "a", 5, "TAGold", "");
    cleared.attributesBefore = 0100444;
    const JournalChange alone = Change(dir / "b", 0, "", "TAG");
    WriteRun(journal, "strip", {cleared, alone}, {0, 1});
    const JournalContents contents = ReadJournal(journal);
    EXPECT_TRUE(contents.damage.empty()) << contents.damage.front();
    ASSERT_EQ(contents.runs.size(), 1u);
    ASSERT_EQ(contents.runs[0].changes.size(), 2u);
    EXPECT_EQ(contents.runs[0].changes[0].attributesBefore, std::optional<std::uint32_t>(0100444));
    EXPECT_EQ(contents.runs[0].changes[1].attributesBefore, std::nullopt);

    const std::vector<std::string> lines = Lines(ReadBytes(journal));
    ASSERT_EQ(lines.size(), 6u);  // header, run, file, file, commit, close
    const auto fields = [](const std::string& line) { return std::count(line.begin(), line.end(), ' ') + 1; };
    EXPECT_EQ(fields(lines[2]), 15);  // with its check
    EXPECT_EQ(fields(lines[3]), 14);
    const auto readWith = [&](std::size_t at, const std::string& line) {
        std::vector<std::string> changed = lines;
        changed[at] = line;
        std::string text;
        for (const std::string& each : changed)
            text += each + "\n";
        return ReadJournalText(text);
    };
    const std::string recordA = lines[2].substr(0, lines[2].size() - 9);
    const std::string withoutAttributes = recordA.substr(0, recordA.rfind(' '));
    const JournalContents old = readWith(0, Unended(JournalLine("quillmark-journal 1")));
    EXPECT_TRUE(old.damage.empty());
    ASSERT_EQ(old.runs.size(), 1u);
    EXPECT_EQ(old.runs[0].changes.size(), 2u);
    const JournalContents oldLines = readWith(2, Unended(JournalLine(withoutAttributes)));
    EXPECT_TRUE(oldLines.damage.empty());
    ASSERT_EQ(oldLines.runs.at(0).changes.size(), 2u);
    EXPECT_EQ(oldLines.runs[0].changes[0].attributesBefore, std::nullopt);
    for (const std::string& bad : {withoutAttributes + " 0x124", withoutAttributes + " -1", recordA + " 7",
                                   withoutAttributes + " 4294967296"}) {
        const JournalContents damaged = readWith(2, Unended(JournalLine(bad)));
        EXPECT_EQ(damaged.damage.size(), 1u) << bad;
        EXPECT_TRUE(damaged.Damaged(contents.runs[0].id)) << bad;
    }
}

TEST_F(JournalTest, AWriterKilledMidLineLeavesOnlyThatLineDamaged)
{
    const std::vector<JournalChange> one{Change(dir / "a", 0, "", "TAG")};
    WriteRun(journal, "first", one, {0});
    // A line half written, as a kill in the middle of a write leaves it.
    const std::string half = JournalLine("file 20270101-000000-000000-0000 0 1 2 3 - 544147");
    WriteBytes(journal, ReadBytes(journal) + half.substr(0, 30));
    const std::string next = WriteRun(journal, "next", one, {0});
    const JournalContents contents = ReadJournal(journal);
    ASSERT_EQ(contents.runs.size(), 2u);
    EXPECT_EQ(contents.runs[1].id, next);
    EXPECT_EQ(contents.runs[1].changed, std::vector<std::size_t>{0});
    EXPECT_EQ(contents.damage, std::vector<std::string>{"line 6: no check value"});
}

TEST_F(JournalTest, TheOldestWholeRunsAreDroppedPastTheLimits)
{
    const std::vector<JournalChange> small{Change(dir / "a", 0, "", "TAG")};
    std::vector<JournalChange> large;
    for (int i = 0; i < 50; ++i)
        large.push_back(Change(dir / ("large" + std::to_string(i)), 0, std::string(128, static_cast<char>('a' + i % 2)),
                               std::string(128, static_cast<char>('n' + i % 2))));
    struct Row {
        const char* name;
        JournalLimits limits;
        std::vector<const std::vector<JournalChange>*> runs;
        std::size_t kept;
    };
    const Row rows[] = {
        {"more runs than the count", {3, 1 << 20}, {&small, &small, &small, &small, &small}, 3},
        {"as many runs as the count", {5, 1 << 20}, {&small, &small, &small, &small, &small}, 5},
        {"more bytes than the limit", {100, 50000}, {&large, &small, &large, &small}, 3},
        {"a newest run larger than the limit alone", {100, 1000}, {&small, &small, &large}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(testing::HostPath(dir / "state"));
        std::vector<std::string> ids;
        for (const auto* run : row.runs)
            ids.push_back(WriteRun(journal, "run", *run, {0}, {}, row.limits));
        const JournalContents contents = ReadJournal(journal);
        EXPECT_TRUE(contents.damage.empty());
        ASSERT_EQ(contents.runs.size(), row.kept);
        for (std::size_t i = 0; i < row.kept; ++i) {
            EXPECT_EQ(contents.runs[i].id, ids[ids.size() - row.kept + i]);
            EXPECT_EQ(contents.runs[i].changes.size(), row.runs[ids.size() - row.kept + i]->size());
        }
        if (row.kept > 1) {
            EXPECT_LE(static_cast<std::int64_t>(std::filesystem::file_size(testing::HostPath(journal))),
                      row.limits.maxBytes);
        }
        // Replaced through a new file that is gone again.
        EXPECT_EQ(testing::FolderEntries(dir / "state/quillmark"), std::vector<std::string>{"quillmark.journal"});
    }
}

// A journal past a limit is rewritten down to a margin below it, so that the runs right after
// append: runs that pass a limit one after another rewrite it once, not each. A rewrite is told by
// the journal's identity (a new file renamed over it), against the one the run before left.
TEST_F(JournalTest, AJournalPastItsLimitIsRewrittenDownToAMarginAndNotByTheNextRuns)
{
    const std::vector<JournalChange> one{Change(dir / "a", 0, "", "TAG")};
    // The bytes of the header and of one run, for limits by bytes that fit ten runs.
    WriteRun(journal, "run", one, {0});
    const auto size = [&] { return static_cast<std::int64_t>(std::filesystem::file_size(testing::HostPath(journal))); };
    const std::int64_t first = size();
    WriteRun(journal, "run", one, {0});
    const std::int64_t run = size() - first;
    const std::int64_t header = first - run;
    struct Row {
        const char* name;
        JournalLimits limits;
    } rows[] = {
        {"by runs", {10, 1 << 20, 8, 1 << 20}},
        {"by bytes", {100, header + 10 * run + run / 2, 100, header + 8 * run + run / 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(testing::HostPath(journal));
        std::vector<std::string> ids;
        std::vector<std::size_t> rewrittenBy;  // the runs, 1 on, that rewrote the journal
        std::optional<FileIdentity> before;
        for (std::size_t i = 1; i <= 14; ++i) {
            ids.push_back(WriteRun(journal, "run", one, {0}, {}, row.limits));
            const std::optional<FileIdentity> now = QueryFileIdentity(journal);
            ASSERT_TRUE(now.has_value());
            if (before && !now->SameFileAs(*before))
                rewrittenBy.push_back(i);
            before = now;
        }
        // Ten runs fit; the 11th rewrites down to 8, which the 12th to 14th grow to 11 again.
        EXPECT_EQ(rewrittenBy, (std::vector<std::size_t>{11, 14}));
        const JournalContents contents = ReadJournal(journal);
        EXPECT_TRUE(contents.damage.empty());
        ASSERT_EQ(contents.runs.size(), 8u);
        EXPECT_EQ(contents.runs.back().id, ids.back());
        EXPECT_EQ(contents.runs.front().id, ids[ids.size() - 8]);
        EXPECT_LE(size(), row.limits.keptBytes);
    }
}

TEST_F(JournalTest, TheRunsAreCountedRightPastAKilledRunAndARewrite)
{
    // Each closing record counts the journal's runs for the next; a run killed before its close
    // leaves the next to count them itself, and a rewrite counts those it kept.
    const std::vector<JournalChange> one{Change(dir / "a", 0, "", "TAG")};
    const JournalLimits three{3, 1 << 20};
    std::vector<std::string> ids;
    for (int i = 0; i < 2; ++i)
        ids.push_back(WriteRun(journal, "run", one, {0}, {}, three));
    {
        JournalWriter killed = JournalWriter::Open(journal);
        ids.push_back(killed.Begin("killed"));
        killed.Add(one[0]);
        killed.Commit();
    }
    for (int i = 0; i < 3; ++i)
        ids.push_back(WriteRun(journal, "run", one, {0}, {}, three));
    const JournalContents contents = ReadJournal(journal);
    ASSERT_EQ(contents.runs.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(contents.runs[i].id, ids[ids.size() - 3 + i]);
    const std::string text = ReadBytes(journal);
    EXPECT_NE(text.find(JournalLine("close " + ids.back() + " 0 3")), std::string::npos) << text;
}

// The rule that dropped old runs when the journal was read whole, kept here as the oracle of the
// rewrite that reads it in pieces: each run's bytes (a line whose run cannot be told goes with the
// run read before it, the header and a line before any run with none), the newest runs that fit
// both margins kept (the newest always), the header written anew, the rewriting run's closing
// record counting the runs kept. Nothing where every run is kept.
std::optional<std::string> RunsKeptByTheWholeRead(const std::string& whole, const std::string& id,
                                                  const std::string& changedText, const JournalLimits& limits)
{
    const std::string header = JournalLine("quillmark-journal 2");
    const auto runIdOf = [](std::string_view line) -> std::string_view {
        const std::size_t first = line.find(' ');
        const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
        return second == std::string_view::npos ? std::string_view() : line.substr(first + 1, second - first - 1);
    };
    struct Run {
        std::string_view id;
        std::int64_t bytes = 0;
    };
    std::vector<Run> runs;
    std::map<std::string_view, std::size_t> byId;
    std::vector<std::pair<std::string_view, std::size_t>> lines;
    for (std::size_t start = 0; start < whole.size();) {
        std::size_t end = whole.find('\n', start);
        end = end == std::string::npos ? whole.size() : end + 1;
        const std::string_view line = std::string_view(whole).substr(start, end - start);
        std::size_t owner = SIZE_MAX;
        if (start == 0 && line.starts_with("quillmark-journal")) {
        } else if (line.starts_with("run ")) {
            owner = runs.size();
            byId.emplace(runIdOf(line), owner);
            runs.push_back({runIdOf(line), 0});
        } else if (const auto found = byId.find(runIdOf(line)); found != byId.end()) {
            owner = found->second;
        } else if (!runs.empty()) {
            owner = runs.size() - 1;
        }
        if (owner != SIZE_MAX)
            runs[owner].bytes += static_cast<std::int64_t>(line.size());
        lines.emplace_back(line, owner);
        start = end;
    }
    const std::size_t runsKept = std::min(limits.keptRuns, limits.maxRuns);
    const std::int64_t bytesKept = std::min(limits.keptBytes, limits.maxBytes);
    std::size_t kept = 0;
    std::int64_t bytes = static_cast<std::int64_t>(header.size());
    while (kept < runs.size()) {
        const Run& run = runs[runs.size() - 1 - kept];
        if (kept > 0 && (kept + 1 > runsKept || bytes + run.bytes > bytesKept))
            break;
        bytes += run.bytes;
        ++kept;
    }
    if (kept == runs.size())
        return std::nullopt;
    std::string result = header;
    const std::string ownClose = "close " + id + ' ';
    for (const auto& [line, owner] : lines) {
        if (owner == SIZE_MAX || owner < runs.size() - kept)
            continue;
        result += line.starts_with(ownClose) ? JournalLine(ownClose + changedText + ' ' + std::to_string(kept))
                                             : std::string(line);
    }
    if (result.back() != '\n')
        result += '\n';
    return result;
}

// The runs a journal's text holds, as they were counted when it was read whole.
std::size_t RunsCountedInTheWholeText(const std::string& whole)
{
    std::size_t runs = 0;
    for (std::size_t at = whole.find("\nrun "); at != std::string::npos; at = whole.find("\nrun ", at + 1))
        ++runs;
    return runs;
}

// Journals as other runs and other processes leave them, for the rewrite that reads in pieces.
// None ends in a closing record, so that the run appended to each counts the runs itself.
std::string RunLines(const std::string& id, const std::string& command, int files)
{
    std::string lines = JournalLine("run " + id + " 1767225600 - " + command);
    for (int i = 0; i < files; ++i)
        lines += JournalLine("file " + id + ' ' + std::to_string(i) + " 2049 " + std::to_string(100 + i) +
                             " 4000 - 544147 0 0 0 /music/" + std::to_string(i) + ".mp3 -");
    lines += JournalLine("commit " + id + ' ' + std::to_string(files));
    return lines;
}

struct JournalFixture {
    const char* name;
    std::string text;
};

std::vector<JournalFixture> JournalsLeftByOthers()
{
    const std::string header = JournalLine("quillmark-journal 2");
    std::vector<JournalFixture> journals;
    {
        // Two processes at once: their lines alternate, each naming its run.
        std::string text = header;
        for (int pair = 0; pair < 4; ++pair) {
            const std::string a = "A" + std::to_string(pair), b = "B" + std::to_string(pair);
            text += JournalLine("run " + a + " 1 - tag") + JournalLine("run " + b + " 1 - strip");
            for (int i = 0; i < 3; ++i)
                text += JournalLine("file " + b + ' ' + std::to_string(i) + " 1 1 0 - - 0 0 0 /b -") +
                        JournalLine("file " + a + ' ' + std::to_string(i) + " 1 1 0 - - 0 0 0 /a -");
            text += JournalLine("commit " + a + " 3") + JournalLine("close " + b + " 0-2 7") +
                    JournalLine("commit " + b + " 3") + JournalLine("close " + a + " 0-2 7");
        }
        text += JournalLine("commit B3 3");
        journals.push_back({"interleaved writers", text});
    }
    {
        // A line of a run not begun yet, and one no record at all, go with the run read before,
        // kept or dropped with it (W's first line goes with R3, not with W).
        const std::string early = JournalLine("file W 0 1 1 0 - - 0 0 0 /w -");
        std::string text = header + RunLines("R0", "tag", 1) + RunLines("R1", "tag", 2) +
                           JournalLine("file Z9 0 1 1 0 - - 0 0 0 /z -") + RunLines("Z9", "tag", 1) +
                           "not a record\n" + RunLines("R3", "edit", 2) + "x\n" + early + RunLines("R4", "strip", 1) +
                           "y\n" + RunLines("W", "tag", 1) + "z\n";
        journals.push_back({"lines whose run cannot be told", text});
    }
    {
        std::string damaged = RunLines("D2", "tag", 3);
        damaged[damaged.find("/music/1") + 1] = 'M';  // its check no longer fits
        journals.push_back({"a damaged line", header + RunLines("D1", "tag", 2) + damaged + RunLines("D3", "tag", 2)});
    }
    journals.push_back({"a line before any run", header + JournalLine("commit Q 1") + RunLines("Q1", "tag", 1) +
                                                     RunLines("Q2", "tag", 1) + RunLines("Q3", "tag", 1) +
                                                     RunLines("Q4", "tag", 1) + RunLines("Q5", "tag", 1)});
    // Its first run's line is no run record: a run counts where a line end comes before it.
    journals.push_back({"no header", RunLines("N1", "tag", 1) + RunLines("N2", "tag", 1) + RunLines("N3", "tag", 1) +
                                         RunLines("N4", "tag", 1) + RunLines("N5", "tag", 1)});
    // The second run of an id keeps the first one's lines after it: they go on to the first.
    journals.push_back({"a run id begun twice",
                        header + RunLines("P1", "tag", 1) + RunLines("P2", "tag", 1) + RunLines("T", "tag", 2) +
                            RunLines("U", "tag", 1) + RunLines("T", "again", 2) + RunLines("V", "tag", 1)});
    {
        // A writer killed midway through a line: the file ends without its line end.
        const std::string cut = JournalLine("file K 1 2049 7 4000 - 544147 0 0 0 /music/killed.mp3 -");
        journals.push_back({"a last line a killed writer left unfinished",
                            header + RunLines("J1", "tag", 2) + RunLines("J2", "tag", 1) + RunLines("K", "tag", 1) +
                                cut.substr(0, cut.size() / 2)});
    }
    journals.push_back({"lines longer than many pieces",
                        header + RunLines("L1", std::string(5000, 'c'), 1) + RunLines("L2", "tag", 2) +
                            RunLines("L3", std::string(300, 'd'), 1) + RunLines("L4", "tag", 1)});
    {
        std::string text = header;
        for (int run = 0; run < 400; ++run)
            text += RunLines("H" + std::to_string(run), std::string(static_cast<std::size_t>(run % 97), 'h'), run % 4);
        journals.push_back({"several hundred runs", text});
    }
    return journals;
}

TEST_F(JournalTest, TheRewriteInPiecesKeepsTheBytesTheWholeReadKept)
{
    // Each journal, with limits that drop runs by their count, by their bytes or all but the
    // newest, read in pieces from one byte (every line straddles pieces) to the program's own:
    // the run appended to it counts the runs and drops the old ones to the very bytes the rule of
    // the whole read keeps. A line cut at a piece's end, a run told wrong by a line that straddles
    // two pieces, a lost unfinished line, all change the bytes.
    const std::size_t pieces[] = {1, 7, 64, AppendedFile::kPieceBytes};
    for (const JournalFixture& fixture : JournalsLeftByOthers()) {
        const auto size = static_cast<std::int64_t>(fixture.text.size());
        const struct {
            const char* name;
            JournalLimits limits;
        } rows[] = {
            {"past its runs", {5, 1 << 30, 3, 1 << 30}},
            {"past its bytes", {1000, size * 3 / 4, 1000, size / 3}},
            {"all but the newest past the bytes", {1000, 1, 1000, 1}},
            {"within its limits", {1000, 1 << 30, 1000, 1 << 30}},
        };
        for (const auto& row : rows) {
            for (const std::size_t piece : pieces) {
                SCOPED_TRACE(std::string(fixture.name) + ", " + row.name + ", pieces of " + std::to_string(piece));
                std::filesystem::remove_all(testing::HostPath(dir / "state"));
                std::filesystem::create_directories(testing::HostPath(dir / "state/quillmark"));
                WriteBytes(journal, fixture.text);
                const std::optional<FileIdentity> before = QueryFileIdentity(journal);
                JournalWriter writer = JournalWriter::Open(journal);
                writer.SetLimits(row.limits);
                writer.SetReadPiece(piece);
                const std::string id = writer.Begin("streamed");
                writer.Add(Change(dir / "a", 0, "", "TAG"));
                writer.Commit();
                writer.Close({0});

                // What the file held before the rewrite: the journal, the line end its cut line
                // lacked, the run's own lines and its close counting the runs the text holds.
                const std::string after = ReadBytes(journal);
                const std::size_t own = after.rfind("run " + id + ' ');
                const std::size_t ownClose = after.rfind("close " + id + ' ');
                ASSERT_NE(own, std::string::npos);
                ASSERT_NE(ownClose, std::string::npos);
                std::string whole = fixture.text;
                if (whole.back() != '\n')
                    whole += '\n';
                whole += after.substr(own, ownClose - own);
                const std::size_t runs = RunsCountedInTheWholeText(whole);
                whole += JournalLine("close " + id + " 0 " + std::to_string(runs));

                std::optional<std::string> kept;
                if (runs > row.limits.maxRuns || static_cast<std::int64_t>(whole.size()) > row.limits.maxBytes)
                    kept = RunsKeptByTheWholeRead(whole, id, "0", row.limits);
                EXPECT_EQ(after, kept.value_or(whole));
                const std::optional<FileIdentity> now = QueryFileIdentity(journal);
                ASSERT_TRUE(before && now);
                EXPECT_EQ(!now->SameFileAs(*before), kept.has_value()) << "a rewrite is a new file, and only a rewrite";
                EXPECT_EQ(testing::FolderEntries(dir / "state/quillmark"),
                          std::vector<std::string>{"quillmark.journal"});
                // The run reads back whole (a journal without its header holds no runs to read).
                if (!after.starts_with(JournalLine("quillmark-journal 2")))
                    continue;
                const JournalContents contents = ReadJournal(journal);
                ASSERT_FALSE(contents.runs.empty());
                EXPECT_EQ(contents.runs.back().id, id);
                EXPECT_FALSE(contents.Damaged(id));
                EXPECT_EQ(contents.runs.back().changed, std::vector<std::size_t>{0});
            }
        }
    }
}

TEST_F(JournalTest, AWriterOpenedBeforeTheJournalWasRewrittenAppendsToTheNewOne)
{
    const std::vector<JournalChange> one{Change(dir / "a", 0, "", "TAG")};
    JournalWriter early = JournalWriter::Open(journal);
    for (int i = 0; i < 4; ++i)
        WriteRun(journal, "run", one, {0}, {}, {2, 1 << 20});
    const std::string id = early.Begin("the early one");
    early.Add(one[0]);
    early.Commit();
    early.Close({0});
    const JournalContents contents = ReadJournal(journal);
    // Windows renames over no file another handle holds open: while the early writer holds it,
    // the journal is not rewritten and keeps every run until a later run drops the old ones.
    ASSERT_EQ(contents.runs.size(), kWindowsHost ? 5u : 3u);
    EXPECT_EQ(contents.runs.back().id, id);
}

TEST_F(JournalTest, AJournalThatCannotBeWrittenRaisesBeforeTheRunChangesAnything)
{
    if (kWindowsHost)
        GTEST_SKIP() << "a tmpfs and a user without rights are Linux's";
    {
        SmallFileSystem disk(64 * 1024);
        if (!disk.available())
            GTEST_SKIP() << disk.reason();
        const std::string onDisk = disk / "quillmark.journal";
        const std::vector<JournalChange> one{Change(dir / "a", 0, "", "TAG")};
        WriteRun(onDisk, "before", one, {0});
        const std::string before = ReadBytes(onDisk);
        disk.FillUp();
        JournalWriter writer = JournalWriter::Open(onDisk);
        writer.Begin("on a full disk");
        for (int i = 0; i < 40; ++i)
            writer.Add(Change(dir / "b", 0, std::string(128, 'o'), std::string(128, 'n')));
        try {
            writer.Commit();
            ADD_FAILURE() << "the commit went through on a full disk";
        } catch (const IoError& error) {
            EXPECT_EQ(error.reason(), testing::NoSpaceText());
            EXPECT_EQ(JournalFailureText(onDisk, error.reason()),
                      "cannot write the journal " + onDisk + ": No space left on device");
        }
        // What landed of the piece was cut off again: the journal reads as before, undamaged.
        EXPECT_EQ(ReadBytes(onDisk), before);
    }
    SKIP_WITHOUT_UNPRIVILEGED_CHILD();
    // A folder of the user's that another user may read but not write.
    testing::SetMode(dir.path(), 0755);
    testing::MakeFolder(dir / "readonly", 0555);
    const std::string answer = UnprivilegedChild::Run([&] {
        try {
            JournalWriter::Open(dir / "readonly/quillmark.journal");
            return std::string("opened");
        } catch (const IoError& error) {
            return error.reason();
        }
    });
    EXPECT_EQ(answer, "Permission denied");
}

TEST(JournalLocationTest, TheJournalLivesWhereTheSettingsLive)
{
    if (kWindowsHost)
        GTEST_SKIP() << "a Windows copy keeps its journal beside the program, as its settings";
    TempDir dir;
    struct Row {
        const char* name;
        bool installed;
        std::optional<std::string> stateHome;  // "@": the test's absolute folder
        bool home;
        std::string expected;  // "bin", "state", "home"
    } rows[] = {
        {"a portable copy", false, "@", true, "bin"},
        {"installed, an absolute XDG_STATE_HOME", true, "@", true, "state"},
        {"installed, a relative XDG_STATE_HOME", true, "state", true, "home"},
        {"installed, an empty XDG_STATE_HOME", true, "", true, "home"},
        {"installed, no XDG_STATE_HOME", true, std::nullopt, true, "home"},
        {"installed without a home", true, std::nullopt, false, "bin"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(testing::HostPath(dir / "prefix"));
        std::filesystem::create_directories(testing::HostPath(dir / "prefix/bin"));
        WriteBytes(dir / "prefix/bin/quillmark", "");
        if (row.installed) {
            std::filesystem::create_directories(testing::HostPath(dir / "prefix/share/quillmark"));
            WriteBytes(dir / "prefix/share/quillmark/installed", "");
        }
        UserFolders user;
        if (row.stateHome)
            user.stateHome = *row.stateHome == "@" ? dir / "xdg-state" : *row.stateHome;
        if (row.home)
            user.home = dir / "home";
        const std::string expected = row.expected == "bin"     ? dir / "prefix/bin/quillmark.journal"
                                     : row.expected == "state" ? dir / "xdg-state/quillmark/quillmark.journal"
                                                               : dir / "home/.local/state/quillmark/quillmark.journal";
        EXPECT_EQ(JournalPathOfCopy(dir / "prefix/bin/quillmark", user), expected);
    }
}

} // namespace
} // namespace quillmark
