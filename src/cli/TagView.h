// SPDX-License-Identifier: MIT
#pragma once
// The end of a file read back for show, and its two printed forms: lines for people and JSON for
// programs. Field texts are Windows-1251 in the file and UTF-8 in what is printed.
#include "tagstore/AudioStart.h"
#include "tagstore/ID3v1Tag.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmark::cli {

// A block of another tag format at the end of a file, which the ID3v1 tag leaves alone: an APE tag
// (its footer "APETAGEX", version 1000 or 2000) or a Lyrics3v2 block ("LYRICSBEGIN" ... its size
// in six digits and "LYRICS200"), right before the ID3v1 tag, before another such block, or at the
// very end of a file without an ID3v1 tag.
struct OtherBlock {
    std::string type;     // "APEv2", "APEv1" or "Lyrics3v2"
    std::int64_t offset;  // where it begins in the file
    std::int64_t size;    // its bytes, an APE tag's header and footer included
};

struct FileEnd {
    std::optional<TagRecord> tag;     // the last 128 bytes when they begin with "TAG" (TagAt)
    std::vector<OtherBlock> others;   // in the order they stand in the file
};

// The ID3v1 tag and the blocks before it. Opens the file for reading only, so a file the user may
// read but not write is shown too; raises IoError for one that cannot be read (missing, not a
// regular file). A file shorter than 128 bytes has no ID3v1 tag.
FileEnd ReadFileEnd(const std::string& path);
// The same through a file opened for reading, which stays open.
FileEnd ReadFileEnd(File& file);


// "PATH" and then a line for each field, or "PATH: no ID3v1 tag"; then a line for each other block.
// Path and fields as Displayable; no line ends in a blank.
std::string TagAsText(const std::string& path, const FileEnd& end);

// The record as the JSON object of a tag: {"version": "1.1", "title": ..., "genreName": ...}, texts
// in UTF-8. v11 is the form the record is told in: show reads it from the record (IsV11); a dry
// run tells the form it was asked for, since an ID3v1.1 record of track 0 reads as ID3v1.
std::string RecordAsJson(const TagRecord& record, bool v11);

// One JSON object: {"file": PATH, "tag": null, "audio": null, "otherBlocks": [...]} or with the
// fields of the tag and the audio (AudioAsJson); the path as JsonFileName gives it, so that a
// script finds the file by it.
std::string TagAsJson(const std::string& path, const FileEnd& end, const AudioStart& audio);

} // namespace quillmark::cli
