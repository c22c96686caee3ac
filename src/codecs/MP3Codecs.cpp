// SPDX-License-Identifier: MIT
#include "codecs/MP3Codecs.h"

#include "platform/FileAccess.h"
#include "platform/IoError.h"
#include "tagstore/FileEnd.h"
#include "tagstore/ID3v1Tag.h"

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace quillmark {
namespace {

static_assert(FileProbe::kTagSize == static_cast<std::int64_t>(TagRecord::kSize));
static_assert(FileProbe::kTailSize >= kID3v1TestBytes);

bool Is(const char* bytes, const char (&text)[5])
{
    return std::memcmp(bytes, text, FileProbe::kSignatureSize) == 0;
}

const char* SignatureAt(const FileProbe& file, std::int64_t position)
{
    return file.BytesAt(position, FileProbe::kSignatureSize);
}

constexpr std::int64_t kWholeFileAtMost = static_cast<std::int64_t>(FileProbe::kHeadSize + FileProbe::kTailSize);

} // namespace

FileProbe FileProbe::Read(const std::string& path, ProbeAccess access)
{
    File file = access == ProbeAccess::ReadWrite ? File::OpenExisting(path) : File::OpenForReading(path);
    FileProbe probe = Read(file);
    file.Close();
    return probe;
}

FileProbe FileProbe::Read(File& file, std::string_view head)
{
    FileProbe probe(file.path(), file.SizeWhenOpened());
    const std::int64_t size = probe.size_;
    // A short file is read whole, in one read; a longer one in two, however long it is. The part
    // that the head given holds already is taken from it.
    if (size <= kWholeFileAtMost) {
        if (size == 0)
            return probe;
        if (static_cast<std::int64_t>(head.size()) >= size)
            std::memcpy(probe.bytes_.data(), head.data(), static_cast<std::size_t>(size));
        else
            file.ReadAt(0, probe.bytes_.data(), static_cast<std::size_t>(size));
    } else {
        if (head.size() >= kHeadSize)
            std::memcpy(probe.bytes_.data(), head.data(), kHeadSize);
        else
            file.ReadAt(0, probe.bytes_.data(), kHeadSize);
        file.ReadAt(size - static_cast<std::int64_t>(kTailSize), probe.bytes_.data() + kHeadSize, kTailSize);
    }
    return probe;
}

const char* FileProbe::BytesAt(std::int64_t position, std::size_t count) const
{
    // What a seek and a read there would raise, as the probes did when each read for itself.
    if (position < 0)
        throw IoError("seek", path_, EINVAL, "position before the start of the file");
    const std::int64_t end = position + static_cast<std::int64_t>(count);
    if (end > size_)
        throw IoError("read", path_, 0, "fewer bytes than requested");
    if (size_ <= kWholeFileAtMost || end <= static_cast<std::int64_t>(kHeadSize))
        return bytes_.data() + position;
    const std::int64_t tailStart = size_ - static_cast<std::int64_t>(kTailSize);
    if (position >= tailStart)
        return bytes_.data() + kHeadSize + (position - tailStart);
    // Only a probe that looks farther than kHeadSize and kTailSize say gets here.
    throw std::logic_error("a probe reads outside the head and the tail of the file");
}

bool IsLameCbr(const FileProbe& file)
{
    // The tag test, as HasTag makes it (EndsInID3v1Tag): a file shorter than a tag raises.
    if (file.size() < FileProbe::kTagSize)
        throw ShorterThanATag(file.path(), file.size());
    // The tail holds the last kID3v1TestBytes that the test looks at, also of a short file.
    const auto look = static_cast<std::size_t>(std::min<std::int64_t>(file.size(), kID3v1TestBytes));
    const bool tagged = EndsInID3v1Tag(
        std::string_view(file.BytesAt(file.size() - static_cast<std::int64_t>(look), look), look), file.size());
    const std::int64_t distance = FileProbe::kLameCbrDistance + (tagged ? FileProbe::kTagSize : 0);
    return Is(SignatureAt(file, file.size() - distance), "LAME");
}

bool IsLameVbr(const FileProbe& file)
{
    const char* xing = SignatureAt(file, FileProbe::kXingOffset);
    const char* lame = SignatureAt(file, FileProbe::kLameVbrOffset);
    return Is(xing, "Xing") && Is(lame, "LAME");
}

bool IsXingCbr(const FileProbe& file)
{
    const auto* header = reinterpret_cast<const unsigned char*>(file.BytesAt(0, 2));
    return header[0] == 0xFF && header[1] == 0xFB;
}

bool HasXingHeader(const FileProbe& file)
{
    return Is(SignatureAt(file, FileProbe::kXingOffset), "Xing");
}

bool IsLameCbr(const std::string& path)
{
    return IsLameCbr(FileProbe::Read(path, ProbeAccess::ReadWrite));
}

bool IsLameVbr(const std::string& path)
{
    return IsLameVbr(FileProbe::Read(path, ProbeAccess::ReadWrite));
}

bool IsXingCbr(const std::string& path)
{
    return IsXingCbr(FileProbe::Read(path, ProbeAccess::ReadWrite));
}

bool HasXingHeader(const std::string& path)
{
    return HasXingHeader(FileProbe::Read(path, ProbeAccess::ReadWrite));
}

} // namespace quillmark
