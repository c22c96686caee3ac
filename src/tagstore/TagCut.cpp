// SPDX-License-Identifier: MIT
#include "tagstore/TagCut.h"

#include "platform/FileAccess.h"

#include <algorithm>
#include <cstring>

namespace quillmark {
namespace {

constexpr auto kTagSize = static_cast<std::int64_t>(TagRecord::kSize);

// ReadFileEnd asked for bytes before those held: the bytes from that position to the end are needed.
struct MoreNeeded {
    std::int64_t from;
};

bool IsLyrics3(EndBlock::Kind kind)
{
    return kind == EndBlock::Lyrics3v1 || kind == EndBlock::Lyrics3v2;
}

} // namespace

TagCut FindTagCut(std::string_view lastBytes, std::int64_t fileSize)
{
    TagCut cut;
    const std::int64_t held = std::min<std::int64_t>(static_cast<std::int64_t>(lastBytes.size()), fileSize);
    const std::int64_t heldFrom = fileSize - held;
    lastBytes = lastBytes.substr(lastBytes.size() - static_cast<std::size_t>(held));
    FileEnd end;
    try {
        // The reader goes on past the blocks the cut takes (to an APE tag before them, say): where
        // it reaches before the bytes held, they are read and it is asked again, so that what it
        // found is always found in real bytes.
        end = ReadFileEnd(fileSize, [&](std::int64_t position, char* buffer, std::size_t count) {
            if (position < heldFrom)
                throw MoreNeeded{position};
            std::memcpy(buffer, lastBytes.data() + (position - heldFrom), count);
        });
    } catch (const MoreNeeded& more) {
        cut.needed = static_cast<std::size_t>(fileSize - more.from);
        return cut;
    }
    if (!end.tag)
        return cut;
    // From the tag back: a TAG+ block right before it, then a Lyrics3 block right before what is cut.
    std::int64_t from = fileSize - kTagSize;
    for (auto block = end.blocks.rbegin(); block != end.blocks.rend(); ++block) {
        const bool takes = block->offset + block->size == from &&
                           ((block->kind == EndBlock::TagPlus && cut.blocks.empty()) ||
                            (IsLyrics3(block->kind) && (cut.blocks.empty() || !IsLyrics3(cut.blocks.back().kind))));
        if (!takes)
            break;
        cut.blocks.push_back({block->kind, block->size});
        from = block->offset;
    }
    // What the cut leaves is tested for a tag as any file's end is.
    const std::int64_t look = std::min<std::int64_t>(from, static_cast<std::int64_t>(kID3v1TestBytes));
    if (from - look < heldFrom) {
        cut.needed = static_cast<std::size_t>(fileSize - (from - look));
        return cut;
    }
    cut.bytes = fileSize - from;
    cut.stillEndsInTag =
        EndsInID3v1Tag(lastBytes.substr(static_cast<std::size_t>(from - look - heldFrom), static_cast<std::size_t>(look)), from);
    return cut;
}

PlannedCut PlanCut(File& file)
{
    const std::int64_t size = file.SizeWhenOpened();
    PlannedCut planned;
    std::string bytes;
    std::size_t wanted = kTagCutFirstRead;
    // Each answer that needs more asks for bytes further back than the read before it had, up to
    // the whole file; the bytes held already are not read again.
    for (;;) {
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(wanted), size));
        const std::size_t before = count - bytes.size();
        bytes.insert(0, before, '\0');
        file.ReadAt(size - static_cast<std::int64_t>(count), bytes.data(), before);
        planned.cut = FindTagCut(bytes, size);
        if (planned.cut.needed == 0 || static_cast<std::int64_t>(bytes.size()) == size)
            break;
        wanted = std::max(planned.cut.needed, bytes.size() + 1);
    }
    planned.read = bytes.size();
    return planned;
}

} // namespace quillmark
