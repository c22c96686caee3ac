// SPDX-License-Identifier: MIT
#include "processing/Quillmark_Processing.h"

#include "platform/AccessCheck.h"
#include "platform/FileAccess.h"
#include "platform/HostSystem.h"
#include "platform/IoError.h"
#include "platform/OpenFilesLimit.h"
#include "platform/TestKillPoint.h"
#include "platform/WalkRoot.h"
#include "text/Paths.h"
#include "text/TextCodec.h"
#include "text/TextRoutines.h"
#include "processing/ListPositions.h"
#include "processing/ReadInOrder.h"
#include "tagstore/FileLayout.h"
#include "translit/Translit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <unordered_set>
#include <vector>

namespace quillmark {
namespace {

std::string CountMessage(const char* format, int count)
{
    char text[128];
    std::snprintf(text, sizeof text, format, count);
    return text;
}

// A walked path that a run's open found a link in place of, told as the plan would have told it.
void TellLinkSkipped(const JobOptions& options, const std::string& path, const WalkRoot* walked)
{
    if (options.listener == nullptr)
        return;
    FilePlan skipped;
    skipped.path = path;
    skipped.walked = walked;
    skipped.action = FilePlan::Skip;
    skipped.reason = LinkSkipReason();
    options.listener->Planned(skipped);
}

// Whether path still names the file its plan opened. The plan was told before the change, and the
// telling may take time (a print that waits on a full pipe) in which another file, or a link, can
// be put in the path's place: a named path then leads the change to what it names now, a walked
// one to its skip. Where nothing may have waited in between, nothing is asked.
bool StillNamedBy(const std::string& path, const File& opened, const JobOptions& options)
{
    if (options.listener == nullptr || !options.listener->MayHaveWaited())
        return true;
    const std::optional<FileIdentity> now = QueryFileIdentity(path);
    const std::optional<FileIdentity> planned = opened.Identity();
    return now && planned && now->SameFileAs(*planned);
}

using FileKey = std::pair<std::uint64_t, std::uint64_t>;
struct FileKeyHash {
    std::size_t operator()(const FileKey& key) const noexcept
    {
        return std::hash<std::uint64_t>{}(key.first * 0x9E3779B97F4A7C15ull ^ key.second);
    }
};

// The path as the journal names it: absolute, against the folder the run began in.
std::string AbsoluteOf(const std::string& path, const std::string& workingFolder)
{
    const bool absolute = kWindowsHost ? (path.size() >= 2 && (path[1] == ':' || (path[0] == '\\' && path[1] == '\\')))
                                       : path.starts_with('/');
    if (absolute || workingFolder.empty())
        return path;
    return JoinPath(workingFolder, path);
}

// The bytes of the open file from at on, and one more where it has grown: what a change replaces
// there, read through its handle.
std::string BytesFrom(File& file, std::int64_t at, std::size_t count)
{
    std::string bytes(count + 1, '\0');
    bytes.resize(file.ReadAtMost(at, bytes.data(), bytes.size()));
    return bytes;
}

// The reasons a run gives a file whose bytes are no longer those its journal entry replaces: the
// re-checks under the open file, in the words of the removal's own ("...; not cut").
constexpr const char* kChangedSinceJournaledWrite = "the file changed since it was journaled; not written";
constexpr const char* kChangedSinceJournaledCut = "the file changed since it was journaled; not cut";
constexpr const char* kReplacedSinceJournaled = "another file took its place since it was journaled; not written";

// How many planned files a run keeps open while it waits for its journal: two parts of
// kJournaledFilesAtOnce, or what the system allows less the few the program needs besides.
std::size_t FilesWaitingAtOnce()
{
    const std::size_t allowed = FilesOpenAtOnce();
    return std::clamp<std::size_t>(allowed > 128 ? allowed - 128 : 1, 1, 2 * kJournaledFilesAtOnce);
}

// The plans of a journaled run that wait, their files open, for the journal to hold their entries
// on the disk, and are then carried out in the order they were planned: the tagging and edit
// jobs' and the strip's; Item is what each keeps of a plan. They wait in two parts: the entries
// of the older part are written out and flushed (RunJournal::BeginCommit) while the run plans
// the newer one, so that the run seldom waits for the disk. Once the newer part is full, the
// older is carried out, as soon as its flush is done, and the newer one's flush is begun: no
// file changes before its own part's flush. Without a journal each plan is carried out at once.
template <typename Item>
class WaitingForJournal {
public:
    WaitingForJournal(RunJournal& journal, int files) : journal_(journal)
    {
        const std::size_t mostOpen = FilesWaitingAtOnce();
        inTwoParts_ = mostOpen >= 2;
        partSize_ = inTwoParts_ ? mostOpen / 2 : 1;
        // Room for every plan that may wait, so that none is moved (a plan's copy is no small thing).
        if (journal_.On()) {
            const std::size_t room = std::min(partSize_, static_cast<std::size_t>(std::max(files, 0)));
            planned_.reserve(room);
            flushing_.reserve(room);
        }
    }
    bool Empty() const noexcept { return planned_.empty() && flushing_.empty(); }
    // Whether the file of identity waits already (under another name), in either part.
    bool Holds(const std::optional<FileIdentity>& identity) const
    {
        if (!identity || Empty())
            return false;
        const FileKey key{identity->device, identity->number};
        return plannedFiles_.count(key) != 0 || flushingFiles_.count(key) != 0;
    }
    // Keeps the plan, the file of identity among those that wait where it has one.
    void Add(Item item, const std::optional<FileIdentity>& identity)
    {
        if (identity)
            plannedFiles_.insert({identity->device, identity->number});
        planned_.push_back(std::move(item));
    }
    // After each plan kept: without a journal the plan is carried out; once the newer part is
    // full, the older part is carried out after its flush and the newer one's flush begun.
    template <typename Act>
    void Go(Act&& carryOut)
    {
        if (!journal_.On() || !inTwoParts_) {
            if (!journal_.On() || planned_.size() >= partSize_)
                CarryOut(carryOut);
            return;
        }
        if (planned_.size() < partSize_)
            return;
        CarryOutFlushed(carryOut);
        journal_.BeginCommit();
        flushing_.swap(planned_);
        flushingFiles_.swap(plannedFiles_);
    }
    // Every plan that waits, the older part first, each part once its entries are on the disk.
    template <typename Act>
    void CarryOut(Act&& carryOut)
    {
        CarryOutFlushed(carryOut);
        journal_.Commit();
        for (Item& item : planned_)
            carryOut(item);
        planned_.clear();
        plannedFiles_.clear();
    }

private:
    template <typename Act>
    void CarryOutFlushed(Act& carryOut)
    {
        journal_.FinishCommit();
        for (Item& item : flushing_)
            carryOut(item);
        flushing_.clear();
        flushingFiles_.clear();
    }

    RunJournal& journal_;
    bool inTwoParts_ = false;
    std::size_t partSize_ = 1;
    std::vector<Item> planned_, flushing_;
    std::unordered_set<FileKey, FileKeyHash> plannedFiles_, flushingFiles_;
};

// A dry run's answer for the journal its run would write entries of these bytes to.
std::string DryRunJournalRefusal(const JobOptions& options, std::int64_t bytes)
{
    if (!options.journal || bytes == 0)
        return {};
    const std::string refusal = JournalRefusal(options.journal->path, bytes);
    return refusal.empty() ? refusal : JournalFailureText(options.journal->path, refusal);
}

// The plan's file and names in change, written over what an earlier file's change held there.
void FillChange(JournalChange& change, const FilePlan& plan, const std::string& workingFolder)
{
    change.device = plan.identity ? plan.identity->device : 0;
    change.number = plan.identity ? plan.identity->number : 0;
    change.pathBefore = AbsoluteOf(plan.path, workingFolder);
    // No rename: an empty name after, which the journal writes as the name before, with no copy.
    if (plan.renameTo.empty())
        change.pathAfter.clear();
    else
        change.pathAfter = AbsoluteOf(plan.renameTo, workingFolder);
}

JournalChange ChangeOf(const FilePlan& plan, const std::string& workingFolder)
{
    JournalChange change;
    FillChange(change, plan, workingFolder);
    if (change.pathAfter.empty())
        change.pathAfter = change.pathBefore;
    return change;
}

// Whether the open file still holds what its entry says the tag's write replaces: the old tag
// where the write goes over it, else nothing after the size the plan saw (a read of one byte
// there meets none). A read that fails answers no.
bool StillAsJournaled(File& file, bool overwrite, std::int64_t tailAt, const TagRecord& replaced)
{
    char bytes[TagRecord::kSize + 1];
    const std::size_t expected = overwrite ? TagRecord::kSize : 0;
    if (file.ReadAtMost(tailAt, bytes, expected + 1) != expected)
        return false;
    return std::memcmp(bytes, replaced.bytes.data(), expected) == 0;
}

// The walk of the tagging and edit jobs: plan each path, tell the plan, carry it out. With a
// journal, the plans wait, their files open, until the journal holds their entries on the disk
// (every file of the batch, or as many as may be open at once), and are then carried out in turn.
template <typename PlanFor>
JobCounts RunTagging(const DroppedFiles& files, MessageBox& box, FailedFiles& failed, const JobOptions& options,
                     const char* nothingCaption, PlanFor planFor)
{
    BatchState batch;
    JobCounts counts;
    RunJournal journal(options.dryRun ? std::nullopt : options.journal);
    const std::string workingFolder = journal.On() ? WorkingFolder() : std::string();
    // What came of the path: counted, and a failure added to the failed files.
    const auto concluded = [&](const FileOutcome& outcome) {
        counts.Add(outcome);
        if (outcome.kind == FileOutcome::Failed && !options.dryRun)
            failed.push_back(outcome.failure);
    };
    const auto failure = [](const std::string& path, const std::string& reason, PartDone partDone) {
        return FileOutcome{FileOutcome::Failed, {path, reason, partDone}};
    };
    // What the run keeps of a plan to carry out: its write, its file open where the plan opened
    // it, what follows the write; a Fail keeps its place in the order of the failures. Only this
    // much, as a batch of many files waits for its journal whole.
    struct Waiting {
        std::optional<FileOutcome> failedInPlan;
        std::string path;
        const WalkRoot* walked = nullptr;
        bool overwrite = false;
        TagRecord record;
        std::string timesFailure, renameTo, renameFailure;
        std::optional<File> opened;
        std::size_t entry = 0;     // the journal's
        std::int64_t tailAt = 0;   // where the journaled change begins
        TagRecord replaced;        // overwrite: the tag from there on, as journaled
    };
    const auto waitingOf = [](FilePlan& plan, std::optional<File>& opened) {
        Waiting item;
        if (plan.action == FilePlan::Fail) {
            item.failedInPlan = ForeseenOutcome(plan);
            return item;
        }
        item.path = std::move(plan.path);
        item.walked = plan.walked;
        item.overwrite = plan.overwrite;
        item.record = plan.record;
        item.timesFailure = std::move(plan.timesFailure);
        item.renameTo = std::move(plan.renameTo);
        item.renameFailure = std::move(plan.renameFailure);
        item.opened = std::move(opened);
        return item;
    };
    WaitingForJournal<Waiting> waiting(journal, files.Count());
    // One change's entry at a time, its texts and bytes written over from file to file.
    JournalChange change;
    std::int64_t journalBytes = 0;  // a dry run's: what the run's entries would take

    const auto carryOut = [&](Waiting& item) {
        const Waiting& plan = item;
        const std::string& path = plan.path;
        std::optional<File>& opened = item.opened;
        if (plan.failedInPlan) {
            concluded(*plan.failedInPlan);
            return;
        }
        ChangeResult written;
        if (StillNamedBy(path, *opened, options)) {
            // The plan read the file's end through this handle: the record goes where that read
            // found the tag, or after the last byte it saw, where it still holds what the journal
            // says the change replaces.
            if (journal.On() && !StillAsJournaled(*opened, plan.overwrite, item.tailAt, item.replaced)) {
                opened.reset();
                concluded(failure(path, kChangedSinceJournaledWrite, PartDone::Nothing));
                return;
            }
            written = WriteTag(*opened, plan.overwrite, plan.record, options.times);
        } else if (journal.On()) {
            // Another file in the path's place: not the one journaled, so not written.
            opened.reset();
            if (plan.walked != nullptr && IsLinkInWalkedPlace(path, *plan.walked)) {
                TellLinkSkipped(options, path, plan.walked);
                return;
            }
            concluded(failure(path, kReplacedSinceJournaled, PartDone::Nothing));
            return;
        } else {
            opened.reset();
            // Another file in the path's place: tested for a tag under a handle of its own.
            written = WriteTag(path, plan.record, options.times, plan.walked);
            // The tag test's failure ends the window's job, as the plan's does; the write's does not.
            if (written.kind == ChangeResult::Failed && !written.failedStep.empty() && !options.goOnPastFailures)
                throw IoError(written.failedStep, path, 0, written.failure);
        }
        FileOutcome outcome = OutcomeOf(path, written, RunChange::TagWrite, plan.timesFailure);
        if (outcome.kind == FileOutcome::Skipped) {
            // A link put in the walked file's place since the plan: skipped, as the plan skips one.
            TellLinkSkipped(options, path, plan.walked);
            return;
        }
        if (!written) {
            concluded(outcome);
            return;
        }
        if (journal.On())
            journal.Made(item.entry);
        TestKillPoint("file-written");
        // The tag is written: the file counts. Without its times given back it is not renamed
        // either, as its plan says.
        std::string renamedTo;
        if (outcome.kind == FileOutcome::Done && !plan.renameFailure.empty()) {
            outcome = failure(path, plan.renameFailure, PartDone::TaggedNotRenamed);
        } else if (outcome.kind == FileOutcome::Done && !plan.renameTo.empty()) {
            const ChangeResult renamed = RenameInFolder(path, FileNamePart(plan.renameTo));
            outcome = OutcomeOf(path, renamed, RunChange::RenameAfterTag);
            renamedTo = renamed.movedTo;
        }
        // The record is on the disk now, where a later name of the same file finds it. A journaled
        // run told the batch of the rename when it planned it.
        if (!journal.On())
            batch.Renamed(path, renamedTo);
        concluded(outcome);
        TestKillPoint("between-files");
    };
    const auto carryOutWaiting = [&] { waiting.CarryOut(carryOut); };

    try {
        for (int i = 0; i < files.Count(); ++i) {
            const std::string path = files.Path(i);
            // A name an earlier rename of the batch gives is that file's only once the rename is made.
            if (!waiting.Empty() && batch.NameTaken(path))
                carryOutWaiting();
            // A run's plan opens the file for the write: one open answers the plan and makes the change.
            std::optional<File> opened;
            FilePlan plan = planFor(path, batch, files.WalkedFrom(i), options.dryRun ? nullptr : &opened);
            // The same file under another name, waiting still: its plan is made again once the
            // change before it is on the disk, as without a journal.
            if (waiting.Holds(plan.identity)) {
                opened.reset();
                carryOutWaiting();
                plan = planFor(path, batch, files.WalkedFrom(i), &opened);
            }
            if (options.listener)
                options.listener->Planned(plan);
            if (options.dryRun) {
                if (plan.action == FilePlan::Write) {
                    batch.Written(plan, plan.renameTo);
                    batch.Appended(plan);
                    JournalChange change = ChangeOf(plan, {});
                    change.replaced.resize(plan.overwrite ? TagRecord::kSize : 0);
                    change.written.resize(TagRecord::kSize);
                    journalBytes += JournalLineSize(change);
                }
                concluded(ForeseenOutcome(plan));
                continue;
            }
            if (plan.action == FilePlan::Skip)
                continue;
            if (plan.action == FilePlan::Fail) {
                // The tag test's failure ends the window's job, as an I/O error of HasTag does; a write
                // that would fail does not, as the write's own failure does not.
                if (!options.goOnPastFailures && !plan.failsInWrite) {
                    carryOutWaiting();
                    throw IoError(plan.failedStep, path, 0, plan.reason);
                }
                waiting.Add(waitingOf(plan, opened), std::nullopt);
            } else if (!journal.On()) {
                waiting.Add(waitingOf(plan, opened), std::nullopt);
            } else {
                // The bytes the write replaces are the tag the plan read through this open.
                FillChange(change, plan, workingFolder);
                const std::int64_t size = opened->SizeWhenOpened();
                change.tailAt = plan.overwrite ? size - static_cast<std::int64_t>(TagRecord::kSize) : size;
                if (plan.overwrite)
                    change.replaced.assign(plan.replaced.bytes.begin(), plan.replaced.bytes.end());
                else
                    change.replaced.clear();
                change.written.assign(plan.record.bytes.begin(), plan.record.bytes.end());
                change.timesBefore = opened->TimesWhenOpened();
                change.timesKept = options.times == FileTimes::Keep;
                batch.Renamed(plan.path, plan.renameTo);
                const std::optional<FileIdentity> identity = plan.identity;
                Waiting item = waitingOf(plan, opened);
                item.entry = journal.Add(change);
                item.tailAt = change.tailAt;
                item.replaced = plan.replaced;
                waiting.Add(std::move(item), identity);
            }
            waiting.Go(carryOut);
        }
        carryOutWaiting();
        journal.Close();
    } catch (...) {
        journal.CloseAfterFailure();
        throw;
    }

    if (options.dryRun) {
        counts.journalRefusal = DryRunJournalRefusal(options, journalBytes);
        return counts;
    }
    // Nothing done and something failed: the failures are the whole story.
    if (counts.processed == 0 && counts.failed > 0)
        return counts;
    if (counts.processed == 0)
        box.Show("There were no MP3 files to handle!", nothingCaption, MessageIcon::Information, MessageButtons::Ok);
    else
        box.Show(CountMessage("%d file(s) were processed successfully!", counts.processed), "Info",
                 MessageIcon::Information, MessageButtons::Ok);
    return counts;
}

JobCounts WriteTagsAs(const TagSettings& settings, const DroppedFiles& files, MessageBox& box, FailedFiles& failed,
                      const JobOptions& options, bool v11)
{
    TagRecord record = BuildTagRecord(settings, v11);
    return RunTagging(files, box, failed, options, v11 ? "Nothing to do" : "Info",
                      [&](const std::string& path, const BatchState& batch, const WalkRoot* walked,
                          std::optional<File>* opened) {
                          return PlanTagWrite(path, settings, record, v11, options, batch, walked, opened);
                      });
}

} // namespace

TagRecord BuildTagRecord(const TagSettings& settings, bool v11)
{
    ID3v1Fields fields;
    fields.title = settings.title;
    fields.artist = settings.artist;
    fields.album = settings.album;
    if (settings.yearIndex != 0) {
        // The year list reaches 2004; a stored index past it still writes four digits at most.
        char year[16];
        std::snprintf(year, sizeof year, "%d", YearAtPosition(settings.yearIndex));
        fields.year = year;
    }
    fields.comment = settings.comment;
    fields.v11 = v11;
    fields.track = v11 ? static_cast<std::uint8_t>(settings.trackIndex & 0xFF) : 0;
    fields.genre = static_cast<std::uint8_t>(settings.genreIndex & 0xFF);
    return RecordOf(fields);
}

JobCounts WriteTagsV1(const TagSettings& settings, const DroppedFiles& files, MessageBox& box, FailedFiles& failed,
                      const JobOptions& options)
{
    return WriteTagsAs(settings, files, box, failed, options, false);
}

JobCounts WriteTagsV11(const TagSettings& settings, const DroppedFiles& files, MessageBox& box, FailedFiles& failed,
                       const JobOptions& options)
{
    return WriteTagsAs(settings, files, box, failed, options, true);
}

JobCounts WriteTags(const TagSettings& settings, const DroppedFiles& files, MessageBox& box, FailedFiles& failed,
                    const JobOptions& options)
{
    if (settings.writeV11)
        return WriteTagsV11(settings, files, box, failed, options);
    return WriteTagsV1(settings, files, box, failed, options);
}

JobCounts EditTags(const TagEdit& edit, const DroppedFiles& files, MessageBox& box, FailedFiles& failed,
                   const JobOptions& options)
{
    return RunTagging(files, box, failed, options, "Info",
                      [&](const std::string& path, const BatchState& batch, const WalkRoot* walked,
                          std::optional<File>* opened) {
                          return PlanTagEdit(path, edit, options, batch, walked, opened);
                      });
}

JobCounts StripTags(const DroppedFiles& files, MessageBox& box, FailedFiles& failed, const JobOptions& options)
{
    BatchState batch;
    JobCounts counts;
    RunJournal journal(options.dryRun ? std::nullopt : options.journal);
    const std::string workingFolder = journal.On() ? WorkingFolder() : std::string();
    // The cuts reach the disk together at the end: nothing is counted before they are there.
    TagRemovals removals;
    // Until then each path keeps only what its result needs: whether it was handed to the removal
    // (the removal's results come in the order of those handed to it), and the plan's words for a
    // failure it foresaw. Its name is the list's.
    enum Kept : std::uint8_t { NotHanded, FailedInPlan, Handed, DoneInPlan };
    std::vector<std::uint8_t> kept;
    std::map<int, std::string> planWords;  // FailedInPlan: why; Handed: the times failure foreseen
    std::map<int, std::string> blocksCut;  // Handed: the blocks the cut takes with the tag, where any
    EntryOfFile entries;                   // Handed and journaled: the change's index in the journal
    std::int64_t journalBytes = 0;         // a dry run's: what the run's entries would take
    if (!options.dryRun)
        kept.reserve(static_cast<std::size_t>(files.Count()));
    // A path to hand to the removal, its file open where the plan opened it; with a journal, each
    // waits until the journal holds its entry on the disk.
    struct Waiting {
        int index = 0;
        FilePlan plan;
        std::optional<File> opened;
        bool journaled = false;
        std::size_t entry = 0;
        std::int64_t tailAt = 0;
        std::string replaced;
    };
    WaitingForJournal<Waiting> waiting(journal, files.Count());

    const auto hand = [&](Waiting& item) {
        const int i = item.index;
        FilePlan& plan = item.plan;
        std::optional<File>& opened = item.opened;
        // Another file in the path's place since the plan was told: looked at by its path again.
        if (opened && !StillNamedBy(files.Path(i), *opened, options))
            opened.reset();
        if (item.journaled) {
            // The cut is made only of the bytes the journal holds: under the open file, or, for
            // a path removed by its name, by a look just before.
            bool same = false;
            if (opened) {
                same = BytesFrom(*opened, item.tailAt, item.replaced.size()) == item.replaced;
            } else {
                try {
                    const FileTail now = ReadTail(plan.path, item.replaced.size(), plan.walked);
                    same = now.size == item.tailAt + static_cast<std::int64_t>(item.replaced.size()) &&
                           now.bytes == item.replaced;
                } catch (const IoError&) {
                    same = false;
                }
            }
            if (!same) {
                opened.reset();
                kept[static_cast<std::size_t>(i)] = FailedInPlan;
                planWords[i] = kChangedSinceJournaledCut;
                return;
            }
            entries.Add(static_cast<std::size_t>(i), item.entry);
        }
        if (opened)
            removals.Remove(*opened, plan.cut, options.times);
        else
            removals.Remove(plan.path, options.times, plan.walked);
        kept[static_cast<std::size_t>(i)] = Handed;
        if (!plan.timesFailure.empty())
            planWords.emplace(i, std::move(plan.timesFailure));
        if (!plan.cut.cut.blocks.empty())
            blocksCut.emplace(i, CutBlocksText(plan.cut.cut));
        if (item.journaled) {
            TestKillPoint("file-written");
            TestKillPoint("between-files");
        }
    };
    const auto handWaiting = [&] { waiting.CarryOut(hand); };

    try {
        for (int i = 0; i < files.Count(); ++i) {
            // A run's plan opens the file for the cut: one open answers the plan and makes the cut.
            std::optional<File> opened;
            FilePlan plan = PlanTagRemoval(files.Path(i), options.times, batch, files.WalkedFrom(i),
                                           options.dryRun ? nullptr : &opened);
            // The same file under another name, waiting still: planned again once its cut is made.
            if (waiting.Holds(plan.identity)) {
                opened.reset();
                handWaiting();
                plan = PlanTagRemoval(files.Path(i), options.times, batch, files.WalkedFrom(i), &opened);
            }
            if (options.listener)
                options.listener->Planned(plan);
            // A dry run remembers the cut it did not make; a run finds it made on the disk.
            if (options.dryRun) {
                if (plan.action == FilePlan::Remove) {
                    batch.Cut(plan);
                    JournalChange change = ChangeOf(plan, {});
                    change.replaced.resize(static_cast<std::size_t>(plan.cut.cut.bytes));
                    journalBytes += JournalLineSize(change);
                }
                counts.Add(ForeseenOutcome(plan));
                continue;
            }
            // A path the plan finds no way through is not handed to the removal: its attributes stay.
            // A walked path with a link in its place is skipped as the plan told it.
            if (plan.action == FilePlan::Skip) {
                kept.push_back(NotHanded);
                continue;
            }
            if (plan.action == FilePlan::Fail) {
                kept.push_back(FailedInPlan);
                planWords.emplace(i, std::move(plan.reason));
                continue;
            }
            if (opened && plan.action == FilePlan::Unchanged) {
                kept.push_back(DoneInPlan);  // a file without a tag, read through its open: nothing to do
                continue;
            }
            kept.push_back(NotHanded);  // until it is handed
            Waiting item;
            item.index = i;
            item.plan = std::move(plan);
            item.opened = std::move(opened);
            std::optional<FileIdentity> identity;  // of a journaled cut's file
            if (journal.On() && item.plan.action == FilePlan::Remove) {
                const FilePlan& planned = item.plan;
                JournalChange change = ChangeOf(planned, workingFolder);
                change.attributesBefore = planned.attributesBefore;
                const auto cut = static_cast<std::size_t>(planned.cut.cut.bytes);
                try {
                    if (item.opened) {
                        const std::int64_t size = item.opened->SizeWhenOpened();
                        change.tailAt = size - planned.cut.cut.bytes;
                        change.replaced = BytesFrom(*item.opened, change.tailAt, cut);
                        change.timesBefore = item.opened->TimesWhenOpened();
                        change.timesKept = options.times == FileTimes::Keep;
                    } else {
                        // Removed by its name (its read-only attribute cleared first): the bytes as a
                        // look reads them now; its times are not known without an open for writing.
                        const FileTail tail = ReadTail(planned.path, cut, planned.walked);
                        change.tailAt = tail.size - static_cast<std::int64_t>(tail.bytes.size());
                        change.replaced = tail.bytes;
                    }
                } catch (const IoError& error) {
                    kept.back() = FailedInPlan;
                    planWords.emplace(i, error.reason());
                    continue;
                }
                item.journaled = true;
                item.entry = journal.Add(change);
                item.tailAt = change.tailAt;
                item.replaced = std::move(change.replaced);
                identity = planned.identity;
            }
            waiting.Add(std::move(item), identity);
            waiting.Go(hand);
        }
        handWaiting();
    } catch (...) {
        journal.CloseAfterFailure();
        throw;
    }
    if (options.dryRun) {
        counts.journalRefusal = DryRunJournalRefusal(options, journalBytes);
        return counts;
    }
    removals.Flush();
    std::size_t next = 0;
    for (int i = 0; i < files.Count(); ++i) {
        // Also a path that had no tag (DoneInPlan among them) or was not an MP3 file at all.
        FileOutcome outcome{FileOutcome::Done, {}};
        const auto words = planWords.find(i);
        if (kept[static_cast<std::size_t>(i)] == NotHanded) {
            outcome = {FileOutcome::Skipped, {}};
        } else if (kept[static_cast<std::size_t>(i)] == FailedInPlan) {
            outcome = {FileOutcome::Failed, {files.PathAgain(i), words->second, PartDone::Nothing}};
        } else if (kept[static_cast<std::size_t>(i)] == Handed) {
            const ChangeResult result = removals.ResultAt(next++);
            // Every cut that may have been made counts as made: what the removal did not cut it says so.
            if (const auto entry = entries.Find(static_cast<std::size_t>(i)); entry &&
                result.kind != ChangeResult::LinkLeftAlone && !result.failure.ends_with("; not cut"))
                journal.Made(*entry);
            const auto blocks = blocksCut.find(i);
            outcome = OutcomeOf(files.PathAgain(i), result, RunChange::TagCut,
                                words == planWords.end() ? std::string() : words->second,
                                blocks == blocksCut.end() ? std::string() : blocks->second);
            if (outcome.kind == FileOutcome::Skipped)  // a link put in its place since the plan
                TellLinkSkipped(options, files.PathAgain(i), files.WalkedFrom(i));
        }
        counts.Add(outcome);
        if (outcome.kind == FileOutcome::Failed)
            failed.push_back(outcome.failure);
    }
    journal.Close();
    if (counts.processed == 0 && files.Count() > 0)
        return counts;
    box.Show(CountMessage("%d file(s) were processed successfully! ID3 tags are removed.", counts.processed), "Info",
             MessageIcon::Information, MessageButtons::Ok);
    return counts;
}

std::string FailedStepText(const FileFailure& failure)
{
    switch (failure.partDone) {
    case PartDone::Nothing: break;
    case PartDone::TaggedNotRenamed: return "not renamed: " + failure.reason;
    case PartDone::TaggedTimesNotKept:
    case PartDone::RemovedTimesNotKept: return "times not kept: " + failure.reason;
    }
    return failure.reason;
}

std::string FailureText(const FileFailure& failure)
{
    switch (failure.partDone) {
    case PartDone::Nothing: break;
    case PartDone::TaggedNotRenamed:
    case PartDone::TaggedTimesNotKept: return "tagged, " + FailedStepText(failure);
    case PartDone::RemovedTimesNotKept: return "removed, " + FailedStepText(failure);
    }
    return FailedStepText(failure);
}

std::string FailureMessage(const FailedFiles& failed)
{
    constexpr std::size_t kShownLines = 10;
    std::string text;
    for (std::size_t i = 0; i < failed.size() && i < kShownLines; ++i) {
        if (i > 0)
            text += '\r';
        text += NameToCp1251(FileNamePart(failed[i].path)).cp1251;
        text += ": " + FailureText(failed[i]);
    }
    if (failed.size() > kShownLines)
        text += "\r\x85 and " + std::to_string(failed.size() - kShownLines) + " more";  // 0x85: the ellipsis of Windows-1251
    return text;
}

namespace {

std::string LabelOf(const FileProbe& file)
{
    if (IsLameCbr(file))
        return "Lame, CBR";
    if (IsLameVbr(file))
        return "Lame, VBR";
    if (IsXingCbr(file))
        return "Xing, CBR";
    // A "Xing" header without LAME's mark behind it still counts as LAME's variable bit rate.
    if (HasXingHeader(file))
        return "Lame, VBR";
    return "Unknown (Fraunhofer IIS?)";
}

} // namespace

std::string DetectEncoder(const std::string& path, ProbeAccess access)
{
    return LabelOf(FileProbe::Read(path, access));
}

EncoderFindings DetectEncoderAndAudio(const std::string& path, ProbeAccess access)
{
    File file = access == ProbeAccess::ReadWrite ? File::OpenExisting(path) : File::OpenForReading(path);
    // The head that the audio is looked for in holds the probes' head too: one read of it.
    std::string head(static_cast<std::size_t>(std::min<std::int64_t>(file.SizeWhenOpened(), kAudioHeadRead)), '\0');
    if (!head.empty())
        file.ReadAt(0, head.data(), head.size());
    const FileProbe probe = FileProbe::Read(file, head);
    EncoderFindings findings;
    findings.label = LabelOf(probe);  // raises first for a file too short for the probes
    // The audio ends where the file's end blocks begin: their reads come from the probes' tail
    // where it holds them, and a file without blocks needs no read of its own.
    const std::int64_t size = probe.size();
    const std::int64_t tailStart = std::max<std::int64_t>(0, size - static_cast<std::int64_t>(FileProbe::kTailSize));
    const FileEnd end = ReadFileEnd(size, [&](std::int64_t position, char* buffer, std::size_t count) {
        if (position >= tailStart && count > 0 && position + static_cast<std::int64_t>(count) <= size)
            std::memcpy(buffer, probe.BytesAt(position, count), count);
        else
            file.ReadAt(position, buffer, count);
    });
    findings.audio = ReadAudioStart(file, AudioEndOf(end), head);
    file.Close();
    return findings;
}

void ListEncoders(const DroppedFiles& files, FileList& list, const JobOptions& options, FailedFiles* failed,
                  ProbeAccess access)
{
    // A file as a reader left it: its findings, or the IoError that the telling raises in its place.
    struct Probed {
        bool skipped = false;
        EncoderFindings findings;
        std::exception_ptr failure;
    };
    const bool showsAudio = list.ShowsAudio();
    const auto probe = [&](int index, Probed& probed) {
        const std::string path = files.PathAgain(index);
        probed.failure = nullptr;
        probed.skipped = SkipUnlessMp3(path, options).has_value();
        if (probed.skipped)
            return;
        try {
            if (showsAudio)
                probed.findings = DetectEncoderAndAudio(path, access);
            else
                probed.findings.label = DetectEncoder(path, access);
        } catch (const IoError&) {
            probed.failure = std::current_exception();
        }
    };
    const auto tell = [&](int index, Probed& probed) {
        const std::string path = files.Path(index);
        if (probed.skipped) {
            if (options.listener)
                options.listener->Planned(*SkipUnlessMp3(path, options));
            return;
        }
        // The row comes first, so that a file the probes fail on still shows which one it was.
        const int row = list.AddRow(NameToCp1251(FileNamePart(path)).cp1251);
        try {
            if (probed.failure)
                std::rethrow_exception(probed.failure);
            if (showsAudio)
                list.SetCodecAndAudio(row, probed.findings.label, probed.findings.audio);
            else
                list.SetCodec(row, probed.findings.label);
        } catch (const IoError& error) {
            if (!options.goOnPastFailures || failed == nullptr)
                throw;
            if (options.beforeFailing)
                options.beforeFailing(path);
            failed->push_back({path, error.reason()});
        }
    };
    ReadInOrder<Probed>(files.Count(), options.readers, 16 * static_cast<std::size_t>(std::max(options.readers, 1)),
                        probe, tell, [](int) {});
}

std::string TitleFromFileName(std::string_view name)
{
    const auto dash = name.find('-');
    const std::size_t first = dash == std::string_view::npos ? 0 : dash + 1;
    const std::size_t end = name.size() >= 4 ? name.size() - 4 : 0;
    if (first >= end)
        return {};
    return TrimLeft(name.substr(first, end - first));
}

int TrackFromFileName(std::string_view name)
{
    return ParseIntegerOr(name.substr(0, 2), 0);
}

} // namespace quillmark
