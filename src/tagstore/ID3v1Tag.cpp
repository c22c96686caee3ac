#include "tagstore/ID3v1Tag.h"

#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/IoError.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quillmark {
namespace {

constexpr char kTemporaryExtension[] = ".$$$";
constexpr int kTemporaryNameAttempts = 1000;
constexpr std::size_t kCopyBlock = 1 << 20;

// The copy's name beside the file: "a.$$$", then "a.1.$$$" and so on. A file that already has
// the name is never touched, and a file whose own extension is ".$$$" is never overwritten by its copy.
// Where that name would be longer than the folder takes (a name of 252 bytes and more), a short
// one of the same kind stands in for it: "quillmark.$$$", "quillmark.1.$$$" and so on.
std::string TemporaryName(const std::string& path, std::size_t longestName, int attempt)
{
    const std::string extension =
        attempt == 0 ? std::string(kTemporaryExtension) : "." + std::to_string(attempt) + kTemporaryExtension;
    std::string candidate = ChangeExtension(path, extension);
    if (FileNamePart(candidate).size() > longestName) {
        const std::string folder = DirectoryPart(path);
        const std::string shortName = "quillmark" + extension;
        candidate = folder.empty() ? shortName : folder == "/" ? "/" + shortName : folder + "/" + shortName;
    }
    return candidate == path ? std::string() : candidate;
}

// Raises unless the file of this size still ends in a tag: it may have changed since it was
// tested, and then its last 128 bytes are audio.
void RequireTrailingTag(File& file, std::int64_t size)
{
    char identifier[3];
    file.ReadAt(size - static_cast<std::int64_t>(TagRecord::kSize), identifier, sizeof identifier);
    if (std::memcmp(identifier, "TAG", 3) != 0)
        throw IoError("remove tag", file.path(), 0, "the file no longer ends in a tag");
}

// Cuts the tag off the file itself. A truncation is atomic: the file has either its old size or
// its new one, and no byte of the audio is rewritten, so an interruption loses nothing.
void CutInPlace(File& file)
{
    const std::int64_t size = file.Size();
    RequireTrailingTag(file, size);
    file.Truncate(size - static_cast<std::int64_t>(TagRecord::kSize));
    file.Flush();
    file.Close();
}

// Cuts the tag off by writing a copy of all but the last 128 bytes and putting it in the file's
// place, so that the file is untouched unless the whole copy made it to the disk. A copy is a
// new file, though: it cannot be the other names of a file with hard links, and it belongs to
// whoever makes it. Where it could not be the same file in all but its modification time
// (more than one name, another owner, a group, mode or attribute the system will not let this
// user give it), the tag is cut off in place instead. A copy that cannot be made at all (a full
// disk, a folder the user may not write) is a failure, raised, and the file stays as it was.
void CutTrailingTag(const std::string& path)
{
    File source = File::OpenExisting(path);
    const FileIdentity identity = source.Identity();
    if (identity.links > 1 || !CanGiveFilesTo(identity.owner)) {
        CutInPlace(source);
        return;
    }

    ReplacementFile copy;
    const std::size_t longestName = LongestFileName(DirectoryPart(path));
    copy.nameFor = [&path, longestName](int attempt) { return TemporaryName(path, longestName, attempt); };
    copy.attempts = kTemporaryNameAttempts;
    // Never wider than the original while it is written; its full mode comes when it is complete.
    copy.permissions = identity.mode & 0777;
    copy.standsInFor = &source;
    const bool replaced = ReplaceAtomically(path, copy, [&source](File& destination) {
        const std::int64_t size = source.Size();
        RequireTrailingTag(source, size);
        std::int64_t remaining = size - static_cast<std::int64_t>(TagRecord::kSize);
        source.Seek(0);
        while (remaining > 0) {
            const std::int64_t block = std::min<std::int64_t>(remaining, kCopyBlock);
            source.CopyTo(destination, block);
            // The disk starts on each block while the next one is copied, so that the flush
            // waits for the last block only, not for the whole file.
            destination.StartFlush();
            remaining -= block;
        }
    });
    if (!replaced)
        CutInPlace(source);
}

// Whether the file ends in a tag, as HasTag asks it, but a file shorter than a tag has none.
bool EndsInTag(const std::string& path)
{
    File file = File::OpenExisting(path);
    const std::int64_t size = file.SizeWhenOpened();
    if (size < static_cast<std::int64_t>(TagRecord::kSize))
        return false;
    char identifier[3];
    file.ReadAt(size - static_cast<std::int64_t>(TagRecord::kSize), identifier, sizeof identifier);
    file.Close();
    return std::memcmp(identifier, "TAG", 3) == 0;
}

// The tag test's error for a file too short to hold a tag: the position before its start says
// too little of what is wrong with the file.
IoError ShorterThanATag(const std::string& path, std::int64_t size)
{
    return IoError("read the tag of", path, EINVAL, "shorter than a tag (" + std::to_string(size) + " bytes)");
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

} // namespace

TagRecord TagRecord::Empty()
{
    TagRecord record;
    std::memcpy(record.bytes.data(), "TAG", 3);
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
    const std::int64_t size = file.Size();
    if (size < static_cast<std::int64_t>(TagRecord::kSize))
        throw ShorterThanATag(path, size);
    file.Seek(size - static_cast<std::int64_t>(TagRecord::kSize));
    char identifier[3];
    file.Read(identifier, sizeof identifier);
    file.Close();
    return std::memcmp(identifier, "TAG", 3) == 0;
}

TagWriteResult AppendTag(const std::string& path, const TagRecord& record)
{
    try {
        File file = File::OpenExisting(path);
        AppendRecord(file, file.Size(), record);
        file.Close();
        return {};
    } catch (const IoError& error) {
        return {error.reason()};
    }
}

TagWriteResult OverwriteTag(const std::string& path, const TagRecord& record)
{
    try {
        File file = File::OpenExisting(path);
        file.Seek(file.Size() - static_cast<std::int64_t>(TagRecord::kSize));
        file.Write(record.bytes.data(), record.bytes.size());
        file.Close();
        return {};
    } catch (const IoError& error) {
        return {error.reason()};
    }
}

TagWriteResult WriteTag(const std::string& path, const TagRecord& record)
{
    // The test, as HasTag makes it: its failures are raised.
    File file = File::OpenExisting(path);
    const std::int64_t size = file.SizeWhenOpened();
    if (size < static_cast<std::int64_t>(TagRecord::kSize))
        throw ShorterThanATag(path, size);
    const std::int64_t tagStart = size - static_cast<std::int64_t>(TagRecord::kSize);
    char identifier[3];
    file.ReadAt(tagStart, identifier, sizeof identifier);
    // The write, as OverwriteTag or AppendTag makes it: its failures are answered.
    try {
        if (std::memcmp(identifier, "TAG", 3) == 0)
            file.WriteAt(tagStart, record.bytes.data(), record.bytes.size());
        else
            AppendRecord(file, size, record);
        file.Close();
        return {};
    } catch (const IoError& error) {
        return {error.reason()};
    }
}

RemovalResult RemoveTag(const std::string& path)
{
    // A link keeps being a link: the copy is made beside, and put in place of, its target.
    const std::string target = ResolveLinks(path);
    const PathKind kind = KindOf(target);
    switch (kind.kind) {
    case PathKind::Unknown:
        return {RemovalResult::Failed, kind.failure};
    case PathKind::Other:
        // A device, FIFO or socket: neither its attributes nor its content are ours to change.
        return {RemovalResult::Failed, "not a regular file"};
    case PathKind::Directory:
        SetArchiveOnly(target);
        return {RemovalResult::NoTag, {}};
    case PathKind::Regular:
        break;
    }
    SetArchiveOnly(target);
    try {
        if (!EndsInTag(target))
            return {RemovalResult::NoTag, {}};
        CutTrailingTag(target);
        // A file that ended in two tags has lost one and is still not free of them.
        if (EndsInTag(target))
            return {RemovalResult::Failed, "still ends in a tag"};
        return {RemovalResult::Removed, {}};
    } catch (const IoError& error) {
        return {RemovalResult::Failed, error.reason()};
    }
}

} // namespace quillmark
