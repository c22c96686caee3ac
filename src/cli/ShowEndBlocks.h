// SPDX-License-Identifier: MIT
#pragma once
// What show prints of a block at a file's end beyond its type, place and size: an APE tag's items,
// a Lyrics3 block's fields and whether it has time stamps, a TAG+ block's fields.
#include "tagstore/FileEnd.h"

#include <string>

namespace quillmark::cli {

// The lines under the block's "Also:" line, each indented by four blanks: "    KEY: value" for a
// text item, "    KEY: binary, N bytes" for a binary one; nothing for a block that is only named.
// Texts as Displayable; no line ends in a blank.
// Added to the end of out.
void AppendEndBlockLines(std::string& out, const EndBlock& block);

// The block's JSON members after its "size", each beginning with ", ": "items", "timeStamps" and
// "fields", or the TAG+ fields; empty for a block that is only named. Texts in UTF-8.
std::string EndBlockJson(const EndBlock& block);

} // namespace quillmark::cli
