// SPDX-License-Identifier: MIT
#pragma once
// The lines of show's listing, each built at the end of the one buffer that holds a file's
// listing: show prints some twenty lines a file, and a string for each line and for each of its
// parts was most of the time it spent beyond reading.
#include <string>
#include <string_view>

namespace quillmark::cli {

// Begins a line: the label (with its indent) and ":", then blanks up to show's value column (the
// twelfth), or one blank after a longer label. The value is appended after it, then EndLine.
inline void StartLine(std::string& out, std::string_view label)
{
    out += label;
    out += ':';
    const std::size_t width = label.size() + 1;
    out.append(width < 11 ? 11 - width : 1, ' ');
}

// Ends the line begun: a value padded with blanks, or an empty one, leaves none at the end of the
// line (the ":" of the label stops the trim).
inline void EndLine(std::string& out)
{
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    out += '\n';
}

} // namespace quillmark::cli
