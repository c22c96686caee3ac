// SPDX-License-Identifier: MIT
#pragma once
// What a job will do with each path, decided before anything is changed: skip it (and why),
// write a tag (appended or over the old one, with the record) and perhaps rename the file (to
// what, or why not), remove its tag, leave it as it is, or fail (and why). The jobs carry out
// these plans, and a dry run prints them, so that what a dry run tells is what the run does on
// a disk that does not change in between. Only the plan reads the disk; nothing here changes it.
#include "platform/ChangeResult.h"
#include "platform/FileSystem.h"
#include "platform/FreeSpaceMemo.h"
#include "processing/FromID3v2.h"
#include "processing/JobInterfaces.h"
#include "processing/Journal.h"
#include "processing/NamePattern.h"
#include "processing/Recode.h"
#include "tagstore/ID3v1Tag.h"
#include "tagstore/TagCut.h"
#include "translit/TranslitSchemes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillmark {

struct FilePlan {
    enum Action {
        Skip,       // not worked on: reason says why
        Write,      // the record is written: over the file's tag (overwrite) or after its last byte
        Remove,     // the trailing tag is cut off, with the TAG+ and Lyrics3 blocks before it (cut)
        Unchanged,  // nothing to do: a file without a tag, or a folder, in a removal
        Fail,       // the job cannot do the path: reason says why
    };
    std::string path;
    const WalkRoot* walked = nullptr;  // the walk that listed path (DroppedFiles::WalkedFrom)
    Action action = Fail;
    // Skip, Fail: why. Remove: the failure that follows the cut (the file ends in two tags); the
    // cut is made all the same.
    std::string reason;
    // Fail: the step the reason belongs to, as IoError names it, for a run that ends the job with
    // it: the open where the open is refused (or foretold to be), else the step that raised
    // ("read the tag of" for a file shorter than a tag).
    std::string failedStep = "open";
    // Fail: the write itself would be refused (no room on the disk for the appended tag), not the
    // test before it; a job goes on past it as past any write that fails, also where a failed
    // test ends the job.
    bool failsInWrite = false;
    // Fail: where reason is a form's limit (a comment longer than ID3v1.1 holds), the form whose
    // tag would take the change.
    FormThatFits formThatFits = FormThatFits::None;
    // Write, appending: the bytes of new blocks the tag takes of the file's disk (0: it fits in the
    // file's last block, or the disk cannot tell).
    std::uint64_t newBlockBytes = 0;
    // Write and Remove: why the file's times cannot be given back (FileTimes::Keep). The change is
    // made all the same and the file counts as done; a rename does not follow.
    std::string timesFailure;

    // Write
    TagRecord record;
    bool v11 = false;          // the record is laid out as ID3v1.1: a 28-byte comment and a track
    bool overwrite = false;    // the file ends in a tag, which the record replaces
    TagRecord replaced;        // overwrite: that tag, as the plan read it (the journal keeps it)
    std::string renameTo;      // the path after the transliterating rename; empty: no rename
    std::string renameFailure; // why the file keeps a name that should change; the write still happens
    // What the new name says of itself: the language a scheme spelled it as ("icao, as Ukrainian"),
    // characters written as "_" (FitFileName); empty: nothing to say.
    std::string renameNote;
    // --from-v2: the fields the file's ID3v2 tag gave the record, each with its frame, and what the
    // plan says of them (a text shortened, a genre ID3v1 lacks, a track the ID3v1 form drops).
    std::optional<FieldsFromV2> fromV2;
    // A recode's Write: the encoding its texts were read in and that reading's score.
    std::optional<RecodeDecision> recoded;

    // Remove and Unchanged
    PlannedCut cut;               // Remove: what the cut takes off the end, as the plan read it
    bool clearsReadOnly = false;  // the read-only attribute is cleared first (also where nothing else changes)
    // Remove by its path: the attributes the removal changes first (SetArchiveOnly), as the plan
    // found them, for the journal; nothing where it leaves them as they are.
    std::optional<std::uint32_t> attributesBefore;
    bool folder = false;          // Unchanged: the path is a folder
    std::optional<FileIdentity> identity;  // of the file the plan read; nothing where it read none

    // Whether the run would end this path with a failure (a change made in part included):
    // ForeseenOutcome is Failed.
    bool WouldFail() const;
};

// What came of one path of a job, or, for a dry run, what will on a disk that does not change in
// between: passed by, done, or failed, perhaps after part of its work (failure.partDone), which
// counts among the processed all the same. A run and its dry run count by the same rule.
struct FileOutcome {
    enum Kind { Skipped, Done, Failed };
    Kind kind = Skipped;
    FileFailure failure;  // Failed: the path, the step that failed and why, what was done before
    bool Counted() const { return kind == Done || (kind == Failed && failure.partDone != PartDone::Nothing); }
};

// The outcome the plan foresees: the run's, where the disk is still as the plan read it. In the
// plan's words, which the run takes where it meets the failure the plan foresaw.
FileOutcome ForeseenOutcome(const FilePlan& plan);

// The change of a job's run whose answer (ChangeResult) OutcomeOf reads: the tag written, the tag
// cut, or the rename that follows a written tag.
enum class RunChange { TagWrite, TagCut, RenameAfterTag };

// What came of a path whose change answered result: done, also where it needed none; passed by,
// a link left alone; failed and why, after its tag was written for a rename; done in part where
// the change was made and its times were not given back. That last failure is told in
// foreseenTimesFailure's words where its plan foresaw it, so that the run tells what its dry run
// told, and, for a cut, with blocksCut (CutBlocksText). Every result of the tag store and the
// rename becomes a job's outcome here.
FileOutcome OutcomeOf(const std::string& path, const ChangeResult& result, RunChange change,
                      const std::string& foreseenTimesFailure = {}, const std::string& blocksCut = {});

// A job's counts, told the same for a run and for its dry run.
struct JobCounts {
    int processed = 0;  // the paths the job counts: done, or done in part
    int failed = 0;     // the paths that failed, those done in part included
    // A dry run's: why its run would stop before it changes a file, its journal not written
    // (JournalFailureText); empty where the journal takes the run's entries, or none is asked for.
    std::string journalRefusal;
    void Add(const FileOutcome& outcome);
};

// Told each plan of a job, before the job carries it out.
class PlanListener {
public:
    virtual ~PlanListener() = default;
    virtual void Planned(const FilePlan& plan) = 0;
    // Whether telling the last plan may have made the program wait (a print to a pipe or a
    // terminal, which blocks when full), so that the disk may have changed before the run carries
    // the plan out: the run then asks whether the path still names the file its plan opened. A
    // listener that told nothing anywhere answers false, and the run goes on through the open file.
    virtual bool MayHaveWaited() const { return true; }
};

// The names of the command line: fields taken from each file's path, and the file renamed from
// the tag it has afterwards. The window has neither (its one rule is TagSettings.appendFileName).
struct NameRules {
    // Each file's path gives the fields the pattern names, but those in given (NameField bits),
    // which the command line set; a path that does not fit fails the file before anything is written.
    std::optional<NamePattern> fromName;
    unsigned given = 0;
    // The file is renamed to the name the pattern makes of its new tag, its extension kept; with
    // the job's transliterating rename that name is then transliterated.
    std::optional<NamePattern> rename;
    // Each file's ID3v2 tag gives the fields it has, but those in given; a file without one is
    // skipped, one with a text Windows-1251 cannot hold fails before anything is written.
    std::optional<FromV2Options> fromV2;
    TranslitScheme scheme = TranslitScheme::Quillmark;  // the transliterating rename's
};

// How a job walks its paths. The window takes the defaults, as the design has them.
struct JobOptions {
    // A file the job cannot do (it cannot be opened, it is too short, read-only or gone) is added
    // to the failed files and the job goes on with the next; without it, the tagging job and the
    // encoder listing end at such a file with the IoError, as the window's jobs do.
    bool goOnPastFailures = false;
    // The encoder listing asks it of each file it is about to add to the failed files; it may raise
    // to end the job there instead (the command line: a path it took without a look of its own
    // that names no file at all, which is a usage error). Empty: nothing is asked.
    std::function<void(const std::string& path)> beforeFailing;
    // ".MP3", ".Mp3" and every other case of the extension qualify; without it only ".mp3".
    bool anyCaseExtension = false;
    // The plans are made and told, as if carried out one after another, and nothing is changed.
    bool dryRun = false;
    // Told each plan before it is carried out; nullptr: nobody listens.
    PlanListener* listener = nullptr;
    // Keep: every file written or cut gets back its access and modification times.
    FileTimes times = FileTimes::Update;
    NameRules names;
    // The journal of runs that a run writes before it changes a file (Journal.h): each change's
    // entry, flushed before the change, then which were made. Nothing: no journal (--no-journal).
    // A dry run writes none; it fails with JournalFailure where the journal could not be written.
    std::optional<JournalRequest> journal;
    // The threads that may read the files of the encoder listing at once (ReadInOrder.h); the
    // list, the listener and the failed files are told in the calling thread, in the files' order.
    int readers = 1;
};

// Whether the path's extension is the one the jobs work on: exactly ".mp3", or in any case.
bool HasMp3Extension(const std::string& path, bool anyCase);

// The skip reason of a walked path with a symbolic link in its place: the walk's own words.
std::string LinkSkipReason();

// What a removal's cut takes with the tag, in the words its plan tells: " and the Lyrics3v2 block
// of 4211 bytes before it" (each block, the one right before the tag first); empty where it takes
// the tag alone.
std::string CutBlocksText(const TagCut& cut);

// The skip reason of a path without that extension.
// The skip reason of a file without an ID3v2 tag, where the fields come from that tag.
inline constexpr const char* kNoID3v2Reason = "no ID3v2 tag";

inline constexpr const char* kNotMp3Reason = "its name does not end in \".mp3\"";

// The skip reason of a path whose file an earlier path of the batch, another name of the same
// entry ("./x.mp3" after "x.mp3", a link after its target), tagged and renamed away: its work is done.
inline constexpr const char* kRenamedEarlierReason = "already tagged and renamed under an earlier name of this run";

// The Skip plan of a path without that extension; nothing for a path with it.
std::optional<FilePlan> SkipUnlessMp3(const std::string& path, const JobOptions& options);

// The fields an edit changes; every field not given keeps its bytes. Texts are Windows-1251.
struct TagEdit {
    std::optional<std::string> title, artist, album, comment;
    std::optional<std::string> year;  // four digits; empty: no year
    std::optional<int> genre;         // 0 to 255; 255: none
    std::optional<int> track;         // 0 to 255; a track other than 0 makes the tag ID3v1.1
    bool titleFromName = false;       // title (and, for ID3v1.1, track) from the file's name
    enum class Form { Keep, V1, V11 } form = Form::Keep;
    bool translitFileName = false;
    // recode: the four texts re-read in the encoding they were written in (DecideRecode) and
    // written in Windows-1251, every other byte kept; the fields above are not used. A tag that
    // needs nothing, or that cannot be decided, is skipped with the decision's reason.
    std::optional<RecodeOptions> recode;
};

// The tag a file has after an edit. existing is the file's tag, or nothing for a file without
// one, which gets a new tag with only the edited fields: texts empty, no year, genre 255 (none),
// track 0. An ID3v1.1 tag stays ID3v1.1 (byte 125 zero, byte 126 not zero) unless the edit asks
// for ID3v1; a track other than 0 or Form::V11 makes ID3v1.1 of an ID3v1 tag, which cuts its
// comment to 28 bytes; ID3v1 of an ID3v1.1 tag drops its track.
struct EditedTag {
    TagRecord record;
    bool v11 = false;      // the result is laid out as ID3v1.1
    std::string refusal;   // why the edit cannot be made (a comment longer than the form holds); empty when it can
    FormThatFits formThatFits = FormThatFits::None;  // with refusal: the form that holds the edit
};
// name is the file-name part in Windows-1251, for titleFromName.
EditedTag ApplyEdit(const std::optional<TagRecord>& existing, const TagEdit& edit, const std::string& name);

// The paths of one job, planned one after another. Each plan takes into account what the plans
// before it will have done by then: a file tagged earlier in the batch has a tag, a name taken
// by an earlier rename is taken ("Ё.mp3" and "Е.mp3" both become "E.mp3"), a path renamed away
// names no file. A run records the outcome of each plan with Written and Cut, a dry run the plan
// itself. A rename is kept as the folder entry it took away and the one it made (EntriesOnTheWay),
// so that "x.mp3" and "./x.mp3", or a link and its target, are one file's name, while a second hard
// link, another entry of the same file, still names it.
class BatchState {
public:
    // The record an earlier plan of the batch wrote into the file with this identity, if any.
    const TagRecord* WrittenRecord(const FileIdentity& identity) const;
    // How many bytes earlier removals of the batch cut off the file with this identity.
    std::int64_t BytesCut(const FileIdentity& identity) const;
    // An earlier rename took the file away from path's entry, or from an entry its links lead to.
    bool RenamedAway(const std::string& path) const;
    bool NameTaken(const std::string& path) const;    // an earlier rename gave a file path's entry

    // What a dry run's plan came to: its record written, which the disk does not hold, and the file
    // renamed to renamedTo (empty: it kept its name).
    void Written(const FilePlan& plan, const std::string& renamedTo);
    // What a run's write came to: the record is on the disk, where a later plan reads it, so only
    // the rename (renamedTo, empty: none) is kept.
    void Renamed(const std::string& path, const std::string& renamedTo);
    // A dry run's cut of a plan's tag, which a run makes on the disk instead.
    void Cut(const FilePlan& plan);
    // A dry run's append, which a run makes on the disk instead: the blocks it takes are no longer
    // free for the appends after it.
    void Appended(const FilePlan& plan);
    // The bytes of new blocks that earlier appends of a dry run take of the disk with this device.
    std::uint64_t SpaceTaken(std::uint64_t device) const;
    // What the system told a run's plans of its disks' free space, for the plans after them: an
    // answer the system gave, not a change of the batch, so a plan that reads the batch may add one.
    FreeSpaceMemo& FreeSpace() const { return freeSpace_; }

private:
    using Key = std::pair<std::uint64_t, std::uint64_t>;
    static Key KeyOf(const FileIdentity& identity) { return {identity.device, identity.number}; }
    // A folder entry: its folder's device and number, and its name (NameKey); a path whose folder
    // did not answer is kept as its own text, under device and number 0.
    using EntryKey = std::tuple<std::uint64_t, std::uint64_t, std::string>;
    static EntryKey EntryKeyOf(const EntryInFolder& entry, const std::string& path);
    static EntryKey OwnEntryKey(const std::string& path);
    static std::string NameKey(const std::string& path);
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept
        {
            return std::hash<std::uint64_t>{}(key.first * 0x9E3779B97F4A7C15ull ^ key.second);
        }
    };
    // A dry run's written records, each file's an index into records_, where a record the file
    // before it got too is kept once (a batch without names in its titles writes one record).
    std::unordered_map<Key, std::uint32_t, KeyHash> written_;
    std::vector<TagRecord> records_;
    std::unordered_map<Key, std::uint32_t, KeyHash> cut_;  // how many bytes a dry run cut off each file
    std::map<std::uint64_t, std::uint64_t> spaceTaken_;
    mutable FreeSpaceMemo freeSpace_;
    std::set<EntryKey> renamedAway_;
    std::set<EntryKey> taken_;
};

// The tagging job's plan for one path: a complete new tag made from base (the job's record, with
// title and track from the name when settings say so), or, with edit, the file's tag changed.
// walked: the walk that listed path; a link in its place (or, on Windows, a file elsewhere) is a Skip.
// opened: a run's plan, which opens the file for writing itself (its refusal is the plan's Fail, in
// the words OpenRefusal gives a dry run), looks at it through that handle and leaves it open there
// for WriteTag, so that the run opens each file once; nullptr (a dry run's plan): nothing is
// opened for writing. opened is left filled only for a Write and for a Fail after the open (no
// room for the tag, an edit that cannot be made).
FilePlan PlanTagWrite(const std::string& path, const TagSettings& settings, TagRecord& base, bool v11,
                      const JobOptions& options, const BatchState& batch, const WalkRoot* walked = nullptr,
                      std::optional<File>* opened = nullptr);
FilePlan PlanTagEdit(const std::string& path, const TagEdit& edit, const JobOptions& options, const BatchState& batch,
                     const WalkRoot* walked = nullptr, std::optional<File>* opened = nullptr);

// The removal job's plan for one path, as RemoveTag will meet it: every path is taken, whatever
// its name; a folder is left alone; a file needs write access, or its read-only attribute cleared
// by its owner; it loses its tag in place. A walked path is taken as it is, a link there skipped.
// opened: a run's plan, which opens the file for the cut itself, reads its end through that handle
// and leaves it open there for TagRemovals::Remove(File&, ...) where the plan is a Remove (and
// where it is a file's Unchanged, whose work is then done), so that the run opens each file once. A file whose attributes the removal changes first (read-only, or
// on Windows anything but archive alone), or whose open is refused, is planned as a dry run plans
// it, and opened is left empty: the run then removes by its path. nullptr (a dry run's plan):
// nothing is opened for writing.
FilePlan PlanTagRemoval(const std::string& path, FileTimes times, const BatchState& batch,
                        const WalkRoot* walked = nullptr, std::optional<File>* opened = nullptr);

} // namespace quillmark
