// SPDX-License-Identifier: MIT
#include "tagstore/ID3v1Tag.h"

#include "platform/AccessCheck.h"

#include "tagstore/FileEnd.h"
#include "tagstore/TagCut.h"

#include "platform/CopyInProgress.h"
#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/IoError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace quillmark {

// The position before its start would say too little of what is wrong with the file.
IoError ShorterThanATag(const std::string& path, std::int64_t size)
{
    return IoError("read the tag of", path, EINVAL, "shorter than a tag (" + std::to_string(size) + " bytes)");
}

namespace {

constexpr auto kTagSize = static_cast<std::int64_t>(TagRecord::kSize);
constexpr std::string_view kIdentifier = "TAG";

ChangeResult Failed(std::string reason)
{
    return {ChangeResult::Failed, std::move(reason)};
}

// Made, with why its times were not given back where they were not.
ChangeResult Made(std::string timesFailure)
{
    return {ChangeResult::Done, {}, {}, std::move(timesFailure)};
}

// The times the file had before it was opened, where they are to be given back.
FileTimestamps TimesToKeep(const File& file, FileTimes times)
{
    return times == FileTimes::Keep ? file.TimesWhenOpened() : FileTimestamps{};
}

// Where the times are kept, the file's reads leave its access time too: a file found without a
// tag, or one whose change failed, is not changed at all.
AccessTime AccessFor(FileTimes times)
{
    return times == FileTimes::Keep ? AccessTime::Kept : AccessTime::Moves;
}

// One file's change and the giving back of its times, from the first byte written until the times
// are back, where they are kept: an ending signal (Ctrl-C, kill) waits and then ends the program,
// so that it never leaves the file changed with the change's times. Without Keep nothing waits.
class TimesKeptThroughSignals {
public:
    explicit TimesKeptThroughSignals(FileTimes times)
    {
        if (times == FileTimes::Keep)
            held_.emplace();
    }

private:
    std::optional<EndingSignalsHeld> held_;
};

// Gives the file back its times, where they are to be kept: the reason where the system refuses.
std::string KeepTimes(File& file, FileTimes times, const FileTimestamps& before)
{
    if (times != FileTimes::Keep)
        return {};
    try {
        file.SetTimes(before);
        return {};
    } catch (const IoError& error) {
        return error.reason();
    }
}

// The cut of an open file to newSize, its times given back where they are kept, and its flush:
// left to flush where it is given (system set to the file system the file waits for), else made
// here. Closes the file. Answers why the times were not given back; raises where the cut fails.
std::string CutAndFlush(File& file, std::int64_t newSize, FileTimes times, const FileTimestamps& before,
                        FileSystemFlush* flush, std::optional<std::size_t>& system)
{
    std::string timesFailure;
    {
        const TimesKeptThroughSignals held(times);
        try {
            file.Truncate(newSize);
        } catch (const IoError&) {
            (void)KeepTimes(file, times, before);  // the failure told is the cut's
            throw;
        }
        timesFailure = KeepTimes(file, times, before);
    }
    if (flush != nullptr)
        system = flush->Add(file);
    else if (times == FileTimes::Keep)
        file.Flush();  // the times given back too
    else
        file.FlushData();
    file.Close();
    return timesFailure;
}

// The cut its plan decided on, checked under the open file as PlannedCut says.
ChangeResult RemovePlanned(File& file, const PlannedCut& planned, FileTimes times, FileSystemFlush* flush,
                           std::optional<std::size_t>& system)
{
    try {
        const FileTimestamps before = TimesToKeep(file, times);
        const std::int64_t size = file.SizeWhenOpened();
        const auto read = static_cast<std::int64_t>(planned.read);
        // Others may write the file while it is open, also since its plan read it: the bytes the
        // plan read and one more, read again, tell whether it has grown or shrunk, or lost its tag.
        std::string bytes(planned.read + 1, '\0');
        bytes.resize(file.ReadAtMost(size - read, bytes.data(), bytes.size()));
        if (static_cast<std::int64_t>(bytes.size()) != read)
            return Failed("the file changed size after its tag was read; not cut");
        const TagCut cut = FindTagCut(bytes, size);
        if (cut.bytes == 0 && cut.needed == 0)
            return Failed("the file no longer ends in a tag; not cut");
        // A block before the tag that grew, shrank or went would lose or keep what the plan did not say.
        if (!(cut == planned.cut))
            return Failed("the blocks before its tag changed after they were read; not cut");
        const std::string timesFailure = CutAndFlush(file, size - cut.bytes, times, before, flush, system);
        if (cut.stillEndsInTag)
            return Failed("still ends in a tag");
        return Made(timesFailure);
    } catch (const IoError& error) {
        return Failed(error.reason());
    }
}

// RemoveTag's work. Where flush is given, the cut file's flush is left to it, and system is set
// to the file system that the file waits for; the answer is then Done only once it is flushed.
ChangeResult RemoveOne(const std::string& linkOrPath, FileTimes times, FileSystemFlush* flush,
                       std::optional<std::size_t>& system, const WalkRoot* walked)
{
    // A walked path is the tree's own file or nothing: a link there now leads out of the tree.
    if (walked != nullptr && IsLinkInWalkedPlace(linkOrPath, *walked))
        return {ChangeResult::LinkLeftAlone};
    const RemovalTarget target = FindRemovalTarget(linkOrPath, walked);
    if (!target.failure.empty())
        return Failed(target.failure);
    const std::string& path = target.path;
    // Clearing read-only is no step of its own: where the system refuses it, the open for writing
    // after it is refused as well and tells the reason, or the file opens all the same and loses
    // its tag; a folder, never opened, is left as it is either way, as its plan says (Unchanged).
    try {
        SetArchiveOnly(path, target.kind.attributes, walked);
    } catch (const IoError&) {
    }
    if (target.kind.kind == PathKind::Directory)
        return {ChangeResult::NothingToDo};
    try {
        File file = File::OpenExisting(path, AccessFor(times), walked);
        const PlannedCut planned = PlanCut(file);
        if (planned.cut.bytes == 0)
            return {ChangeResult::NothingToDo};
        return RemovePlanned(file, planned, times, flush, system);
    } catch (const LinkNotFollowed&) {
        return {ChangeResult::LinkLeftAlone};
    } catch (const IoError& error) {
        return Failed(error.reason());
    }
}

// HasTag's test on the file opened: a file shorter than a tag raises ShorterThanATag.
bool HasTagOpened(File& file, const std::string& path)
{
    const std::int64_t size = file.SizeWhenOpened();
    if (size < kTagSize)
        throw ShorterThanATag(path, size);
    return EndsInID3v1Tag(ReadTail(file, kID3v1TestBytes).bytes, size);
}

// Writes the record after the last byte, size. A full disk can take part of the record; that part
// is cut off again, or it would stay behind in the audio.
void AppendRecord(File& file, std::int64_t size, const TagRecord& record)
{
    try {
        file.WriteAt(size, record.bytes.data(), record.bytes.size());
    } catch (const IoError&) {
        try {
            file.Truncate(size);
        } catch (const IoError&) {
        }
        throw;
    }
}

// A step before the write that failed (the open, the tag test): the reason and the step.
ChangeResult FailedBefore(const IoError& error)
{
    ChangeResult failed = Failed(error.reason());
    failed.failedStep = error.operation();
    return failed;
}

// Writes the record at position, over a tag there or (overwrite false) after the last byte, then
// gives the file back its times where they are kept, and closes it. A write that failed gives them
// back too, as it may have changed the file (the part of an append that was cut off again moved
// the modification time all the same); its own failure is the one answered.
ChangeResult WriteRecord(File& file, std::int64_t position, bool overwrite, const TagRecord& record,
                         FileTimes times)
{
    const FileTimestamps before = TimesToKeep(file, times);
    std::string timesFailure;
    {
        const TimesKeptThroughSignals held(times);
        try {
            if (overwrite)
                file.WriteAt(position, record.bytes.data(), record.bytes.size());
            else
                AppendRecord(file, position, record);
        } catch (const IoError& error) {
            (void)KeepTimes(file, times, before);
            return Failed(error.reason());
        }
        timesFailure = KeepTimes(file, times, before);
    }
    try {
        file.Close();
    } catch (const IoError& error) {
        return Failed(error.reason());
    }
    return Made(std::move(timesFailure));
}

} // namespace

TagRecord TagRecord::Empty()
{
    TagRecord record;
    std::memcpy(record.bytes.data(), kIdentifier.data(), kIdentifier.size());
    return record;
}

bool TagRecord::IsV11() const
{
    return bytes[kV11Marker] == 0 && bytes[kTrack] != 0;
}

void TagRecord::SetForm(bool v11, std::uint8_t track)
{
    if (v11) {
        bytes[kV11Marker] = 0;
        bytes[kTrack] = track;
    } else if (IsV11()) {
        bytes[kTrack] = 0;  // the track goes; the comment keeps its 28 bytes
    }
}

bool BeginsWithTag(std::string_view bytes)
{
    return bytes.starts_with(kIdentifier);
}

std::optional<TagRecord> TagAt(std::string_view bytes, std::size_t offset)
{
    if (offset > bytes.size() || bytes.size() - offset < TagRecord::kSize)
        return std::nullopt;
    if (!BeginsWithTag(bytes.substr(offset)))
        return std::nullopt;
    TagRecord record;
    std::memcpy(record.bytes.data(), bytes.data() + offset, record.bytes.size());
    return record;
}

ID3v1Fields FieldsOf(const TagRecord& record)
{
    ID3v1Fields fields;
    fields.v11 = record.IsV11();
    fields.title = record.Text(TagRecord::kTitle, TagRecord::kTextWidth);
    fields.artist = record.Text(TagRecord::kArtist, TagRecord::kTextWidth);
    fields.album = record.Text(TagRecord::kAlbum, TagRecord::kTextWidth);
    fields.year = record.Text(TagRecord::kYear, TagRecord::kYearWidth);
    fields.comment = record.Text(TagRecord::kComment, TagRecord::CommentWidth(fields.v11));
    fields.track = fields.v11 ? record.bytes[TagRecord::kTrack] : 0;
    fields.genre = record.bytes[TagRecord::kGenre];
    return fields;
}

TagRecord RecordOf(const ID3v1Fields& fields)
{
    TagRecord record = TagRecord::Empty();
    record.SetText(TagRecord::kTitle, TagRecord::kTextWidth, fields.title);
    record.SetText(TagRecord::kArtist, TagRecord::kTextWidth, fields.artist);
    record.SetText(TagRecord::kAlbum, TagRecord::kTextWidth, fields.album);
    record.SetText(TagRecord::kYear, TagRecord::kYearWidth, fields.year);
    record.SetText(TagRecord::kComment, TagRecord::CommentWidth(fields.v11), fields.comment);
    if (fields.v11)
        record.SetForm(true, fields.track);
    record.bytes[TagRecord::kGenre] = fields.genre;
    return record;
}

void TagRecord::SetText(std::size_t offset, std::size_t width, std::string_view text)
{
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), width, std::uint8_t{0});
    std::memcpy(bytes.data() + offset, text.data(), std::min(width, text.size()));
}

std::string TagRecord::Text(std::size_t offset, std::size_t width) const
{
    const auto* begin = reinterpret_cast<const char*>(bytes.data() + offset);
    return std::string(begin, ::strnlen(begin, width));
}

bool HasTag(const std::string& path)
{
    File file = File::OpenExisting(path);
    const bool tagged = HasTagOpened(file, path);
    file.Close();
    return tagged;
}

namespace {

// AppendTag's and OverwriteTag's one body: the write of WriteTag(File&) through a file opened for
// it, the open's failure answered as the write's are.
ChangeResult WriteOpenedTag(const std::string& path, bool overTag, const TagRecord& record, FileTimes times)
{
    std::optional<File> file;
    try {
        file.emplace(File::OpenExisting(path, AccessFor(times)));
    } catch (const IoError& error) {
        return FailedBefore(error);
    }
    return WriteTag(*file, overTag, record, times);
}

} // namespace

ChangeResult AppendTag(const std::string& path, const TagRecord& record, FileTimes times)
{
    return WriteOpenedTag(path, false, record, times);
}

ChangeResult OverwriteTag(const std::string& path, const TagRecord& record, FileTimes times)
{
    return WriteOpenedTag(path, true, record, times);
}

ChangeResult WriteTag(const std::string& path, const TagRecord& record, FileTimes times, const WalkRoot* walked)
{
    // The test, as HasTag makes it: its failures are answered as the step they belong to.
    std::optional<File> file;
    bool tagged = false;
    try {
        file.emplace(File::OpenExisting(path, AccessFor(times), walked));
        tagged = HasTagOpened(*file, path);
    } catch (const LinkNotFollowed& error) {
        return {ChangeResult::LinkLeftAlone};
    } catch (const IoError& error) {
        return FailedBefore(error);
    }
    return WriteTag(*file, tagged, record, times);
}

ChangeResult WriteTag(File& file, bool endsInTag, const TagRecord& record, FileTimes times)
{
    const std::int64_t size = file.SizeWhenOpened();
    if (endsInTag && size < kTagSize)
        return Failed("position before the start of the file");
    return WriteRecord(file, endsInTag ? size - kTagSize : size, endsInTag, record, times);
}

RemovalTarget FindRemovalTarget(const std::string& path, const WalkRoot* walked)
{
    RemovalTarget target{path, KindOf(path), {}};
    // A link keeps being a link: the attributes cleared are its target's, where the system would
    // set the link's own (Windows).
    if (target.kind.link && walked == nullptr) {
        target.path = ResolveLinks(path);
        target.kind = KindOf(target.path);
    }
    switch (target.kind.kind) {
    case PathKind::Unknown: target.failure = target.kind.failure; break;
    case PathKind::Other: target.failure = "not a regular file"; break;
    case PathKind::Directory:
    case PathKind::Regular: break;
    }
    return target;
}

ChangeResult RemoveTag(const std::string& path, FileTimes times, const WalkRoot* walked)
{
    std::optional<std::size_t> system;
    return RemoveOne(path, times, nullptr, system, walked);
}

void TagRemovals::Remove(const std::string& path, FileTimes times, const WalkRoot* walked)
{
    std::optional<std::size_t> system;
    Keep(RemoveOne(path, times, &flush_, system, walked), system);
}

void TagRemovals::Remove(File& file, const PlannedCut& planned, FileTimes times)
{
    std::optional<std::size_t> system;
    ChangeResult result = RemovePlanned(file, planned, times, &flush_, system);
    Keep(std::move(result), system);
}

void TagRemovals::Keep(ChangeResult result, const std::optional<std::size_t>& system)
{
    const std::size_t index = outcomes_.size();
    outcomes_.push_back({result.kind,
                         system ? static_cast<std::uint32_t>(*system) : kNoSystem});
    if (!result.failure.empty() || !result.timesFailure.empty())
        texts_[index] = {std::move(result.failure), std::move(result.timesFailure)};
}

void TagRemovals::Flush()
{
    const std::vector<std::optional<IoError>> failures = flush_.Flush();
    for (std::size_t index = 0; index < outcomes_.size(); ++index) {
        Outcome& waiting = outcomes_[index];
        // Also a file that failed for another reason: its flush failure is the more serious.
        if (waiting.system == kNoSystem || !failures[waiting.system])
            continue;
        waiting.kind = ChangeResult::Failed;
        texts_[index] = {"not flushed to the disk: " + failures[waiting.system]->reason(), {}};
    }
}

ChangeResult TagRemovals::ResultAt(std::size_t index) const
{
    ChangeResult result{outcomes_.at(index).kind};
    if (const auto found = texts_.find(index); found != texts_.end()) {
        result.failure = found->second.failure;
        result.timesFailure = found->second.timesFailure;
    }
    return result;
}

std::vector<ChangeResult> TagRemovals::Finish()
{
    Flush();
    std::vector<ChangeResult> results;
    results.reserve(outcomes_.size());
    for (std::size_t index = 0; index < outcomes_.size(); ++index)
        results.push_back(ResultAt(index));
    return results;
}

} // namespace quillmark
