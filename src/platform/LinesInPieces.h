// SPDX-License-Identifier: MIT
#pragma once
// A file's lines read in pieces of a fixed size, for files too large to hold whole (the journal of
// runs): memory holds one piece and the longest line, never the file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace quillmark {

// Answers how many bytes from offset it put at into (at most size); 0 at the file's end. Raises
// IoError where the read fails.
using ReadAtOffset = std::function<std::size_t(std::int64_t offset, char* into, std::size_t size)>;

// Hands line each line in turn, its line end ('\n') with it; the last line may lack one (a writer
// killed midway). A line that straddles two pieces, or several, is handed whole.
void ForEachLineInPieces(const ReadAtOffset& readAt, std::size_t pieceBytes,
                         const std::function<void(std::string_view line)>& line);

} // namespace quillmark
