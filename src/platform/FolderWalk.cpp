// SPDX-License-Identifier: MIT
#include "platform/FolderWalk.h"

#include "platform/IoError.h"
#include "text/Paths.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillmark {
namespace {

enum class Kind : unsigned char { Regular, Folder, Link, Other };

struct Entry {
    std::string name;
    Kind kind;
};

Kind KindOfMode(mode_t mode)
{
    if (S_ISLNK(mode))
        return Kind::Link;
    if (S_ISDIR(mode))
        return Kind::Folder;
    return S_ISREG(mode) ? Kind::Regular : Kind::Other;
}

// The folder's entries, "." and ".." left out, in byte order of their names. The folder is opened
// without following a link at its last step: one that was swapped in for a listed folder since
// is not listed. The kind is the entry's own (lstat's), not that of what a link leads to.
std::vector<Entry> ListFolder(const std::string& folder, bool followLink)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        throw IoError("list", folder, errno);
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        const int error = errno;
        ::close(fd);
        throw IoError("list", folder, error);
    }
    std::vector<Entry> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (entry == nullptr)
            break;
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        Kind kind = Kind::Other;
        switch (entry->d_type) {
        case DT_REG: kind = Kind::Regular; break;
        case DT_DIR: kind = Kind::Folder; break;
        case DT_LNK: kind = Kind::Link; break;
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
        entries.push_back({std::string(name), kind});
    }
    const int error = errno;
    ::closedir(listing);
    if (error != 0)
        throw IoError("list", folder, error);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

bool LeadsToFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void Walk(const std::string& folder, bool followLink, const FolderWalkCalls& calls)
{
    for (const Entry& entry : ListFolder(folder, followLink)) {
        switch (entry.kind) {
        case Kind::Folder:
            Walk(JoinPath(folder, entry.name), false, calls);
            break;
        case Kind::Regular:
            if (calls.wanted(entry.name))
                calls.file(JoinPath(folder, entry.name));
            break;
        case Kind::Link: {
            const std::string path = JoinPath(folder, entry.name);
            if (LeadsToFolder(path) || calls.wanted(entry.name))
                calls.skipped({path, SkipReason::SymbolicLink});
            break;
        }
        case Kind::Other:
            if (calls.wanted(entry.name))
                calls.skipped({JoinPath(folder, entry.name), SkipReason::NotRegularFile});
            break;
        }
    }
}

} // namespace

void WalkFolder(const std::string& folder, const FolderWalkCalls& calls)
{
    Walk(folder, true, calls);
}

} // namespace quillmark
