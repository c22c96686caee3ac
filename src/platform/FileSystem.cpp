// SPDX-License-Identifier: MIT
#include "platform/FileSystem.h"

#include "text/Paths.h"
#include "platform/IoError.h"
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

void SetFileAttributes(const std::string& path, FileAttributes attributes)
{
    if (::chmod(path.c_str(), attributes & 07777) != 0)
        throw IoError("set the attributes of", path, errno);
}

bool IsReadOnly(FileAttributes attributes)
{
    return (attributes & S_IWUSR) == 0;
}

bool IsArchiveOnly(FileAttributes attributes)
{
    return !IsReadOnly(attributes);
}

void SetArchiveOnly(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throw IoError("set the attributes of", path, errno);
    SetArchiveOnly(path, info.st_mode & 07777);
}

void SetArchiveOnly(const std::string& path, FileAttributes current, const WalkRoot* walked)
{
    if (!IsReadOnly(current))
        return;
    // The C library refuses a link here (EOPNOTSUPP) and changes a file's mode without a window
    // for a swap.
    if (walked != nullptr) {
        if (::fchmodat(AT_FDCWD, path.c_str(), (current | S_IWUSR) & 07777, AT_SYMLINK_NOFOLLOW) != 0)
            throw IoError("set the attributes of", path, errno);
        return;
    }
    SetFileAttributes(path, current | S_IWUSR);
}

void RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS)
        throw IoError("rename", from, errno);
    // The file system cannot rename without replacing: link the new name (which fails when it
    // exists), then drop the old one. Neither step can replace a file.
    if (::link(from.c_str(), to.c_str()) != 0)
        throw IoError("rename", from, errno);
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        throw IoError("rename", from, error);
    }
}

void DeleteFile(const std::string& path)
{
    if (::unlink(path.c_str()) != 0)
        throw IoError("delete", path, errno);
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

void SetCurrentFolder(const std::string& folder)
{
    if (::chdir(folder.c_str()) != 0)
        throw IoError("change to", folder, errno);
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

std::vector<EntryInFolder> EntriesOnTheWay(const std::string& path)
{
    // As many links as the system follows in one path before it answers ELOOP.
    constexpr int kMostLinks = 40;
    std::vector<EntryInFolder> entries;
    std::string current = path;
    for (int link = 0; link <= kMostLinks; ++link) {
        entries.push_back(EntryOf(current));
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
