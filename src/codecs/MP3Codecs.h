// SPDX-License-Identifier: MIT
#pragma once
// Four yes-or-no probes for fixed byte signatures at fixed places of an MP3 file; no frame is
// parsed, the first frame is taken to begin at offset 0. They answer from a FileProbe: the file's
// head and tail, read through one open, as much as every probe looks at. A probe lets every
// failure through as IoError: the open's (missing, not a regular file and, where the file is
// opened for writing, read-only) and that of a file too short for the probe's reads, raised by
// the probe that reads there, as its own read there would raise.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace quillmark {

class File;

// How a FileProbe opens the file: for reading and writing like the tag store, so that a file the
// tag store would refuse is refused here too (the window); or for reading only, so that a query
// (the command line's detect) answers for a file the user may read but not write.
enum class ProbeAccess { ReadWrite, ReadOnly };

// The bytes of one file that the probes look at: its first kHeadSize bytes and its last kTailSize
// (the whole file where it is not longer than both), with its size, read through one open and
// closed again before it is asked.
class FileProbe {
public:
    // A "Xing" header starts after the 4 header bytes and 32 bytes of side information of a
    // two-channel MPEG-1 Layer III frame at offset 0; with all its optional fields it is 120
    // bytes long, and LAME puts its own mark right behind it.
    static constexpr std::int64_t kXingOffset = 36;
    static constexpr std::int64_t kLameVbrOffset = kXingOffset + 120;
    // Where a LAME-encoded constant-bit-rate file carries its mark, counted back from the end; a
    // trailing tag pushes it kTagSize bytes further from the end.
    static constexpr std::int64_t kLameCbrDistance = 547;
    static constexpr std::int64_t kTagSize = 128;
    static constexpr std::size_t kSignatureSize = 4;

    // The farthest the probes read from the start: the end of LAME's mark behind the header.
    static constexpr std::size_t kHeadSize = kLameVbrOffset + kSignatureSize;
    // The farthest back from the end: LAME's constant-bit-rate mark in a tagged file. The tag's
    // identifier lies within the last kTagSize bytes, the untagged mark within kLameCbrDistance.
    static constexpr std::size_t kTailSize = kLameCbrDistance + kTagSize;

    // Opens the file, reads what the probes look at and closes it. Raises the open's and the
    // reads' IoError; a file too short for a probe is no failure here.
    static FileProbe Read(const std::string& path, ProbeAccess access);
    // The same through a file opened already, which stays open: for work that reads more of it.
    // head: the file's first bytes where they were read already (kHeadSize of them or more, or the
    // whole file), so that only the tail is read; empty: the head is read too.
    static FileProbe Read(File& file, std::string_view head = {});

    const std::string& path() const noexcept { return path_; }
    std::int64_t size() const noexcept { return size_; }

    // The count bytes at position, which must lie within the head or the tail (the tag test takes
    // the last kID3v1TestBytes, every other probe 4 bytes). A position before the start raises the
    // seek's IoError, bytes past the end the read's.
    const char* BytesAt(std::int64_t position, std::size_t count) const;

private:
    FileProbe(std::string path, std::int64_t size) : path_(std::move(path)), size_(size) {}
    std::string path_;
    std::int64_t size_;
    // The head, then the tail; a file not longer than both lies in it whole from its start.
    std::array<char, kHeadSize + kTailSize> bytes_{};
};

// "LAME" at (size - 547), or at (size - 675) when the file ends in a tag. Raises on a file
// shorter than that distance, and on one shorter than 128 bytes in its tag test.
bool IsLameCbr(const FileProbe& file);

// "Xing" at offset 36 and "LAME" at offset 156. Both are read before either is compared, so a
// file shorter than 160 bytes raises.
bool IsLameVbr(const FileProbe& file);

// The file begins with 0xFF 0xFB, an MPEG-1 Layer III header without CRC. Raises under 2 bytes.
bool IsXingCbr(const FileProbe& file);

// "Xing" at offset 36. Raises on a file shorter than 40 bytes.
bool HasXingHeader(const FileProbe& file);

// Each probe on the file by itself, opened for reading and writing.
bool IsLameCbr(const std::string& path);
bool IsLameVbr(const std::string& path);
bool IsXingCbr(const std::string& path);
bool HasXingHeader(const std::string& path);

} // namespace quillmark
