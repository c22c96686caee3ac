// SPDX-License-Identifier: MIT
#include "processing/Quillmark_Processing.h"

#include "platform/FileAccess.h"
#include "platform/IoError.h"
#include "platform/WalkRoot.h"
#include "text/Paths.h"
#include "text/TextCodec.h"
#include "text/TextRoutines.h"
#include "processing/ListPositions.h"
#include "tagstore/FileLayout.h"
#include "translit/Translit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <map>
#include <optional>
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
    return now && planned && now->device == planned->device && now->number == planned->number;
}

// The walk of the tagging and edit jobs: plan each path, tell the plan, carry it out.
template <typename PlanFor>
JobCounts RunTagging(const DroppedFiles& files, MessageBox& box, FailedFiles& failed, const JobOptions& options,
                     const char* nothingCaption, PlanFor planFor)
{
    BatchState batch;
    JobCounts counts;
    // What came of the path: counted, and a failure added to the failed files.
    const auto concluded = [&](const FileOutcome& outcome) {
        counts.Add(outcome);
        if (outcome.kind == FileOutcome::Failed && !options.dryRun)
            failed.push_back(outcome.failure);
    };
    const auto failure = [](const std::string& path, const std::string& reason, PartDone partDone) {
        return FileOutcome{FileOutcome::Failed, {path, reason, partDone}};
    };
    for (int i = 0; i < files.Count(); ++i) {
        const std::string path = files.Path(i);
        // A run's plan opens the file for the write: one open answers the plan and makes the change.
        std::optional<File> opened;
        const FilePlan plan = planFor(path, batch, files.WalkedFrom(i), options.dryRun ? nullptr : &opened);
        if (options.listener)
            options.listener->Planned(plan);
        if (options.dryRun) {
            if (plan.action == FilePlan::Write) {
                batch.Written(plan, plan.renameTo);
                batch.Appended(plan);
            }
            concluded(ForeseenOutcome(plan));
            continue;
        }
        if (plan.action == FilePlan::Skip)
            continue;
        if (plan.action == FilePlan::Fail) {
            // The tag test's failure ends the window's job, as an I/O error of HasTag does; a write
            // that would fail does not, as the write's own failure does not.
            if (!options.goOnPastFailures && !plan.failsInWrite)
                throw IoError("open", path, 0, plan.reason);
            concluded(ForeseenOutcome(plan));
            continue;
        }
        TagWriteResult written;
        if (StillNamedBy(path, *opened, options)) {
            // The plan read the file's end through this handle: the record goes where that read
            // found the tag, or after the last byte it saw.
            written = WriteTag(*opened, plan.overwrite, plan.record, options.times);
        } else {
            opened.reset();
            try {
                // Another file in the path's place: tested for a tag under a handle of its own.
                written = WriteTag(path, plan.record, options.times, plan.walked);
            } catch (const LinkNotFollowed&) {
                // A link put in the walked file's place since the plan: skipped, as the plan skips one.
                TellLinkSkipped(options, path, plan.walked);
                continue;
            } catch (const IoError& error) {
                if (!options.goOnPastFailures)
                    throw;
                concluded(failure(path, error.reason(), PartDone::Nothing));
                continue;
            }
        }
        if (!written) {
            concluded(failure(path, written.failure, PartDone::Nothing));
            continue;
        }
        // The tag is written: the file counts. Without its times given back it is not renamed
        // either, as its plan says.
        if (!written.timesFailure.empty()) {
            // In the plan's words where it foresaw the failure, so that the dry run said the same.
            const std::string& reason = plan.timesFailure.empty() ? written.timesFailure : plan.timesFailure;
            concluded(failure(path, reason, PartDone::TaggedTimesNotKept));
            continue;
        }
        std::string renamedTo;
        FileOutcome outcome{FileOutcome::Done, {}};
        if (!plan.renameFailure.empty()) {
            outcome = failure(path, plan.renameFailure, PartDone::TaggedNotRenamed);
        } else if (!plan.renameTo.empty()) {
            const RenameResult renamed = RenameInFolder(path, FileNamePart(plan.renameTo));
            if (renamed.outcome == RenameResult::Failed)
                outcome = failure(path, renamed.failure, PartDone::TaggedNotRenamed);
            else if (renamed.outcome == RenameResult::Renamed)
                renamedTo = renamed.path;
        }
        // The record is on the disk now, where a later name of the same file finds it.
        batch.Renamed(path, renamedTo);
        concluded(outcome);
    }

    if (options.dryRun)
        return counts;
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
    // The cuts reach the disk together at the end: nothing is counted before they are there.
    TagRemovals removals;
    // Until then each path keeps only what its result needs: whether it was handed to the removal
    // (the removal's results come in the order of those handed to it), and the plan's words for a
    // failure it foresaw. Its name is the list's.
    enum Kept : std::uint8_t { NotHanded, FailedInPlan, Handed, DoneInPlan };
    std::vector<std::uint8_t> kept;
    std::map<int, std::string> planWords;  // FailedInPlan: why; Handed: the times failure foreseen
    std::map<int, std::string> blocksCut;  // Handed: the blocks the cut takes with the tag, where any
    if (!options.dryRun)
        kept.reserve(static_cast<std::size_t>(files.Count()));
    for (int i = 0; i < files.Count(); ++i) {
        // A run's plan opens the file for the cut: one open answers the plan and makes the cut.
        std::optional<File> opened;
        FilePlan plan = PlanTagRemoval(files.Path(i), options.times, batch, files.WalkedFrom(i),
                                       options.dryRun ? nullptr : &opened);
        if (options.listener)
            options.listener->Planned(plan);
        // A dry run remembers the cut it did not make; a run finds it made on the disk.
        if (options.dryRun) {
            if (plan.action == FilePlan::Remove)
                batch.Cut(plan);
            counts.Add(ForeseenOutcome(plan));
            continue;
        }
        // A path the plan finds no way through is not handed to the removal: its attributes stay.
        // A walked path with a link in its place is skipped as the plan told it.
        if (plan.action == FilePlan::Skip) {
            kept.push_back(NotHanded);
        } else if (plan.action == FilePlan::Fail) {
            kept.push_back(FailedInPlan);
            planWords.emplace(i, std::move(plan.reason));
        } else if (opened && plan.action == FilePlan::Unchanged) {
            kept.push_back(DoneInPlan);  // a file without a tag, read through its open: nothing to do
        } else {
            // Another file in the path's place since the plan was told: looked at by its path again.
            if (opened && !StillNamedBy(files.Path(i), *opened, options))
                opened.reset();
            if (opened)
                removals.Remove(*opened, plan.cut, options.times);
            else
                removals.Remove(plan.path, options.times, plan.walked);
            kept.push_back(Handed);
            if (!plan.timesFailure.empty())
                planWords.emplace(i, std::move(plan.timesFailure));
            if (!plan.cut.cut.blocks.empty())
                blocksCut.emplace(i, CutBlocksText(plan.cut.cut));
        }
    }
    if (options.dryRun)
        return counts;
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
            const RemovalResult result = removals.ResultAt(next++);
            if (result.outcome == RemovalResult::LinkSkipped) {
                // A link put in its place since the plan.
                TellLinkSkipped(options, files.PathAgain(i), files.WalkedFrom(i));
                outcome = {FileOutcome::Skipped, {}};
            } else if (result.outcome == RemovalResult::Failed) {
                outcome = {FileOutcome::Failed, {files.PathAgain(i), result.failure}};
            } else if (!result.timesFailure.empty()) {
                // Cut all the same; in the plan's words where it foresaw the failure.
                const std::string& reason = words == planWords.end() ? result.timesFailure : words->second;
                const auto blocks = blocksCut.find(i);
                outcome = {FileOutcome::Failed, {files.PathAgain(i), reason, PartDone::RemovedTimesNotKept,
                                                 blocks == blocksCut.end() ? std::string() : blocks->second}};
            }
        }
        counts.Add(outcome);
        if (outcome.kind == FileOutcome::Failed)
            failed.push_back(outcome.failure);
    }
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
    for (int i = 0; i < files.Count(); ++i) {
        const std::string path = files.Path(i);
        if (const std::optional<FilePlan> skip = SkipUnlessMp3(path, options)) {
            if (options.listener)
                options.listener->Planned(*skip);
            continue;
        }
        // The row comes first, so that a file the probes fail on still shows which one it was.
        const int row = list.AddRow(NameToCp1251(FileNamePart(path)).cp1251);
        try {
            if (list.ShowsAudio()) {
                const EncoderFindings findings = DetectEncoderAndAudio(path, access);
                list.SetCodecAndAudio(row, findings.label, findings.audio);
            } else {
                list.SetCodec(row, DetectEncoder(path, access));
            }
        } catch (const IoError& error) {
            if (!options.goOnPastFailures || failed == nullptr)
                throw;
            if (options.beforeFailing)
                options.beforeFailing(path);
            failed->push_back({path, error.reason()});
        }
    }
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
