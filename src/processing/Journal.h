// SPDX-License-Identifier: MIT
#pragma once
// The journal of runs: before a run changes its first file, what it is to change in each file
// (JournalRecords.h) is written to one file beside the settings and flushed, so that the run can
// be put back after it ended, failed or was killed midway. Only this module reads or writes it.
//
// The file is text, one record a line, each line ending in a blank and the CRC-32 of the bytes
// before that blank in eight lowercase hex digits, so that a line cut short or changed is told:
//   quillmark-journal 2                           the format and its version, the first line
//   run ID STARTED UNDOES COMMAND                 a run begins
//   file ID INDEX DEVICE NUMBER TAILAT REPLACED WRITTEN ACCESSED MODIFIED KEPT BEFORE AFTER [ATTRIBUTES]
//                                                 one change of run ID, INDEX 0, 1 ... in turn;
//                                                 ATTRIBUTES, the file's before the run changed
//                                                 them (JournalChange), only where it did
//   commit ID COUNT                               the run's first COUNT changes are on the disk
//   close ID CHANGED RUNS                         the run ended; CHANGED are the changes made, RUNS
//                                                 how many runs the journal held then
// Fields are separated by one blank. Numbers are decimal (ACCESSED and MODIFIED are the times of
// FileTimestamps, signed; KEPT is 1 or 0). REPLACED and WRITTEN are the bytes in lowercase hex, or
// "=" for the same bytes as the field had in the run's last change before with bytes in it, as a
// run of many files that writes one record has for nearly every file; a "=" after a line of the
// run that was not read cannot be told, and makes its line one that cannot be read.
// Texts (UNDOES, COMMAND, BEFORE, AFTER) are their UTF-8 bytes with every byte up to the blank,
// 0x7F and "%" written as "%" and two uppercase hex digits, so that no text holds a blank or a
// line end. An empty field, and an AFTER that is BEFORE (no rename), is "-" (a text "-" is "%2D").
// CHANGED lists indices and ranges: "0-4,7,9-12", "-" for none. RUNS lets the next run tell from
// the line before its own whether the journal holds more runs than it keeps, without reading it. A run's lines need not follow
// one another: runs of two processes at once interleave, each line naming its run.
//
// Reading: a line that fails its check, is no record of these, or does not fit the runs read so
// far (a file of a run not begun, an INDEX out of turn, a close naming a change the run lacks) is
// skipped and told in JournalContents::damage as "line N: REASON"; it is never trusted. A run
// among whose lines one was skipped (a line whose run cannot be read counts for every run begun
// and not yet closed) is damaged: it is listed in damagedRuns, its changes hold only the entries
// that passed their checks (its `changed` names those of them the closing record named), and it
// is not to be put back as if it were whole. A run's changes are only those its last commit
// record covers: entries written after it were never acted on (the run changes a file only after
// the commit that covers it), so a run killed before its first commit has none. A journal whose
// first line names another format or a later version holds no runs for this reader. Version 1 is
// version 2 without ATTRIBUTES: it is read as well, and a run appended to it writes its lines as
// version 2 has them (a reader of version 1 skips a line with ATTRIBUTES as damaged).
#include "platform/AppendedFile.h"
#include "platform/UserFolders.h"
#include "processing/JournalRecords.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark {

// The journal's file for the copy whose window is windowExecutable, beside its settings file
// (SettingsLocation.h): "quillmark.journal" next to a portable copy's ini, else
// <state>/quillmark/quillmark.journal, <state> being XDG_STATE_HOME when absolute, else
// <home>/.local/state. Windows: beside the program, as its settings.
std::string JournalPathOfCopy(const std::string& windowExecutable, const UserFolders& user);

// The journal of the running program's copy (the command-line tool names the window beside it).
std::string JournalPathOfThisCopy();

// The journal of the copy whose settings file is settingsPath (SettingsPathOfCopy): beside it,
// but in the state folder where the settings are in <config>/quillmark.
std::string JournalPathForSettings(const std::string& settingsPath, const UserFolders& user);

// How much the journal keeps: the newest runs up to both limits, the oldest whole runs dropped; a
// single run larger than maxBytes is kept whole while it is the newest. A journal past a limit is
// rewritten down to the kept runs and bytes (each no more than its limit), a margin below the
// limits, so that the runs after it append for a while before the next rewrite: a journal at its
// limits is not rewritten, up to 64 MB, by every run.
struct JournalLimits {
    std::size_t maxRuns = 100;
    std::int64_t maxBytes = 64ll * 1024 * 1024;
    std::size_t keptRuns = 90;
    std::int64_t keptBytes = 48ll * 1024 * 1024;
};

// The indices of a run's changes that were made, kept as the ranges they form: a run of a million
// changes made in turn is one range, not a million numbers.
class IndexRanges {
public:
    IndexRanges() = default;
    IndexRanges(std::initializer_list<std::size_t> indices);
    void Add(std::size_t index);
    // "0-4,7,9-12" in ascending order, each index once; "-" for none.
    std::string Text() const;

private:
    std::vector<std::pair<std::size_t, std::size_t>> ranges_;  // first and last, in the order added
};

// The journal entry of each of a batch's files that has one, by the file's index in the batch,
// kept as spans of files whose entries follow one another: a batch of a million files journaled in
// turn is one span, not a million pairs. Files added in ascending order are found by a binary
// search, others by a look through every span.
class EntryOfFile {
public:
    void Add(std::size_t file, std::size_t entry);
    std::optional<std::size_t> Find(std::size_t file) const;

private:
    struct Span {
        std::size_t file = 0, entry = 0, count = 0;
    };
    std::vector<Span> spans_;
    bool ascending_ = true;
};

// Appends one run to the journal. Begin writes the run's record; Add each file's change; Commit
// writes them out and waits until they are on the disk (before the run changes its first file);
// Close writes the closing record (which changes were made) and flushes it. Raises IoError where
// the journal cannot be written (the run then changes nothing).
// Add buffers its lines and writes them in large pieces: a run of a million files holds no more
// than one piece in memory, and adds no system call a file. Commit may come more than once (each
// covers the changes added before it), and in two halves: BeginCommit hands the lines so far and
// their commit record to a thread of their own, which writes them out and waits for the disk,
// while the run plans its next files and Adds their changes; FinishCommit waits for that thread
// and raises its failure (a commit, a Close, and an Add whose lines fill a piece wait for it
// first). Close, where the journal is past a limit, drops the oldest runs down to the kept runs
// and bytes, rewriting the journal through a new file renamed over it, and a failure there leaves
// the journal as it was (the run is recorded all the same). Close reads the journal in pieces: its
// memory holds a number a run the journal holds, never the journal.
class JournalWriter {
public:
    static JournalWriter Open(const std::string& journalPath);   // creates it (and its folder, 0700) where missing
    std::string Begin(const std::string& command, const std::string& undoes = {});  // the new run's id
    void Add(const JournalChange& change);
    void Commit();
    void BeginCommit();
    void FinishCommit();
    void Close(const IndexRanges& changed);

    void SetLimits(const JournalLimits& limits) { limits_ = limits; }
    // The size of the pieces Close reads the journal in, to count or drop its runs; tests set it
    // small, so that lines straddle pieces.
    void SetReadPiece(std::size_t bytes) { pieceBytes_ = bytes; }
    const std::string& path() const noexcept { return file_.path(); }
    std::size_t Added() const noexcept { return added_; }  // the changes added to this run so far

private:
    // Moved only before its first commit: the commit's thread works on this object.
    explicit JournalWriter(AppendedFile file) : file_(std::move(file)) {}
    void WriteOut(std::string& lines);
    void DropOldRuns();
    AppendedFile file_;
    JournalLimits limits_;
    std::size_t pieceBytes_ = AppendedFile::kPieceBytes;
    std::string id_;
    std::string pending_;  // lines not yet written out
    std::string lastReplaced_, lastWritten_;  // the bytes the last "=" stands for
    bool runWritten_ = false;                 // the run's record is in the file
    // How many runs the journal held before this one, as the closing record before it tells
    // (each counts the runs of the journal at its close); nothing where it did not tell.
    std::optional<std::size_t> runsBefore_;
    std::string changedText_;  // the closing record's CHANGED
    std::size_t added_ = 0;
    std::string committing_;          // the lines the commit under way writes out
    std::future<void> commitDone_;    // the commit under way, where one is
};

// Every run the journal holds, oldest first; a record that fails its check is skipped and told in
// damage as "line N: REASON" (never trusted). A missing journal holds no runs.
struct JournalContents {
    std::vector<JournalRun> runs;
    std::vector<std::string> damage;
    std::vector<std::string> damagedRuns;  // the ids of the runs a skipped line belonged to, in order
    bool Damaged(const std::string& id) const;
};
JournalContents ReadJournal(const std::string& journalPath);

// The same, of the journal's text itself (what ReadJournal reads from the file).
JournalContents ReadJournalText(const std::string& text);

// What a run that changes files asks of the journal: where it is, and what the user ran.
struct JournalRequest {
    std::string path;     // the journal's file
    std::string command;  // what the user ran, one line of UTF-8
    std::string undoes;   // the run this one puts back; empty for others
};

// A journal that cannot be written: the run stops before it changes a file (or, where it held
// more files than it may keep open at once, before the first file it had not journaled yet).
// what(): JournalFailureText.
class JournalFailure : public std::runtime_error {
public:
    JournalFailure(const std::string& journalPath, const std::string& reason);
};

// Why the journal at path could not take bytes more, asked without writing to it: for a dry run,
// which writes nothing to the journal but tells where the run would stop. A journal that exists
// is asked as its open for writing would answer and for the room at its end; a missing one by
// whether it could be made in the nearest folder there is on its path. Empty where it could.
std::string JournalRefusal(const std::string& journalPath, std::int64_t bytes);

// The size of the line a change takes in the journal, for JournalRefusal.
std::int64_t JournalLineSize(const JournalChange& change);

// A run's journal as a job keeps it: the run is begun with its first change, each change added
// as planned, committed before the changes it covers are made, told which were made, and closed.
// Every failure raises JournalFailure. Without a request it writes nothing and is Off.
class RunJournal {
public:
    explicit RunJournal(const std::optional<JournalRequest>& request);
    bool On() const noexcept { return writer_.has_value(); }
    std::size_t Add(const JournalChange& change);  // the change's index in the run
    bool Uncommitted() const noexcept { return added_ > committed_; }
    void Commit();
    // Commit in two halves (JournalWriter::BeginCommit): the changes added so far are written out
    // and flushed while the run goes on, and are on the disk once FinishCommit returns.
    void BeginCommit();
    void FinishCommit();
    void Made(std::size_t index) { made_.Add(index); }
    void Close();  // where anything was committed
    // Close for a run that stops on a failure: what was made is recorded where the journal still
    // takes it, and a failure of the close is not told (the run's own failure is).
    void CloseAfterFailure() noexcept;

private:
    std::optional<JournalRequest> request_;
    std::optional<JournalWriter> writer_;
    std::size_t added_ = 0;
    std::size_t committed_ = 0;
    std::size_t committing_ = 0;  // the changes the commit under way covers
    IndexRanges made_;
};

// A time as history tells it: ISO 8601 in UTC, "2027-01-02T23:43:00Z".
std::string UtcTimeText(std::int64_t secondsSince1970);

// One record line, with its check: for tests that write a journal by hand.
std::string JournalLine(const std::string& record);

// Why a run's journal cannot be written, in the words the command line and the window tell:
// "cannot write the journal PATH: REASON".
std::string JournalFailureText(const std::string& journalPath, const std::string& reason);

} // namespace quillmark
