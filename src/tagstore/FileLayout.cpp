// SPDX-License-Identifier: MIT
#include "tagstore/FileLayout.h"

namespace quillmark {

FileLayout ReadFileLayout(File& file)
{
    FileLayout layout;
    layout.end = ReadFileEnd(file);
    layout.id3v2 = ReadID3v2Tag(file);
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
