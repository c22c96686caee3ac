// SPDX-License-Identifier: MIT
#include "tagstore/TagCut.h"

#include "tagstore/ID3v1Tag.h"

#include <algorithm>

namespace quillmark {
namespace {

constexpr auto kTagSize = static_cast<std::int64_t>(TagRecord::kSize);

} // namespace

TagCut FindTagCut(std::string_view lastBytes, std::int64_t fileSize)
{
    TagCut cut;
    const auto have = static_cast<std::int64_t>(lastBytes.size());
    // Whether "TAG" stands where a tag ending end bytes before the file's end would begin.
    const auto tagEndingBefore = [&](std::int64_t end) {
        const std::int64_t start = have - end - kTagSize;
        return start >= 0 && BeginsWithTag(lastBytes.substr(static_cast<std::size_t>(start)));
    };
    const std::int64_t wanted = std::min<std::int64_t>(fileSize, 2 * kTagSize);
    if (have < wanted) {
        cut.needed = static_cast<std::size_t>(wanted);
        return cut;
    }
    if (fileSize < kTagSize || !tagEndingBefore(0))
        return cut;
    cut.bytes = kTagSize;
    cut.stillEndsInTag = fileSize >= 2 * kTagSize && tagEndingBefore(kTagSize);
    return cut;
}

} // namespace quillmark
