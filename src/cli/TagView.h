// SPDX-License-Identifier: MIT
#pragma once
// What a file holds as show prints it (ReadFileLayout reads it): lines for people and JSON for
// programs. Field texts are Windows-1251 in the file and UTF-8 in what is printed.
#include "tagstore/FileLayout.h"
#include "tagstore/ID3v1Tag.h"
#include "tagstore/ID3v2Tag.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmark::cli {

// "PATH" and then a line for each field, or "PATH: no ID3v1 tag"; then a line for each other block
// ("  Also:    APEv2 tag, 83 bytes at byte 4004, before the ID3v1 tag"), followed by its contents
// (AppendEndBlockLines), the ID3v2 tag's lines and the audio's. A damaged block is not printed here: show tells it on standard error.
// Path and fields as Displayable; no line ends in a blank.
std::string TagAsText(const std::string& path, const FileLayout& layout, bool looksLike = false);
// The same listing added to the end of out: show builds each file's listing in one reused buffer.
void AppendTagAsText(std::string& out, const std::string& path, const FileLayout& layout, bool looksLike = false);

// The record as the JSON object of a tag: {"version": "1.1", "title": ..., "genreName": ...}, texts
// in UTF-8. v11 is the form the record is told in: show reads it from the record (IsV11); a dry
// run tells the form it was asked for, since an ID3v1.1 record of track 0 reads as ID3v1.
std::string RecordAsJson(const TagRecord& record, bool v11);

// One JSON object: {"file": PATH, "id3v2": null, "tag": null, "audio": null, "otherBlocks": [...]}
// or with the ID3v2 tag, the fields of the tag and the audio (AudioAsJson), and "damage" before
// "otherBlocks" where a block was damaged; each block's type, offset and size
// and then its contents (EndBlockJson); the path as JsonFileName gives it, so that a script finds
// the file by it.
std::string TagAsJson(const std::string& path, const FileLayout& layout, bool looksLike = false);

} // namespace quillmark::cli
