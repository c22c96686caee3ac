// SPDX-License-Identifier: MIT
#include "platform/AccessCheck.h"

#include "platform/AppendSpace.h"
#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/FreeSpaceMemo.h"
#include "platform/IoError.h"
#include "platform/StatIdentity.h"
#include "platform/WalkRoot.h"
#include "text/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace quillmark {
namespace {

// Whether the inode flags of the regular file or folder at path (as chattr sets them) refuse a
// change to it: an append-only file opens for writing only to append, which the tag's writes and
// cuts are not, and neither it nor an immutable one may be renamed; an append-only or immutable
// folder lets none of its entries be renamed. Asked by FS_IOC_GETFLAGS on the path opened for
// reading, which moves no time; false where the file system keeps no such flags (ENOTTY,
// EOPNOTSUPP, EINVAL) or the path does not open, so that nothing new is foreseen there.
bool ChangeForbiddenByFlags(const std::string& path, bool folder)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    int flags = 0;
    const bool known = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    return known && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

// File systems whose append may need a new block though the last one has room: copy-on-write
// ones write a changed block elsewhere, and an overlay copies a lower file up before it is
// written. Their allocation cannot tell whether an append fits.
bool AllocationCannotTell(const struct statfs& system)
{
    constexpr unsigned long kZfsMagic = 0x2fc12fc1;
    constexpr unsigned long kBcachefsMagic = 0xca451a4e;
    const auto type = static_cast<unsigned long>(system.f_type);
    return type == BTRFS_SUPER_MAGIC || type == OVERLAYFS_SUPER_MAGIC || type == kZfsMagic || type == kBcachefsMagic;
}

} // namespace

namespace {

// OpenRefusal's tests, in the open's order, of a path whose status is mode and owner.
std::string RefusalOf(const std::string& path, mode_t mode, uid_t owner, bool forWriting, bool clearingReadOnly)
{
    // The order is the open's: the open itself (a folder cannot be opened for writing), then
    // what File checks of the open file.
    if (forWriting && S_ISDIR(mode))
        return std::strerror(EISDIR);
    const uid_t self = ::geteuid();
    const bool readOnly = forWriting && (mode & S_IWUSR) == 0;
    const bool cleared = clearingReadOnly && readOnly && S_ISREG(mode) && (self == 0 || self == owner);
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK | (forWriting ? W_OK : 0), AT_EACCESS) != 0) {
        const int error = errno;
        // The owner is refused only by the bits that the clearing sets: after it, the owner's
        // bits decide, and reading needs their read bit.
        if (!(cleared && error == EACCES && (mode & S_IRUSR) != 0))
            return std::strerror(error);
    }
    // The open's last test of the inode, after the rights: append-only and immutable files.
    if (forWriting && S_ISREG(mode) && ChangeForbiddenByFlags(path, false))
        return std::strerror(EPERM);
    if (!S_ISREG(mode))
        return "not a regular file";
    if (readOnly && !cleared)
        return "the file is read-only";
    return {};
}

} // namespace

Refusal OpenRefusal(const std::string& path, bool forWriting, bool clearingReadOnly)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::strerror(errno);
    return RefusalOf(path, info.st_mode, info.st_uid, forWriting, clearingReadOnly);
}

Refusal OpenRefusal(const std::string& path, const PathKind& kind, bool forWriting, bool clearingReadOnly)
{
    mode_t type = 0;
    switch (kind.kind) {
    case PathKind::Unknown: return kind.failure;
    case PathKind::Regular: type = S_IFREG; break;
    case PathKind::Directory: type = S_IFDIR; break;
    // Not a regular file nor a folder: the tests tell nothing else of it.
    case PathKind::Other: type = S_IFIFO; break;
    }
    return RefusalOf(path, type | kind.attributes, kind.owner, forWriting, clearingReadOnly);
}

Refusal CreateRefusal(const std::string& folder)
{
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return std::strerror(errno);
    return {};
}

Refusal RenameRefusal(const std::string& path, const std::string& newName)
{
    const std::string folder = DirectoryPart(path).empty() ? std::string(".") : DirectoryPart(path);
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (newName.size() > static_cast<std::size_t>(longest > 0 ? longest : 255))
        return std::strerror(ENAMETOOLONG);
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return std::strerror(errno);
    struct stat folderInfo {};
    struct stat fileInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0 || ::lstat(path.c_str(), &fileInfo) != 0)
        return std::strerror(errno);
    const uid_t self = ::geteuid();
    if ((folderInfo.st_mode & S_ISVTX) != 0 && self != 0 && self != fileInfo.st_uid && self != folderInfo.st_uid)
        return std::strerror(EPERM);
    // The folder's entry cannot be taken away, nor the file itself renamed (a link has no flags).
    if (ChangeForbiddenByFlags(folder, true) || (S_ISREG(fileInfo.st_mode) && ChangeForbiddenByFlags(path, false)))
        return std::strerror(EPERM);
    return {};
}

namespace {

// SpaceRefusal's rule, once the file's size and blocks and its file system's numbers are known.
SpaceAnswer SpaceFor(const FileAllocation& known, std::int64_t bytes, std::uint64_t takenBefore,
                     const struct statfs& system, const struct statvfs& space)
{
    if (AllocationCannotTell(system))
        return {};
    const auto block = static_cast<std::int64_t>(space.f_frsize != 0 ? space.f_frsize : space.f_bsize);
    // Root may take the blocks kept back for it.
    const std::uint64_t freeBlocks = ::geteuid() == 0 ? space.f_bfree : space.f_bavail;
    const std::uint64_t freeBytes = freeBlocks * static_cast<std::uint64_t>(block);
    const FileAllocation file{known.size, known.allocated, block};
    const std::uint64_t needed = NewBlockBytes(file, bytes);
    if (!AppendNeedsMoreSpace(file, bytes, freeBytes > takenBefore ? freeBytes - takenBefore : 0))
        return {{}, needed};
    return {SystemErrorText(ENOSPC), needed};
}

} // namespace

SpaceAnswer SpaceRefusal(const std::string& path, std::int64_t bytes, std::uint64_t takenBefore)
{
    struct stat info {};
    struct statfs system {};
    struct statvfs space {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::statfs(path.c_str(), &system) != 0 ||
        ::statvfs(path.c_str(), &space) != 0)
        return {};
    return SpaceFor({info.st_size, static_cast<std::int64_t>(info.st_blocks) * 512, 0}, bytes, takenBefore, system,
                    space);
}

SpaceAnswer SpaceRefusal(const File& file, std::int64_t bytes, std::uint64_t takenBefore)
{
    const FileAllocation known{file.SizeWhenOpened(), file.AllocatedWhenOpened(), 0};
    // Bytes that the blocks the file has take need no new one, whatever the disk's block size: the
    // rule answers nothing new there, so its numbers are not asked for.
    if (known.allocated >= known.size && bytes <= known.allocated - known.size)
        return {};
    struct statfs system {};
    struct statvfs space {};
    if (::fstatfs(file.descriptor(), &system) != 0 || ::fstatvfs(file.descriptor(), &space) != 0)
        return {};
    return SpaceFor(known, bytes, takenBefore, system, space);
}

SpaceAnswer SpaceRefusal(const File& file, std::int64_t bytes, FreeSpaceMemo& memo, std::uint64_t device)
{
    const FileAllocation known{file.SizeWhenOpened(), file.AllocatedWhenOpened(), 0};
    if (known.allocated >= known.size && bytes <= known.allocated - known.size)
        return {};
    if (const std::optional<std::uint64_t> taken = memo.Take(device, known.size, known.allocated, bytes))
        return {{}, *taken};
    struct statfs system {};
    struct statvfs space {};
    if (::fstatfs(file.descriptor(), &system) != 0 || ::fstatvfs(file.descriptor(), &space) != 0)
        return {};
    const SpaceAnswer answer = SpaceFor(known, bytes, 0, system, space);
    // Where the allocation tells nothing, no append is refused, and none needs a block (block 0).
    const auto block = static_cast<std::int64_t>(space.f_frsize != 0 ? space.f_frsize : space.f_bsize);
    const std::uint64_t freeBlocks = ::geteuid() == 0 ? space.f_bfree : space.f_bavail;
    memo.Told(device, freeBlocks * static_cast<std::uint64_t>(block), AllocationCannotTell(system) ? 0 : block,
              !answer.refusal ? answer.newBytes : 0);
    return answer;
}

AccessTimeKept::AccessTimeKept(std::string path) : path_(std::move(path)) {}

AccessTimeKept::~AccessTimeKept() = default;

Refusal TimesRefusal(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::strerror(errno);
    const uid_t self = ::geteuid();
    return self == 0 || self == info.st_uid ? std::string() : std::string(std::strerror(EPERM));
}

Refusal TimesRefusal(const File& file)
{
    const std::optional<FileIdentity> identity = file.Identity();
    if (!identity)
        return TimesRefusal(file.path());
    const uid_t self = ::geteuid();
    return self == 0 || self == identity->owner ? std::string() : std::string(std::strerror(EPERM));
}

} // namespace quillmark
