#pragma once
// The tag at the end of a file read back for show, and its two printed forms: lines for people and
// JSON for programs. Field texts are Windows-1251 in the file and UTF-8 in what is printed.
#include "tagstore/ID3v1Tag.h"

#include <optional>
#include <string>

namespace quillmark::cli {

// The last 128 bytes when they begin with "TAG"; nothing for a file without a tag, also for one
// shorter than 128 bytes. Opens the file for reading only, so a file the user may read but not
// write is shown too; raises IoError for one that cannot be read (missing, not a regular file).
std::optional<TagRecord> ReadTrailingTag(const std::string& path);

// ID3v1.1: byte 125 zero and a track in byte 126. A track of 0 cannot be told from ID3v1.
bool IsV11(const TagRecord& record);

// "PATH" and then a line for each field, or "PATH: no ID3v1 tag"; path and fields as Displayable.
std::string TagAsText(const std::string& path, const std::optional<TagRecord>& tag);

// One JSON object: {"file": PATH, "tag": null} or with the fields of the tag; the path as
// JsonFileName gives it, so that a script finds the file by it.
std::string TagAsJson(const std::string& path, const std::optional<TagRecord>& tag);

} // namespace quillmark::cli
