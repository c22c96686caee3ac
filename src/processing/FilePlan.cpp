// SPDX-License-Identifier: MIT
#include "processing/FilePlan.h"

#include "platform/AccessCheck.h"
#include "platform/FolderWalk.h"
#include "platform/HostSystem.h"
#include "platform/IoError.h"
#include "text/Paths.h"
#include "text/TextCodec.h"
#include "text/TextRoutines.h"
#include "processing/Quillmark_Processing.h"
#include "tagstore/FileEnd.h"
#include "tagstore/ID3v2Tag.h"
#include "tagstore/FileLayout.h"
#include "translit/Translit.h"

#include <algorithm>
#include <cstring>

namespace quillmark {
namespace {

constexpr auto kTagSize = static_cast<std::int64_t>(TagRecord::kSize);
constexpr std::uint8_t kNoGenre = 255;

FilePlan Failed(FilePlan plan, std::string reason)
{
    plan.action = FilePlan::Fail;
    plan.reason = std::move(reason);
    return plan;
}

// A Fail at the step that raised, which keeps its name where the run ends the job with it.
FilePlan Failed(FilePlan plan, const IoError& error)
{
    plan.failedStep = error.operation();
    return Failed(std::move(plan), error.reason());
}

// A walked path with a link in its place, found by a look before the opens or by an open.
// A removal's plan once its cut is known (plan.cut): nothing to cut leaves the file Unchanged; a
// cut that leaves a tag behind (the file ended in two) fails after it is made; a cut whose times
// cannot be given back says why. timesRefusal: the system's answer for the file's times.
template <typename TimesRefusalOf>
void DecideCut(FilePlan& plan, FileTimes times, TimesRefusalOf timesRefusal)
{
    if (plan.cut.cut.bytes == 0) {
        plan.action = FilePlan::Unchanged;
        return;
    }
    plan.action = FilePlan::Remove;
    if (plan.cut.cut.stillEndsInTag)
        plan.reason = "still ends in a tag";
    else if (times == FileTimes::Keep)
        plan.timesFailure = timesRefusal().because;
}

FilePlan LinkSkipped(FilePlan plan)
{
    plan.action = FilePlan::Skip;
    plan.reason = LinkSkipReason();
    return plan;
}

bool IsWalkedLink(const FilePlan& plan)
{
    return plan.walked != nullptr && IsLinkInWalkedPlace(plan.path, *plan.walked);
}

// The last 128 bytes of the file as the batch leaves it before this plan (what an earlier removal
// cut is gone), where the tag test (EndsInID3v1Tag) finds a tag there. Nothing for a file without
// a tag; raises for a file shorter than a tag, as the tag test does. Read without moving the
// file's access time; through opened where the file is open already, its identity taken from that
// open.
std::optional<TagRecord> TrailingTag(FilePlan& plan, const BatchState& batch, File* opened)
{
    // The identity comes with the read, from the open file; a file that a dry run cut before is
    // read again for the bytes in front of those cuts (a run's plan reads through its own open).
    // The tag test looks at the bytes before a tag too.
    constexpr auto kLook = kTagSize + static_cast<std::int64_t>(kID3v1TestBytes);
    FileTail tail;
    std::int64_t cut = 0;
    if (opened != nullptr) {
        plan.identity = opened->Identity();
        cut = plan.identity ? batch.BytesCut(*plan.identity) : 0;
        tail = ReadTail(*opened, static_cast<std::size_t>(cut + kLook));
    } else {
        tail = ReadTail(plan.path, static_cast<std::size_t>(kLook), plan.walked);
        plan.identity = tail.identity;
        cut = plan.identity ? batch.BytesCut(*plan.identity) : 0;
        if (cut > 0)
            tail = ReadTail(plan.path, static_cast<std::size_t>(cut + kLook), plan.walked);
    }
    const std::int64_t size = tail.size - cut;
    if (size < kTagSize)
        throw ShorterThanATag(plan.path, size);
    // tail.bytes ends at tail.size; the batch's view of the file ends at size, cut bytes earlier.
    const std::string_view view = std::string_view(tail.bytes).substr(0, tail.bytes.size() - static_cast<std::size_t>(cut));
    if (!EndsInID3v1Tag(view, size))
        return std::nullopt;
    return TagAt(view, view.size() - TagRecord::kSize);
}

// The removal's look at the end of the file at target as the batch leaves it before this plan
// (what an earlier removal of a dry run cut is gone), without opening it for writing nor moving
// its access time; the identity taken from that open.
PlannedCut LookForCut(FilePlan& plan, const std::string& target, const BatchState& batch)
{
    FileTail tail = ReadTail(target, kTagCutFirstRead, plan.walked);
    plan.identity = tail.identity;
    const std::int64_t cutBefore = plan.identity ? std::min(batch.BytesCut(*plan.identity), tail.size) : 0;
    std::size_t wanted = kTagCutFirstRead;
    for (;;) {
        const auto have = static_cast<std::int64_t>(tail.bytes.size());
        if (have < tail.size && have < cutBefore + static_cast<std::int64_t>(wanted))
            tail = ReadTail(target, static_cast<std::size_t>(cutBefore) + wanted, plan.walked);
        const std::string_view bytes =
            std::string_view(tail.bytes).substr(0, tail.bytes.size() - static_cast<std::size_t>(cutBefore));
        PlannedCut planned{FindTagCut(bytes, tail.size - cutBefore), bytes.size()};
        if (planned.cut.needed <= bytes.size() || static_cast<std::int64_t>(tail.bytes.size()) == tail.size)
            return planned;
        wanted = planned.cut.needed;
    }
}

// A run's removal plan through the file it opens for the cut, which is left open in opened where
// the plan is a Remove or a file's Unchanged. Nothing where the path is the dry run's looks' to plan: a folder, a file
// whose attributes the removal changes first, an open that is refused (its words are the dry
// run's), so that the run removes by the path.
std::optional<FilePlan> PlanRemovalThroughOpen(FilePlan plan, FileTimes times, std::optional<File>& opened)
{
    std::string target = plan.path;
    // A named path may be a folder, a device or a FIFO, which is never opened for writing, or a
    // Windows link, worked on at its target. A walked one is a regular file the walk listed, and
    // its open refuses a link in its place.
    if (plan.walked == nullptr) {
        const RemovalTarget removal = FindRemovalTarget(plan.path, nullptr);
        if (!removal.failure.empty())
            return Failed(std::move(plan), removal.failure);
        if (removal.kind.kind != PathKind::Regular || !IsArchiveOnly(removal.kind.attributes))
            return std::nullopt;
        target = removal.path;
    }
    try {
        opened.emplace(File::OpenExisting(target, times == FileTimes::Keep ? AccessTime::Kept : AccessTime::Moves,
                                          plan.walked));
    } catch (const LinkNotFollowed&) {
        return LinkSkipped(std::move(plan));
    } catch (const IoError&) {
        return std::nullopt;
    }
    if (!IsArchiveOnly(opened->AttributesWhenOpened())) {
        opened.reset();
        return std::nullopt;
    }
    try {
        plan.identity = opened->Identity();
        plan.cut = PlanCut(*opened);
    } catch (const IoError& error) {
        opened.reset();
        return Failed(std::move(plan), error);
    }
    // A file without a tag stays open too: its work is done, which the run tells by the open.
    DecideCut(plan, times, [&] { return TimesRefusal(*opened); });
    return plan;
}

// The run's open, made by its plan: the file opened for writing, as the write opens it, so that
// the plan's look and the change go through one handle. Where the open is refused, the reason the
// dry run gives (OpenRefusal), so that both tell the same; the open's own where that finds none.
Refusal OpenForTheWrite(FilePlan& plan, FileTimes times, std::optional<File>& opened)
{
    try {
        opened.emplace(File::OpenExisting(plan.path, times == FileTimes::Keep ? AccessTime::Kept : AccessTime::Moves,
                                          plan.walked));
        return {};
    } catch (const LinkNotFollowed&) {
        throw;
    } catch (const IoError& error) {
        const Refusal refusal = OpenRefusal(plan.path, true);
        return refusal ? refusal.because : error.reason();
    }
}

// The test the tag write makes before it writes: the file opens for writing and is long enough.
// Gives the file's tag as the batch leaves it (an earlier plan's record for a file tagged earlier),
// or sets the plan to Fail and gives nothing. opened: a run's plan, which opens the file for the
// write and leaves it open there; nullptr: a dry run's, which asks without opening for writing.
std::optional<std::optional<TagRecord>> TagBeforeWrite(FilePlan& plan, const BatchState& batch, FileTimes times,
                                                       std::optional<File>* opened)
{
    const bool renamedAway = batch.RenamedAway(plan.path);
    // A run's open refuses a walked link itself; a look first only where no open follows.
    if ((opened == nullptr || renamedAway) && IsWalkedLink(plan)) {
        plan = LinkSkipped(std::move(plan));
        return std::nullopt;
    }
    // The same file under another name, done already: nothing is there to do now.
    if (renamedAway) {
        plan.action = FilePlan::Skip;
        plan.reason = kRenamedEarlierReason;
        return std::nullopt;
    }
    try {
        const Refusal refusal =
            opened == nullptr ? OpenRefusal(plan.path, true) : OpenForTheWrite(plan, times, *opened);
        if (refusal) {
            plan = Failed(std::move(plan), refusal.because);
            return std::nullopt;
        }
        std::optional<TagRecord> tag =
            TrailingTag(plan, batch, opened != nullptr ? &**opened : nullptr);
        if (const TagRecord* earlier = plan.identity ? batch.WrittenRecord(*plan.identity) : nullptr)
            tag = *earlier;
        return tag;
    } catch (const LinkNotFollowed&) {
        plan = LinkSkipped(std::move(plan));
    } catch (const IoError& error) {
        plan = Failed(std::move(plan), error);
    }
    if (opened != nullptr)
        opened->reset();
    return std::nullopt;
}

bool Wanted(const NameRules& names, NameField field)
{
    return (names.given & static_cast<unsigned>(field)) == 0;
}

// The fields of the file's path in a tagging job's record: the track only for ID3v1.1, which holds one.
void FillFromName(TagRecord& record, const NameFields& fields, const NameRules& names, bool v11)
{
    const auto text = [&](NameField field, const std::optional<std::string>& value, std::size_t offset,
                          std::size_t width) {
        if (value && Wanted(names, field))
            record.SetText(offset, width, *value);
    };
    text(NameField::Title, fields.title, TagRecord::kTitle, TagRecord::kTextWidth);
    text(NameField::Artist, fields.artist, TagRecord::kArtist, TagRecord::kTextWidth);
    text(NameField::Album, fields.album, TagRecord::kAlbum, TagRecord::kTextWidth);
    text(NameField::Year, fields.year, TagRecord::kYear, TagRecord::kYearWidth);
    text(NameField::Comment, fields.comment, TagRecord::kComment, TagRecord::CommentWidth(v11));
    if (fields.genre && Wanted(names, NameField::Genre))
        record.bytes[TagRecord::kGenre] = static_cast<std::uint8_t>(*fields.genre);
    if (fields.track && Wanted(names, NameField::Track) && v11)
        record.bytes[TagRecord::kTrack] = static_cast<std::uint8_t>(*fields.track);
}

// The fields of the file's ID3v2 tag, read through the run's open file or, for a dry run, a
// reading open of its own. Nothing where the plan became a Skip (no ID3v2 tag) or a Fail (a text
// Windows-1251 cannot hold, a read that failed).
std::optional<FieldsFromV2> FieldsOfFileV2(FilePlan& plan, FromV2Options options, std::size_t commentWidth,
                                           std::optional<File>* opened)
{
    options.commentWidth = static_cast<int>(commentWidth);
    std::optional<ID3v2Tag> tag;
    try {
        if (opened != nullptr && opened->has_value()) {
            tag = ReadID3v2Tag(**opened);
        } else {
            File file = File::OpenForReading(plan.path, plan.walked);
            tag = ReadID3v2Tag(file);
        }
    } catch (const LinkNotFollowed&) {
        plan = LinkSkipped(std::move(plan));
        return std::nullopt;
    } catch (const IoError& error) {
        plan = Failed(std::move(plan), error);
        return std::nullopt;
    }
    if (!tag) {
        plan.action = FilePlan::Skip;
        plan.reason = kNoID3v2Reason;
        if (opened != nullptr)
            opened->reset();
        return std::nullopt;
    }
    FieldsFromV2 fields = FieldsFromID3v2(*tag, options);
    if (!fields.failure.empty()) {
        plan = Failed(std::move(plan), fields.failure);
        return std::nullopt;
    }
    return fields;
}

// The plan names only the fields the ID3v2 tag gave: those the command line gave are its own.
void KeepOnlyWanted(FieldsFromV2& fields, const NameRules& names)
{
    if (!Wanted(names, NameField::Title)) fields.title.reset();
    if (!Wanted(names, NameField::Artist)) fields.artist.reset();
    if (!Wanted(names, NameField::Album)) fields.album.reset();
    if (!Wanted(names, NameField::Year)) fields.year.reset();
    if (!Wanted(names, NameField::Comment)) fields.comment.reset();
    if (!Wanted(names, NameField::Genre)) fields.genre.reset();
    if (!Wanted(names, NameField::Track)) fields.track.reset();
}

// A tagging job's record from the ID3v2 tag's fields: a field the tag lacks is empty, its genre
// 255 (none), but those the command line gave. The track only for ID3v1.1, which holds one.
void FillFromV2(TagRecord& record, FieldsFromV2& fields, const NameRules& names, bool v11)
{
    KeepOnlyWanted(fields, names);
    const auto text = [&](NameField field, const std::optional<TextFromV2>& value, std::size_t offset,
                          std::size_t width) {
        if (Wanted(names, field))
            record.SetText(offset, width, value ? value->cp1251 : std::string());
    };
    text(NameField::Title, fields.title, TagRecord::kTitle, TagRecord::kTextWidth);
    text(NameField::Artist, fields.artist, TagRecord::kArtist, TagRecord::kTextWidth);
    text(NameField::Album, fields.album, TagRecord::kAlbum, TagRecord::kTextWidth);
    text(NameField::Year, fields.year, TagRecord::kYear, TagRecord::kYearWidth);
    text(NameField::Comment, fields.comment, TagRecord::kComment, TagRecord::CommentWidth(v11));
    if (Wanted(names, NameField::Genre))
        record.bytes[TagRecord::kGenre] = static_cast<std::uint8_t>(fields.genre ? fields.genre->value : 255);
    if (Wanted(names, NameField::Track) && fields.track) {
        if (v11)
            record.bytes[TagRecord::kTrack] = static_cast<std::uint8_t>(fields.track->value);
        else
        {
            fields.trackDroppedNote = fields.notes.size();
            fields.notes.push_back("track " + std::to_string(fields.track->value) + " (" + fields.track->from +
                                   ") dropped: an ID3v1 tag has no track number");
            fields.track.reset();
        }
    }
}

// The edit with the ID3v2 tag's fields added, but those the command line gave (KeepOnlyWanted); a track makes
// ID3v1.1 of the tag, as --track does, unless the edit asks for ID3v1.
TagEdit EditWithV2(const TagEdit& edit, FieldsFromV2& fields, const NameRules& names)
{
    KeepOnlyWanted(fields, names);
    TagEdit result = edit;
    const auto text = [](const std::optional<TextFromV2>& value, std::optional<std::string>& to) {
        if (value)
            to = value->cp1251;
    };
    text(fields.title, result.title);
    text(fields.artist, result.artist);
    text(fields.album, result.album);
    text(fields.year, result.year);
    text(fields.comment, result.comment);
    if (fields.genre)
        result.genre = fields.genre->value;
    if (fields.track) {
        if (edit.form == TagEdit::Form::V1) {
            fields.notes.push_back("track " + std::to_string(fields.track->value) + " (" + fields.track->from +
                                   ") dropped: an ID3v1 tag has no track number");
            fields.track.reset();
        } else
            result.track = fields.track->value;
    }
    return result;
}

// The edit with the fields of the file's path added, each as its option would give it: a track
// makes ID3v1.1 of an ID3v1 tag, as --track does.
TagEdit EditWithName(TagEdit edit, const NameFields& fields, const NameRules& names)
{
    const auto take = [&](NameField field, const auto& value, auto& into) {
        if (value && Wanted(names, field))
            into = value;
    };
    take(NameField::Title, fields.title, edit.title);
    take(NameField::Artist, fields.artist, edit.artist);
    take(NameField::Album, fields.album, edit.album);
    take(NameField::Year, fields.year, edit.year);
    take(NameField::Comment, fields.comment, edit.comment);
    take(NameField::Genre, fields.genre, edit.genre);
    take(NameField::Track, fields.track, edit.track);
    return edit;
}

// The rename after the write: to the name the rename pattern makes of the new tag (or the file's
// own), transliterated where asked, made fit for the system; to what, or why the file keeps its name.
void PlanRename(FilePlan& plan, const BatchState& batch, bool translit, const NameRules& names)
{
    const std::string hostName = FileNamePart(plan.path);
    std::string newName = hostName;
    std::string note;
    const auto addNote = [&note](const std::string& text) { note += (note.empty() ? "" : "; ") + text; };
    if (names.rename) {
        const NamePattern::Writing written = names.rename->Write(plan.record, plan.v11);
        if (!written.failure.empty()) {
            plan.renameFailure = written.failure;
            return;
        }
        if (written.name.front() == '.' && hostName.front() != '.') {
            plan.renameFailure = "the new name would be hidden";
            return;
        }
        newName = NameFromCp1251(written.name, NameToCp1251(hostName).raw) + ExtensionOf(hostName);
    }
    if (translit) {
        const TransliteratedName name = TransliterateFileName(newName, names.scheme);
        if (!name.keptBecause.empty()) {
            plan.renameFailure = name.keptBecause;
            return;
        }
        newName = name.name;
        if (name.language)
            addNote(std::string(SchemeName(names.scheme)) + ", as " + LanguageName(*name.language));
    }
    const FittedName fitted = FitFileName(newName);
    if (!fitted.replaced.empty())
        addNote(fitted.replaced);
    newName = fitted.name;
    if (newName == hostName)
        return;
    const std::string newPath = JoinPath(DirectoryPart(plan.path), newName);
    // In the order the system meets them; a name too long for the folder names no file there.
    if (batch.NameTaken(newPath))
        plan.renameFailure = "an earlier file of this run takes that name";
    else if (FileExists(newPath) && !batch.RenamedAway(newPath))
        plan.renameFailure = "a file of that name exists";
    else if (const Refusal refusal = RenameRefusal(plan.path, newName))
        plan.renameFailure = refusal.because;
    else {
        plan.renameTo = newPath;
        plan.renameNote = note;
    }
}

// The write the plan decided on. An overwrite takes no new space; an append needs room after the
// file's last byte, and where the disk has none the append fails with the system's reason, so
// the plan fails with it.
// A dry run's earlier appends to the same disk count as made.
// opened: the file as the run's plan opened it, asked through its handle; the disk's free space
// from the batch's last answer for it where that may be used again (FreeSpaceMemo.h). A disk that
// another program fills after that answer fails the write, which tells it.
void AppendOrFail(FilePlan& plan, const BatchState& batch, const File* opened)
{
    plan.action = FilePlan::Write;
    if (plan.overwrite)
        return;
    const std::uint64_t taken = plan.identity ? batch.SpaceTaken(plan.identity->device) : 0;
    SpaceAnswer space = opened == nullptr ? SpaceRefusal(plan.path, kTagSize, taken)
                        : plan.identity   ? SpaceRefusal(*opened, kTagSize, batch.FreeSpace(), plan.identity->device)
                                          : SpaceRefusal(*opened, kTagSize, taken);
    plan.newBlockBytes = space.newBytes;
    if (space.refusal) {
        plan = Failed(std::move(plan), std::move(space.refusal.because));
        plan.failsInWrite = true;
    }
}

// What follows a write: the times given back, where asked (a failure there ends the file's work,
// so that no rename follows), then the rename.
void FollowWrite(FilePlan& plan, bool translit, const JobOptions& options, const BatchState& batch,
                 const File* opened)
{
    if (options.times == FileTimes::Keep)
        plan.timesFailure = (opened != nullptr ? TimesRefusal(*opened) : TimesRefusal(plan.path)).because;
    if ((translit || options.names.rename) && plan.timesFailure.empty())
        PlanRename(plan, batch, translit, options.names);
}

} // namespace

bool FilePlan::WouldFail() const
{
    return ForeseenOutcome(*this).kind == FileOutcome::Failed;
}

FileOutcome ForeseenOutcome(const FilePlan& plan)
{
    const auto failed = [&plan](const std::string& reason, PartDone partDone) {
        return FileOutcome{FileOutcome::Failed, {plan.path, reason, partDone}};
    };
    switch (plan.action) {
    case FilePlan::Skip:
        return {FileOutcome::Skipped, {}};
    case FilePlan::Fail: {
        FileOutcome outcome = failed(plan.reason, PartDone::Nothing);
        outcome.failure.formThatFits = plan.formThatFits;
        return outcome;
    }
    case FilePlan::Unchanged:
        return {FileOutcome::Done, {}};
    case FilePlan::Remove:
        // Still ending in a tag, the file has not lost it as far as anyone can see.
        if (!plan.reason.empty())
            return failed(plan.reason, PartDone::Nothing);
        if (!plan.timesFailure.empty())
            return failed(plan.timesFailure, PartDone::RemovedTimesNotKept);
        return {FileOutcome::Done, {}};
    case FilePlan::Write:
        if (!plan.timesFailure.empty())
            return failed(plan.timesFailure, PartDone::TaggedTimesNotKept);
        if (!plan.renameFailure.empty())
            return failed(plan.renameFailure, PartDone::TaggedNotRenamed);
        return {FileOutcome::Done, {}};
    }
    return failed(plan.reason, PartDone::Nothing);
}

FileOutcome OutcomeOf(const std::string& path, const ChangeResult& result, RunChange change,
                      const std::string& foreseenTimesFailure, const std::string& blocksCut)
{
    switch (result.kind) {
    case ChangeResult::Done:
        break;
    case ChangeResult::NothingToDo:
        return {FileOutcome::Done, {}};
    case ChangeResult::LinkLeftAlone:
        return {FileOutcome::Skipped, {}};
    case ChangeResult::Failed:
        return {FileOutcome::Failed, {path, result.failure,
                                      change == RunChange::RenameAfterTag ? PartDone::TaggedNotRenamed : PartDone::Nothing}};
    }
    if (result.timesFailure.empty())
        return {FileOutcome::Done, {}};
    const std::string& reason = foreseenTimesFailure.empty() ? result.timesFailure : foreseenTimesFailure;
    if (change == RunChange::TagCut)
        return {FileOutcome::Failed, {path, reason, PartDone::RemovedTimesNotKept, blocksCut}};
    return {FileOutcome::Failed, {path, reason, PartDone::TaggedTimesNotKept}};
}

void JobCounts::Add(const FileOutcome& outcome)
{
    if (outcome.Counted())
        ++processed;
    if (outcome.kind == FileOutcome::Failed)
        ++failed;
}

bool HasMp3Extension(const std::string& path, bool anyCase)
{
    const std::string extension = ExtensionOf(path);
    if (!anyCase)
        return extension == ".mp3";
    return EqualsIgnoringAsciiCase(extension, ".mp3");
}

EditedTag ApplyEdit(const std::optional<TagRecord>& existing, const TagEdit& edit, const std::string& name)
{
    EditedTag result;
    if (existing) {
        result.record = *existing;
    } else {
        result.record = TagRecord::Empty();
        result.record.bytes[TagRecord::kGenre] = kNoGenre;
    }
    TagRecord& record = result.record;
    // The fields the edit does not name keep the bytes they have, those behind a text's zero too.
    const bool wasV11 = existing && existing->IsV11();
    switch (edit.form) {
    case TagEdit::Form::V1: result.v11 = false; break;
    case TagEdit::Form::V11: result.v11 = true; break;
    case TagEdit::Form::Keep: result.v11 = wasV11 || (edit.track && *edit.track != 0); break;
    }
    // ID3v1 asked for: the track goes, the comment keeps its 28 bytes. ID3v1.1 asked for: the
    // comment's last two bytes become the marker and the track, set below where one is given.
    if (result.v11 != wasV11)
        record.SetForm(result.v11);
    if (edit.title)
        record.SetText(TagRecord::kTitle, TagRecord::kTextWidth, *edit.title);
    if (edit.artist)
        record.SetText(TagRecord::kArtist, TagRecord::kTextWidth, *edit.artist);
    if (edit.album)
        record.SetText(TagRecord::kAlbum, TagRecord::kTextWidth, *edit.album);
    if (edit.year)
        record.SetText(TagRecord::kYear, TagRecord::kYearWidth, *edit.year);
    if (edit.comment) {
        const std::size_t width = TagRecord::CommentWidth(result.v11);
        if (edit.comment->size() > width) {
            result.refusal = "the comment has " + std::to_string(edit.comment->size()) +
                             " characters, but the file's ID3v1.1 tag holds 28";
            result.formThatFits = FormThatFits::ID3v1;
            return result;
        }
        record.SetText(TagRecord::kComment, width, *edit.comment);
    }
    if (edit.genre)
        record.bytes[TagRecord::kGenre] = static_cast<std::uint8_t>(*edit.genre & 0xFF);
    if (edit.titleFromName) {
        record.SetText(TagRecord::kTitle, TagRecord::kTextWidth, TitleFromFileName(name));
        if (result.v11)
            record.bytes[TagRecord::kTrack] = static_cast<std::uint8_t>(TrackFromFileName(name) & 0xFF);
    }
    if (edit.track && result.v11)
        record.bytes[TagRecord::kTrack] = static_cast<std::uint8_t>(*edit.track & 0xFF);
    return result;
}

const TagRecord* BatchState::WrittenRecord(const FileIdentity& identity) const
{
    const auto found = written_.find(KeyOf(identity));
    return found == written_.end() ? nullptr : &records_[found->second];
}

void BatchState::Appended(const FilePlan& plan)
{
    if (plan.identity && plan.newBlockBytes > 0)
        spaceTaken_[plan.identity->device] += plan.newBlockBytes;
}

std::uint64_t BatchState::SpaceTaken(std::uint64_t device) const
{
    const auto found = spaceTaken_.find(device);
    return found == spaceTaken_.end() ? 0 : found->second;
}

std::int64_t BatchState::BytesCut(const FileIdentity& identity) const
{
    const auto found = cut_.find(KeyOf(identity));
    return found == cut_.end() ? 0 : static_cast<std::int64_t>(found->second);
}

BatchState::EntryKey BatchState::EntryKeyOf(const EntryInFolder& entry, const std::string& path)
{
    if (!entry.known)
        return {0, 0, NameKey(path)};
    return {entry.device, entry.folder, NameKey(entry.name)};
}

BatchState::EntryKey BatchState::OwnEntryKey(const std::string& path)
{
    return EntryKeyOf(EntriesOnTheWay(path).front(), path);
}

bool BatchState::RenamedAway(const std::string& path) const
{
    if (renamedAway_.empty())
        return false;
    // In a run the entry renamed away is gone, and a link to it dangles; in a dry run both are
    // still there, and the link leads on to the entry the run will have renamed away.
    for (const EntryInFolder& entry : EntriesOnTheWay(path)) {
        if (renamedAway_.count(EntryKeyOf(entry, path)) != 0)
            return true;
    }
    return false;
}

bool BatchState::NameTaken(const std::string& path) const
{
    return !taken_.empty() && taken_.count(OwnEntryKey(path)) != 0;
}

void BatchState::Written(const FilePlan& plan, const std::string& renamedTo)
{
    if (plan.identity) {
        if (records_.empty() || records_.back().bytes != plan.record.bytes)
            records_.push_back(plan.record);
        written_[KeyOf(*plan.identity)] = static_cast<std::uint32_t>(records_.size() - 1);
    }
    Renamed(plan.path, renamedTo);
}

void BatchState::Renamed(const std::string& path, const std::string& renamedTo)
{
    if (renamedTo.empty())
        return;
    // The rename moves the path's own entry: a link is renamed, not its target.
    renamedAway_.insert(OwnEntryKey(path));
    taken_.insert(OwnEntryKey(renamedTo));
    renamedAway_.erase(OwnEntryKey(renamedTo));
}

void BatchState::Cut(const FilePlan& plan)
{
    if (plan.identity)
        cut_[KeyOf(*plan.identity)] += static_cast<std::uint32_t>(plan.cut.cut.bytes);
}

// Windows names that differ only in case are spellings of one name, Cyrillic and other letters
// as much as ASCII ones ("E Ї.mp3" and "E ї.mp3"), and "/" is "\\" there: the key is the name as the
// system compares it.
std::string BatchState::NameKey(const std::string& path)
{
    return NameAsSystemCompares(path);
}

std::string LinkSkipReason()
{
    return SkipReasonText(SkipReason::SymbolicLink);
}

std::string CutBlocksText(const TagCut& cut)
{
    std::string text;
    for (const TagCut::Block& block : cut.blocks) {
        EndBlock named;
        named.kind = block.kind;
        text += " and the " + named.Type() + " " + named.Noun() + " of " + std::to_string(block.size) + " bytes";
    }
    return text.empty() ? text : text + " before it";
}

std::optional<FilePlan> SkipUnlessMp3(const std::string& path, const JobOptions& options)
{
    if (HasMp3Extension(path, options.anyCaseExtension))
        return std::nullopt;
    FilePlan plan;
    plan.path = path;
    plan.action = FilePlan::Skip;
    plan.reason = kNotMp3Reason;
    return plan;
}

FilePlan PlanTagWrite(const std::string& path, const TagSettings& settings, TagRecord& base, bool v11,
                      const JobOptions& options, const BatchState& batch, const WalkRoot* walked,
                      std::optional<File>* opened)
{
    if (std::optional<FilePlan> skip = SkipUnlessMp3(path, options))
        return *skip;
    FilePlan plan;
    plan.path = path;
    plan.walked = walked;
    // The job's one record keeps what the file before left in it, as the window's job does.
    if (settings.appendFileName) {
        const std::string name = NameToCp1251(FileNamePart(path)).cp1251;
        base.SetText(TagRecord::kTitle, TagRecord::kTextWidth, TitleFromFileName(name));
        if (v11)
            base.bytes[TagRecord::kTrack] = static_cast<std::uint8_t>(TrackFromFileName(name) & 0xFF);
    }
    plan.record = base;
    plan.v11 = v11;
    const std::optional<AccessTimeKept> kept =
        options.times == FileTimes::Keep ? std::optional<AccessTimeKept>(std::in_place, path) : std::nullopt;
    const auto tag = TagBeforeWrite(plan, batch, options.times, opened);
    if (!tag)
        return plan;
    // A name that does not fit fails the file before its write.
    if (options.names.fromName) {
        const NamePattern::Reading reading = options.names.fromName->Read(path);
        if (!reading.failure.empty())
            return Failed(std::move(plan), reading.failure);
        FillFromName(plan.record, reading.fields, options.names, v11);
    }
    if (options.names.fromV2) {
        std::optional<FieldsFromV2> fields =
            FieldsOfFileV2(plan, *options.names.fromV2, TagRecord::CommentWidth(v11), opened);
        if (!fields)
            return plan;
        FillFromV2(plan.record, *fields, options.names, v11);
        plan.fromV2 = std::move(*fields);
    }
    plan.overwrite = tag->has_value();
    if (plan.overwrite)
        plan.replaced = **tag;
    const File* file = opened != nullptr && opened->has_value() ? &**opened : nullptr;
    AppendOrFail(plan, batch, file);
    if (plan.action == FilePlan::Write)
        FollowWrite(plan, settings.translitFileName, options, batch, file);
    return plan;
}

namespace {

// A recode's plan, after the open: the tag's texts in the encoding the decision found, over the
// tag. The ID3v2 tag is read through the run's open, or by the path in a dry run.
FilePlan RecodePlan(FilePlan plan, const std::optional<TagRecord>& tag, const RecodeOptions& recode,
                    const JobOptions& options, const BatchState& batch, std::optional<File>* opened)
{
    if (!tag) {
        if (opened != nullptr)
            opened->reset();
        plan.action = FilePlan::Skip;
        plan.reason = "has no ID3v1 tag";
        return plan;
    }
    std::optional<ID3v2Tag> id3v2;
    try {
        if (opened != nullptr && opened->has_value())
            id3v2 = ReadID3v2Tag(**opened);
        else
            id3v2 = ReadFileLayout(plan.path).id3v2;
    } catch (const IoError& error) {
        if (opened != nullptr)
            opened->reset();
        return Failed(std::move(plan), error);
    }
    RecodeDecision decision = DecideRecode(*tag, id3v2 ? &*id3v2 : nullptr, recode);
    if (decision.kind != RecodeDecision::Rewrite) {
        if (opened != nullptr)
            opened->reset();
        plan.action = FilePlan::Skip;
        plan.reason = decision.why;
        return plan;
    }
    plan.record = RecodedRecord(*tag, decision);
    plan.v11 = tag->IsV11();
    plan.overwrite = true;
    plan.replaced = *tag;
    plan.recoded = std::move(decision);
    plan.action = FilePlan::Write;
    FollowWrite(plan, false, options, batch, opened != nullptr && opened->has_value() ? &**opened : nullptr);
    return plan;
}

} // namespace

FilePlan PlanTagEdit(const std::string& path, const TagEdit& edit, const JobOptions& options, const BatchState& batch,
                     const WalkRoot* walked, std::optional<File>* opened)
{
    if (std::optional<FilePlan> skip = SkipUnlessMp3(path, options))
        return *skip;
    FilePlan plan;
    plan.path = path;
    plan.walked = walked;
    const std::optional<AccessTimeKept> kept =
        options.times == FileTimes::Keep ? std::optional<AccessTimeKept>(std::in_place, path) : std::nullopt;
    const auto tag = TagBeforeWrite(plan, batch, options.times, opened);
    if (!tag)
        return plan;
    if (edit.recode)
        return RecodePlan(std::move(plan), *tag, *edit.recode, options, batch, opened);
    // The edit with what the file's name and its ID3v2 tag add to it; the edit as given (no copy a
    // file) where neither adds anything.
    std::optional<TagEdit> added;
    if (options.names.fromName) {
        const NamePattern::Reading reading = options.names.fromName->Read(path);
        if (!reading.failure.empty())
            return Failed(std::move(plan), reading.failure);
        added = EditWithName(edit, reading.fields, options.names);
    }
    // The title and track from the name only where the edit takes them from there.
    const std::string name = edit.titleFromName ? NameToCp1251(FileNamePart(path)).cp1251 : std::string();
    if (options.names.fromV2) {
        const TagEdit& named = added ? *added : edit;
        // The comment is as wide as the form the edit comes to; only the edit tells that form.
        std::optional<FieldsFromV2> fields =
            FieldsOfFileV2(plan, *options.names.fromV2, TagRecord::kCommentWidthV1, opened);
        if (!fields)
            return plan;
        TagEdit withV2 = EditWithV2(named, *fields, options.names);
        const auto& comment = fields->comment;
        if (comment && (comment->shortened ? comment->whole : comment->cp1251).size() > TagRecord::kCommentWidthV11 &&
            ApplyEdit(*tag, withV2, name).v11) {
            fields = FieldsOfFileV2(plan, *options.names.fromV2, TagRecord::kCommentWidthV11, opened);
            if (!fields)
                return plan;
            withV2 = EditWithV2(named, *fields, options.names);
        }
        added = std::move(withV2);
        plan.fromV2 = std::move(*fields);
    }
    const TagEdit& fileEdit = added ? *added : edit;
    const EditedTag edited = ApplyEdit(*tag, fileEdit, name);
    if (!edited.refusal.empty()) {
        FilePlan failed = Failed(std::move(plan), edited.refusal);
        failed.formThatFits = edited.formThatFits;
        return failed;
    }
    plan.record = edited.record;
    plan.v11 = edited.v11;
    plan.overwrite = tag->has_value();
    if (plan.overwrite)
        plan.replaced = **tag;
    const File* file = opened != nullptr && opened->has_value() ? &**opened : nullptr;
    AppendOrFail(plan, batch, file);
    if (plan.action == FilePlan::Write)
        FollowWrite(plan, edit.translitFileName, options, batch, file);
    return plan;
}

FilePlan PlanTagRemoval(const std::string& path, FileTimes times, const BatchState& batch, const WalkRoot* walked,
                        std::optional<File>* opened)
{
    FilePlan plan;
    plan.path = path;
    plan.walked = walked;
    const std::optional<AccessTimeKept> kept =
        times == FileTimes::Keep ? std::optional<AccessTimeKept>(std::in_place, path) : std::nullopt;
    if (opened != nullptr) {
        if (std::optional<FilePlan> planned = PlanRemovalThroughOpen(plan, times, *opened))
            return *planned;
    }
    // A run's open refuses a walked link itself; a look first where none was made.
    if (IsWalkedLink(plan))
        return LinkSkipped(std::move(plan));
    // RemoveTag works beside a link's target, where the user named the link; as it finds it.
    const RemovalTarget removal = FindRemovalTarget(path, walked);
    if (!removal.failure.empty())
        return Failed(std::move(plan), removal.failure);
    if (removal.kind.kind == PathKind::Directory) {
        plan.action = FilePlan::Unchanged;
        plan.folder = true;
        return plan;
    }
    const std::string& target = removal.path;
    plan.clearsReadOnly = IsReadOnly(removal.kind.attributes);
    if (!IsArchiveOnly(removal.kind.attributes))
        plan.attributesBefore = static_cast<std::uint32_t>(removal.kind.attributes);
    // What the removal's open will meet, told by the look that found the target.
    if (const Refusal refusal = OpenRefusal(target, removal.kind, true, true))
        return Failed(std::move(plan), refusal.because);
    try {
        plan.cut = LookForCut(plan, target, batch);
        DecideCut(plan, times, [&] { return TimesRefusal(target); });
    } catch (const LinkNotFollowed&) {
        return LinkSkipped(std::move(plan));
    } catch (const IoError& error) {
        return Failed(std::move(plan), error);
    }
    return plan;
}

} // namespace quillmark
