// SPDX-License-Identifier: MIT
#pragma once
// What a removal cuts off the end of a file: its ID3v1 tag, told from the file's last bytes alone,
// so that the removal's plan and the check under its open file before the cut ask the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillmark {

struct TagCut {
    std::int64_t bytes = 0;       // what the cut takes off the end; 0: the file ends in no tag
    bool stillEndsInTag = false;  // what the cut leaves ends in a tag too (a file with two)
    // More of the end is needed to tell: lastBytes held fewer than this many of the file's last
    // bytes (nor the whole file). Read that many and ask again.
    std::size_t needed = 0;
};

// How many of a file's last bytes a first read takes: what the cut of a tag needs to tell.
inline constexpr std::size_t kTagCutFirstRead = 256;

// The cut of a file fileSize bytes long whose last bytes are lastBytes (all of them where the file
// is shorter than what is asked). A file shorter than a tag ends in none.
TagCut FindTagCut(std::string_view lastBytes, std::int64_t fileSize);

} // namespace quillmark
