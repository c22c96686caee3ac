// SPDX-License-Identifier: MIT
#include "platform/FileSystem.h"

#include "text/Paths.h"
#include "platform/StatIdentity.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmark {

std::optional<FileAttributes> GetFileAttributes(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return info.st_mode & 07777;
}

bool SetFileAttributes(const std::string& path, FileAttributes attributes)
{
    return ::chmod(path.c_str(), attributes & 07777) == 0;
}

bool IsReadOnly(FileAttributes attributes)
{
    return (attributes & S_IWUSR) == 0;
}

bool IsArchiveOnly(FileAttributes attributes)
{
    return !IsReadOnly(attributes);
}

bool SetArchiveOnly(const std::string& path)
{
    const auto attributes = GetFileAttributes(path);
    if (!attributes)
        return false;
    return SetArchiveOnly(path, *attributes);
}

bool SetArchiveOnly(const std::string& path, FileAttributes current, const WalkRoot* walked)
{
    if (!IsReadOnly(current))
        return true;
    // The C library refuses a link here (EOPNOTSUPP) and changes a file's mode without a window
    // for a swap.
    if (walked != nullptr)
        return ::fchmodat(AT_FDCWD, path.c_str(), (current | S_IWUSR) & 07777, AT_SYMLINK_NOFOLLOW) == 0;
    return SetFileAttributes(path, current | S_IWUSR);
}

bool RenameNoReplace(const std::string& from, const std::string& to, int* errorNumber)
{
    const auto fail = [errorNumber](int error) {
        if (errorNumber != nullptr)
            *errorNumber = error;
        return false;
    };
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return fail(errno);
    // The file system cannot rename without replacing: link the new name (which fails when it
    // exists), then drop the old one. Neither step can replace a file.
    if (::link(from.c_str(), to.c_str()) != 0)
        return fail(errno);
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        return fail(error);
    }
    return true;
}

bool DeleteFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

void SyncDirectoryOf(const std::string& path)
{
    const std::string directory = DirectoryPart(path);
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool SetCurrentFolder(const std::string& folder)
{
    return ::chdir(folder.c_str()) == 0;
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

PathKind KindOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {PathKind::Unknown, std::strerror(errno)};
    const FileAttributes attributes = info.st_mode & 07777;
    if (S_ISREG(info.st_mode))
        return {PathKind::Regular, {}, attributes, false, info.st_uid};
    if (S_ISDIR(info.st_mode))
        return {PathKind::Directory, {}, attributes, false, info.st_uid};
    return {PathKind::Other, {}, attributes, false, info.st_uid};
}

std::optional<FileIdentity> QueryFileIdentity(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return IdentityFromStat(info);
}

bool IsDirectory(const std::string& path)
{
    return KindOf(path).kind == PathKind::Directory;
}

namespace {

EntryInFolder EntryAt(const std::string& path)
{
    EntryInFolder entry;
    entry.name = FileNamePart(path);
    const std::string folder = DirectoryPart(path);
    struct stat info {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &info) == 0) {
        entry.known = true;
        entry.device = info.st_dev;
        entry.folder = info.st_ino;
    }
    return entry;
}

} // namespace

std::vector<EntryInFolder> EntriesOnTheWay(const std::string& path)
{
    // As many links as the system follows in one path before it answers ELOOP.
    constexpr int kMostLinks = 40;
    std::vector<EntryInFolder> entries;
    std::string current = path;
    for (int link = 0; link <= kMostLinks; ++link) {
        entries.push_back(EntryAt(current));
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            break;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
            break;
        target.resize(static_cast<std::size_t>(length));
        // A relative target is read from the link's folder.
        current = target.front() == '/' ? target : JoinPath(DirectoryPart(current), target);
    }
    return entries;
}

std::string ResolveLinks(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return path;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::string NameAsSystemCompares(const std::string& name)
{
    return name;
}

std::string WorkingFolder()
{
    char* folder = ::getcwd(nullptr, 0);
    if (folder == nullptr)
        return {};
    std::string result(folder);
    std::free(folder);
    return result;
}

} // namespace quillmark
