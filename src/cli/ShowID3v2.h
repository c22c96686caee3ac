// SPDX-License-Identifier: MIT
#pragma once
// The ID3v2 tag at a file's start as show prints it: lines for people, a JSON value for programs.
// The tag's texts are UTF-8 already; the lines make them Displayable.
#include "tagstore/ID3v2Tag.h"

#include <optional>
#include <string>

namespace quillmark::cli {

// Nothing for a file without an ID3v2 tag, else "  ID3v2:   2.4.0, 1034 bytes, 1 picture" and a
// line for each text frame and comment ("    TIT2:  Группа крови", a list's strings joined by
// " / ", "    COMM:  [rus] Описание: Комментарий"), then one for each frame that could not be read.
// Added to the end of out.
void AppendID3v2Text(std::string& out, const std::optional<ID3v2Tag>& tag);

// null, or {"version": "2.4.0", "size": N, "frames": [{"id": "TIT2", "text": ["..."]}, ...],
// "pictures": N, "skipped": [{"id": ..., "size": N, "reason": ...}], "damage": null or "..."};
// a comment's frame has "language" and "description", a TXXX frame "description".
std::string ID3v2AsJson(const std::optional<ID3v2Tag>& tag);

} // namespace quillmark::cli
