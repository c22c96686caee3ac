// SPDX-License-Identifier: MIT
#pragma once
// Everything a file holds, read through one open: the ID3v2 tag at its start, the first MPEG audio
// frame after it with its encoder header, and, from its end backwards, the ID3v1 tag and the
// blocks before it. Most files are answered by two reads, the first 4 KiB and the last 1 KiB; a larger
// tag or block is read where it stands, in bounded pieces, so that a file with a large picture
// frame costs no more memory than one without.
#include "platform/FileAccess.h"
#include "tagstore/AudioStart.h"
#include "tagstore/FileEnd.h"
#include "tagstore/ID3v2Tag.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillmark {

struct FileLayout {
    std::optional<ID3v2Tag> id3v2;  // the tag the file begins with, if it has one
    AudioStart audio;               // where the audio begins, and its first frame
    FileEnd end;                    // the ID3v1 tag and the blocks before it
};

// Where the audio ends: at the first block of the file's end, or at its ID3v1 tag, or at its end.
std::int64_t AudioEndOf(const FileEnd& end);

// The layout of the open file, at the size it was opened with.
FileLayout ReadFileLayout(File& file);

// The layout of the file at path, opened for reading only, so that a file the user may read but
// not write is read too; raises IoError for one that cannot be read (missing, not a regular file).
FileLayout ReadFileLayout(const std::string& path);

} // namespace quillmark
