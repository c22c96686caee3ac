// SPDX-License-Identifier: MIT
#pragma once
// Four yes-or-no probes for fixed byte signatures at fixed places of an MP3 file; no frame is
// parsed, the first frame is taken to begin at offset 0. Each opens the file for reading and
// writing, like the tag store, and lets every failure through as IoError: a file that cannot be
// opened so (read-only, missing, not a regular file), or one too short for the probe's reads.
#include <string>

namespace quillmark {

// "LAME" at (size - 547), or at (size - 675) when the file ends in a tag. Raises on a file
// shorter than that distance, and on one shorter than 128 bytes in its tag test.
bool IsLameCbr(const std::string& path);

// "Xing" at offset 36 and "LAME" at offset 156. Both are read before either is compared, so a
// file shorter than 160 bytes raises.
bool IsLameVbr(const std::string& path);

// The file begins with 0xFF 0xFB, an MPEG-1 Layer III header without CRC. Raises under 2 bytes.
bool IsXingCbr(const std::string& path);

// "Xing" at offset 36. Raises on a file shorter than 40 bytes.
bool HasXingHeader(const std::string& path);

} // namespace quillmark
