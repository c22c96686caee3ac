// SPDX-License-Identifier: MIT
// The questions of FileSystem.h that both systems answer through the others: which folder entry a
// path names, and whether it names a folder.
#include "platform/FileSystem.h"

#include "text/Paths.h"

namespace quillmark {

EntryInFolder EntryOf(const std::string& path)
{
    EntryInFolder entry;
    entry.name = FileNamePart(path);
    const std::string folder = DirectoryPart(path);
    if (const std::optional<FileIdentity> identity = QueryFileIdentity(folder.empty() ? "." : folder)) {
        entry.known = true;
        entry.device = identity->device;
        entry.folder = identity->number;
    }
    return entry;
}

bool IsDirectory(const std::string& path)
{
    return KindOf(path).kind == PathKind::Directory;
}

} // namespace quillmark
