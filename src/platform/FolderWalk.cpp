// SPDX-License-Identifier: MIT
#include "platform/FolderWalk.h"
#include "platform/FolderListing.h"

#include "platform/IoError.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillmark {
namespace {

EntryKind KindOfMode(mode_t mode)
{
    if (S_ISLNK(mode))
        return EntryKind::Link;
    if (S_ISDIR(mode))
        return EntryKind::Folder;
    return S_ISREG(mode) ? EntryKind::Regular : EntryKind::Other;
}

// The folder's entries, "." and ".." left out. The folder is opened
// without following a link at its last step (but for the top folder, which the user named): one
// that was swapped in for a listed folder since is not listed. The kind is the entry's own
// (lstat's); a link is looked through only to tell whether it leads to a folder.
FolderEntries ListFolder(const std::string& folder, bool top)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW));
    if (fd < 0)
        throw IoError("list", folder, errno);
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        const int error = errno;
        ::close(fd);
        throw IoError("list", folder, error);
    }
    FolderEntries entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (entry == nullptr)
            break;
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        EntryKind kind = EntryKind::Other;
        switch (entry->d_type) {
        case DT_REG: kind = EntryKind::Regular; break;
        case DT_DIR: kind = EntryKind::Folder; break;
        case DT_LNK: kind = EntryKind::Link; break;
        case DT_UNKNOWN: {
            // File systems that do not tell the kind in the listing (some network and FUSE ones).
            struct stat info {};
            if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;  // gone since it was listed
            kind = KindOfMode(info.st_mode);
            break;
        }
        default: break;
        }
        if (kind == EntryKind::Link) {
            struct stat target {};
            if (::fstatat(fd, entry->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode))
                kind = EntryKind::FolderLink;
        }
        entries.Add(name, kind);
    }
    const int error = errno;
    ::closedir(listing);
    if (error != 0)
        throw IoError("list", folder, error);
    return entries;
}

} // namespace

void WalkFolder(const std::string& folder, const FolderWalkCalls& calls)
{
    WalkListedFolders(folder, ListFolder, calls);
}

} // namespace quillmark
