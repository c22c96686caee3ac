// SPDX-License-Identifier: MIT
#include "tagstore/FileLayout.h"

namespace quillmark {

std::int64_t AudioEndOf(const FileEnd& end)
{
    if (!end.blocks.empty())
        return end.blocks.front().offset;
    return end.tag ? end.size - static_cast<std::int64_t>(TagRecord::kSize) : end.size;
}

FileLayout ReadFileLayout(File& file)
{
    FileLayout layout;
    layout.end = ReadFileEnd(file);
    layout.id3v2 = ReadID3v2Tag(file);
    layout.audio = ReadAudioStart(file, AudioEndOf(layout.end));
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
