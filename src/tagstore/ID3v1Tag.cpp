#include "tagstore/ID3v1Tag.h"

#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/IoError.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cstring>

namespace quillmark {
namespace {

constexpr char kTemporaryExtension[] = ".$$$";
constexpr int kTemporaryNameAttempts = 1000;
constexpr std::size_t kCopyBlock = 1 << 20;

// The copy's name beside the file: "a.$$$", then "a.1.$$$" and so on. A file that already has
// the name is never touched, and a file whose own extension is ".$$$" is never overwritten by its copy.
std::string TemporaryName(const std::string& path, int attempt)
{
    const std::string candidate = ChangeExtension(
        path, attempt == 0 ? std::string(kTemporaryExtension) : "." + std::to_string(attempt) + kTemporaryExtension);
    return candidate == path ? std::string() : candidate;
}

// Copies all but the last 128 bytes of the file into a new file and puts it in the file's place.
bool CutTrailingTag(const std::string& path)
{
    ReplacementFile copy;
    if (!KeepOwnershipOf(path, copy))
        return false;

    File source = File::OpenExisting(path);
    copy.nameFor = [&path](int attempt) { return TemporaryName(path, attempt); };
    copy.attempts = kTemporaryNameAttempts;
    ReplaceAtomically(path, copy, [&source](File& destination) {
        std::int64_t remaining = source.Size() - static_cast<std::int64_t>(TagRecord::kSize);
        source.Seek(0);
        while (remaining > 0) {
            const std::int64_t block = std::min<std::int64_t>(remaining, kCopyBlock);
            source.CopyTo(destination, block);
            // The disk starts on each block while the next one is copied, so that the flush
            // waits for the last block only, not for the whole file.
            destination.StartFlush();
            remaining -= block;
        }
        source.Close();  // before the copy takes its place: Windows refuses to replace an open file
    });
    return true;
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
    file.Seek(file.Size() - static_cast<std::int64_t>(TagRecord::kSize));
    char identifier[3];
    file.Read(identifier, sizeof identifier);
    file.Close();
    return std::memcmp(identifier, "TAG", 3) == 0;
}

bool AppendTag(const std::string& path, const TagRecord& record)
{
    try {
        File file = File::OpenExisting(path);
        AppendRecord(file, file.Size(), record);
        file.Close();
        return true;
    } catch (const IoError&) {
        return false;
    }
}

bool OverwriteTag(const std::string& path, const TagRecord& record)
{
    try {
        File file = File::OpenExisting(path);
        file.Seek(file.Size() - static_cast<std::int64_t>(TagRecord::kSize));
        file.Write(record.bytes.data(), record.bytes.size());
        file.Close();
        return true;
    } catch (const IoError&) {
        return false;
    }
}

bool WriteTag(const std::string& path, const TagRecord& record)
{
    // The test, as HasTag makes it: its failures are raised.
    File file = File::OpenExisting(path);
    const std::int64_t size = file.SizeWhenOpened();
    const std::int64_t tagStart = size - static_cast<std::int64_t>(TagRecord::kSize);
    char identifier[3];
    file.ReadAt(tagStart, identifier, sizeof identifier);
    // The write, as OverwriteTag or AppendTag makes it: its failures give false.
    try {
        if (std::memcmp(identifier, "TAG", 3) == 0)
            file.WriteAt(tagStart, record.bytes.data(), record.bytes.size());
        else
            AppendRecord(file, size, record);
        file.Close();
        return true;
    } catch (const IoError&) {
        return false;
    }
}

bool RemoveTag(const std::string& path)
{
    // A link keeps being a link: the copy is made beside, and put in place of, its target.
    const std::string target = ResolveLinks(path);
    SetArchiveOnly(target);
    try {
        if (!HasTag(target))
            return false;
        return CutTrailingTag(target);
    } catch (const IoError&) {
        return false;
    }
}

} // namespace quillmark
