// SPDX-License-Identifier: MIT
#include "platform/LinesInPieces.h"

#include <algorithm>
#include <string>

namespace quillmark {

void ForEachLineInPieces(const ReadAtOffset& readAt, std::size_t pieceBytes,
                         const std::function<void(std::string_view line)>& line)
{
    pieceBytes = std::max<std::size_t>(pieceBytes, 1);
    std::string piece(pieceBytes, '\0');
    std::string carried;  // the start of a line the pieces before this one left unfinished
    std::int64_t offset = 0;
    for (;;) {
        const std::size_t got = readAt(offset, piece.data(), piece.size());
        if (got == 0)
            break;
        offset += static_cast<std::int64_t>(got);
        std::string_view rest(piece.data(), got);
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            if (end == std::string_view::npos) {
                carried += rest;
                break;
            }
            if (carried.empty()) {
                line(rest.substr(0, end + 1));
            } else {
                carried += rest.substr(0, end + 1);
                line(carried);
                carried.clear();
            }
            rest.remove_prefix(end + 1);
        }
        // A long line leaves its buffer as large as it was; the next one reuses it.
    }
    if (!carried.empty())
        line(carried);
}

} // namespace quillmark
