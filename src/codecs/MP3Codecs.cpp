// SPDX-License-Identifier: MIT
#include "codecs/MP3Codecs.h"

#include "platform/FileAccess.h"
#include "tagstore/ID3v1Tag.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace quillmark {
namespace {

// Where a LAME-encoded constant-bit-rate file carries its mark, counted back from the end; a
// trailing tag pushes it 128 bytes further from the end.
constexpr std::int64_t kLameCbrDistance = 547;
// A "Xing" header starts after the 4 header bytes and 32 bytes of side information of a
// two-channel MPEG-1 Layer III frame at offset 0; with all its optional fields it is 120 bytes
// long, and LAME puts its own mark right behind it.
constexpr std::int64_t kXingOffset = 36;
constexpr std::int64_t kLameVbrOffset = kXingOffset + 120;

using Signature = std::array<char, 4>;

Signature ReadSignature(File& file, std::int64_t position)
{
    Signature bytes{};
    file.Seek(position);
    file.Read(bytes.data(), bytes.size());
    return bytes;
}

bool Is(const Signature& bytes, const char (&text)[5])
{
    return std::memcmp(bytes.data(), text, bytes.size()) == 0;
}

} // namespace

bool IsLameCbr(const std::string& path)
{
    const std::int64_t distance = kLameCbrDistance + (HasTag(path) ? static_cast<std::int64_t>(TagRecord::kSize) : 0);
    File file = File::OpenExisting(path);
    const Signature mark = ReadSignature(file, file.Size() - distance);
    file.Close();
    return Is(mark, "LAME");
}

bool IsLameVbr(const std::string& path)
{
    File file = File::OpenExisting(path);
    const Signature xing = ReadSignature(file, kXingOffset);
    const Signature lame = ReadSignature(file, kLameVbrOffset);
    file.Close();
    return Is(xing, "Xing") && Is(lame, "LAME");
}

bool IsXingCbr(const std::string& path)
{
    File file = File::OpenExisting(path);
    std::uint8_t header[2];
    file.Read(header, sizeof header);
    file.Close();
    return header[0] == 0xFF && header[1] == 0xFB;
}

bool HasXingHeader(const std::string& path)
{
    File file = File::OpenExisting(path);
    const Signature xing = ReadSignature(file, kXingOffset);
    file.Close();
    return Is(xing, "Xing");
}

} // namespace quillmark
