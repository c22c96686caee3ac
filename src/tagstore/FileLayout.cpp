// SPDX-License-Identifier: MIT
#include "tagstore/FileLayout.h"

#include <algorithm>
#include <cstring>

namespace quillmark {

std::int64_t AudioEndOf(const FileEnd& end)
{
    if (!end.blocks.empty())
        return end.blocks.front().offset;
    return end.tag ? end.size - static_cast<std::int64_t>(TagRecord::kSize) : end.size;
}

namespace {

// The tail read at once: the ID3v1 tag and what usually stands before it (a TAG+ block, an APE
// tag of gains and a few texts, a short Lyrics3 block), so that most files are answered by two
// reads, one at each end. Larger blocks are read where they are.
constexpr std::int64_t kTailRead = 1024;

} // namespace

FileLayout ReadFileLayout(File& file)
{
    const std::int64_t size = file.SizeWhenOpened();
    const auto headSize = std::min<std::int64_t>(size, static_cast<std::int64_t>(kAudioHeadRead));
    // A file no longer than both reads is read whole, as the head.
    const std::int64_t tailStart = size <= headSize + kTailRead ? size : size - kTailRead;
    // On the stack: a buffer from the heap a file, freed again, was a cost of its own.
    char headBytes[kAudioHeadRead + kTailRead];
    char tailBytes[kTailRead];
    const std::string_view head(headBytes, static_cast<std::size_t>(size <= headSize + kTailRead ? size : headSize));
    const std::string_view tail(tailBytes, static_cast<std::size_t>(size - tailStart));
    if (!head.empty())
        file.ReadAt(0, headBytes, head.size());
    if (!tail.empty())
        file.ReadAt(tailStart, tailBytes, tail.size());
    const auto headEnd = static_cast<std::int64_t>(head.size());
    const ReadBytesAt read = [&](std::int64_t position, char* buffer, std::size_t count) {
        const std::int64_t end = position + static_cast<std::int64_t>(count);
        if (count == 0)
            return;
        if (position >= 0 && end <= headEnd)
            std::memcpy(buffer, head.data() + position, count);
        else if (position >= tailStart && end <= size)
            std::memcpy(buffer, tail.data() + (position - tailStart), count);
        else
            file.ReadAt(position, buffer, count);
    };
    FileLayout layout;
    layout.end = ReadFileEnd(size, read);
    // Most files begin with no tag: their head is not copied again to be asked.
    if (head.size() >= 3 && head.compare(0, 3, "ID3") == 0)
        layout.id3v2 = ReadID3v2Tag(size, read);
    layout.audio = ReadAudioStart(file, AudioEndOf(layout.end), head);
    return layout;
}

FileLayout ReadFileLayout(const std::string& path)
{
    File file = File::OpenForReading(path);
    FileLayout layout = ReadFileLayout(file);
    file.Close();
    return layout;
}

} // namespace quillmark
