#include "platform/FileAccess.h"

#include "platform/CopyInProgress.h"
#include "platform/FileSystem.h"
#include "platform/IoError.h"
#include "platform/StatIdentity.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quillmark {
namespace {

// Calls transfer(bytes done so far) until count bytes have moved. A call that moves nothing means
// the file ended (or the disk is full) before all were moved: a short read or write is an error.
template <typename Transfer>
void TransferAll(const char* operation, const std::string& path, std::size_t count, Transfer transfer)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t moved = transfer(done);
        if (moved < 0) {
            if (errno == EINTR)
                continue;
            throw IoError(operation, path, errno);
        }
        if (moved == 0)
            throw IoError(operation, path, 0, "fewer bytes than requested");
        done += static_cast<std::size_t>(moved);
    }
}

// The names of a file's extended attributes (access lists among them: the system keeps a file's
// POSIX ACL as the attribute "system.posix_acl_access"). None where the file system has none.
std::vector<std::string> AttributeNames(const File& file)
{
    std::vector<char> list;
    for (;;) {
        const ssize_t size = ::flistxattr(file.descriptor(), nullptr, 0);
        if (size < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP))
            return {};
        if (size < 0)
            throw IoError("list attributes", file.path(), errno);
        list.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(file.descriptor(), list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE)  // the list grew in between: ask again
            throw IoError("list attributes", file.path(), errno);
    }
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        const std::string name(list.data() + at);
        at += name.size() + 1;
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

// The system refuses this process the attribute, the owner or the mode (not the owner, not a
// member of the group, no right to a security label): the copy cannot carry them.
bool IsRefusal(int error)
{
    return error == EPERM || error == EACCES || error == ENOTSUP || error == EOPNOTSUPP;
}

// Gives the copy the original's extended attributes and access lists, and takes away those the
// copy got by itself (a folder's default access list). False where the system refuses one.
bool CopyAttributes(const File& original, File& copy)
{
    const std::vector<std::string> names = AttributeNames(original);
    std::vector<char> value;
    for (const std::string& name : names) {
        ssize_t size = 0;
        for (;;) {
            size = ::fgetxattr(original.descriptor(), name.c_str(), nullptr, 0);
            if (size < 0)
                break;
            value.resize(static_cast<std::size_t>(size));
            size = ::fgetxattr(original.descriptor(), name.c_str(), value.data(), value.size());
            if (size >= 0 || errno != ERANGE)
                break;
        }
        if (size < 0) {
            if (errno == ENODATA)  // removed in between: nothing to carry
                continue;
            if (IsRefusal(errno))
                return false;
            throw IoError("read attributes", original.path(), errno);
        }
        if (::fsetxattr(copy.descriptor(), name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0) {
            if (IsRefusal(errno))
                return false;
            throw IoError("write attributes", copy.path(), errno);
        }
    }
    for (const std::string& name : AttributeNames(copy)) {
        if (std::find(names.begin(), names.end(), name) != names.end())
            continue;
        if (::fremovexattr(copy.descriptor(), name.c_str()) != 0 && errno != ENODATA) {
            if (IsRefusal(errno))
                return false;
            throw IoError("write attributes", copy.path(), errno);
        }
    }
    return true;
}

// Makes the filled copy the original's stand-in: attributes and access lists first, then the mode,
// which sets the access list's mask from the group bits as the original has it. Last, because a
// write by an ordinary user clears the set-group-id bit. The system drops a set-group-id bit
// silently where the user is not in the group, so the result is checked, not assumed.
bool TakeIdentity(const File& original, const FileIdentity& identity, File& copy)
{
    if (!CopyAttributes(original, copy))
        return false;
    if (::fchmod(copy.descriptor(), identity.mode) != 0) {
        if (IsRefusal(errno))
            return false;
        throw IoError("change mode", copy.path(), errno);
    }
    const FileIdentity taken = copy.Identity();
    return taken.owner == identity.owner && taken.group == identity.group && taken.mode == identity.mode;
}

// The rename is not done, and the copy is deleted, unless the path still names the file that was
// copied, unchanged: a file that another program replaced or removed meanwhile must stay as that
// program left it. (Between this check and the rename a few microseconds remain; the system has
// no rename that compares first.)
void RequireUnchanged(const std::string& path, const FileIdentity& copied)
{
    const std::optional<FileIdentity> now = QueryFileIdentity(path);
    if (!now)
        throw IoError("replace", path, ENOENT, "the file was removed while it was copied");
    if (!now->UnchangedSince(copied))
        throw IoError("replace", path, 0, "the file was replaced or changed while it was copied");
}

} // namespace

File File::OpenRegularFile(const std::string& path, bool forWriting)
{
    const int fd = ::open(path.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw IoError("open", path, errno);
    File file(fd, path);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throw IoError("open", path, errno);
    if (!S_ISREG(info.st_mode))
        throw IoError("open", path, 0, "not a regular file");
    // Root may write anything, but a read-only file must be refused to everybody.
    if (forWriting && (info.st_mode & S_IWUSR) == 0)
        throw IoError("open", path, EACCES, "the file is read-only");
    file.sizeWhenOpened_ = info.st_size;
    // O_NONBLOCK only kept the open from hanging on a FIFO or a device. It stays set: only regular
    // files get this far, and Linux ignores it for them. Clearing it took two more system calls
    // for every file a job touches.
    return file;
}

File File::OpenExisting(const std::string& path)
{
    return OpenRegularFile(path, true);
}

File File::OpenForReading(const std::string& path)
{
    return OpenRegularFile(path, false);
}

File File::CreateNew(const std::string& path, mode_t permissions)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, permissions & 0777);
    if (fd < 0)
        throw IoError("create", path, errno);
    File file(fd, path);
    // The umask may have narrowed the bits; the copy must carry exactly the original's.
    if (::fchmod(fd, permissions & 0777) != 0)
        throw IoError("create", path, errno);
    return file;
}

File File::CreateFirstFree(const std::function<std::string(int attempt)>& nameFor, int attempts,
                           mode_t permissions)
{
    std::string first;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::string candidate = nameFor(attempt);
        if (candidate.empty())
            continue;
        if (first.empty())
            first = candidate;
        try {
            return CreateNew(candidate, permissions);
        } catch (const IoError& error) {
            if (error.errorNumber() != EEXIST)
                throw;
        }
    }
    throw IoError("create", first, EEXIST, "no free temporary name");
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), sizeWhenOpened_(other.sizeWhenOpened_)
{
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        sizeWhenOpened_ = other.sizeWhenOpened_;
    }
    return *this;
}

File::~File()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::int64_t File::Size() const
{
    struct stat info {};
    if (::fstat(fd_, &info) != 0)
        throw IoError("size", path_, errno);
    return info.st_size;
}

FileIdentity File::Identity() const
{
    struct stat info {};
    if (::fstat(fd_, &info) != 0)
        throw IoError("identity", path_, errno);
    return IdentityFromStat(info);
}

void File::Seek(std::int64_t position)
{
    if (position < 0)
        throw IoError("seek", path_, EINVAL, "position before the start of the file");
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0)
        throw IoError("seek", path_, errno);
}

void File::Read(void* buffer, std::size_t count)
{
    auto* bytes = static_cast<char*>(buffer);
    TransferAll("read", path_, count, [&](std::size_t done) { return ::read(fd_, bytes + done, count - done); });
}

void File::Write(const void* buffer, std::size_t count)
{
    const auto* bytes = static_cast<const char*>(buffer);
    TransferAll("write", path_, count, [&](std::size_t done) { return ::write(fd_, bytes + done, count - done); });
}

void File::ReadAt(std::int64_t position, void* buffer, std::size_t count)
{
    if (position < 0)
        throw IoError("seek", path_, EINVAL, "position before the start of the file");
    auto* bytes = static_cast<char*>(buffer);
    TransferAll("read", path_, count, [&](std::size_t done) {
        return ::pread(fd_, bytes + done, count - done, static_cast<off_t>(position) + static_cast<off_t>(done));
    });
}

void File::WriteAt(std::int64_t position, const void* buffer, std::size_t count)
{
    if (position < 0)
        throw IoError("seek", path_, EINVAL, "position before the start of the file");
    const auto* bytes = static_cast<const char*>(buffer);
    TransferAll("write", path_, count, [&](std::size_t done) {
        return ::pwrite(fd_, bytes + done, count - done, static_cast<off_t>(position) + static_cast<off_t>(done));
    });
}

void File::CopyTo(File& destination, std::int64_t count)
{
    const off_t start = ::lseek(fd_, 0, SEEK_CUR);
    if (start < 0)
        throw IoError("seek", path_, errno);
    const off_t destinationStart = ::lseek(destination.fd_, 0, SEEK_CUR);
    if (destinationStart < 0)
        throw IoError("seek", destination.path_, errno);
    const off_t end = start + static_cast<off_t>(count);
    if (Size() < end)
        throw IoError("read", path_, 0, "fewer bytes than requested");
    // A hole may be skipped only where nothing is in the destination yet to be overwritten.
    const bool keepHoles = destination.Size() <= destinationStart;

    constexpr off_t kBlock = 1 << 20;
    bool inKernel = true;
    std::vector<char> buffer;
    off_t position = start;
    while (position < end) {
        off_t dataEnd = end;
        if (keepHoles) {
            // The next data at or after position, and the hole that ends it. A file system that
            // cannot tell holes answers with all of the file as data.
            const off_t data = ::lseek(fd_, position, SEEK_DATA);
            if (data < 0 && errno == ENXIO)
                break;  // only a hole is left before the end
            if (data > position) {
                position = std::min(data, end);
                continue;
            }
            const off_t hole = data < 0 ? -1 : ::lseek(fd_, position, SEEK_HOLE);
            if (hole > position)
                dataEnd = std::min(hole, end);
        }
        while (position < dataEnd) {
            const auto block = static_cast<std::size_t>(std::min(dataEnd - position, kBlock));
            const off_t target = destinationStart + (position - start);
            if (inKernel) {
                loff_t from = position, to = target;
                const ssize_t copied = ::copy_file_range(fd_, &from, destination.fd_, &to, block, 0);
                if (copied > 0) {
                    position += copied;
                    continue;
                }
                if (copied == 0)
                    throw IoError("read", path_, 0, "fewer bytes than requested");
                if (errno == EINTR)
                    continue;
                // File systems and kernels that cannot copy these two files in the kernel say so
                // before anything was copied; the buffer takes over from where the copy is.
                if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF)
                    throw IoError("copy", destination.path_, errno);
                inKernel = false;
            }
            buffer.resize(block);
            ReadAt(position, buffer.data(), block);
            destination.WriteAt(target, buffer.data(), block);
            position += static_cast<off_t>(block);
        }
    }
    // A hole at the end is no data to write: the size says where the copy ends.
    const off_t destinationEnd = destinationStart + static_cast<off_t>(count);
    if (destination.Size() < destinationEnd)
        destination.Truncate(destinationEnd);
    Seek(end);
    destination.Seek(destinationEnd);
}

void File::Truncate(std::int64_t size)
{
    if (size < 0)
        throw IoError("truncate", path_, EINVAL, "negative size");
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
        throw IoError("truncate", path_, errno);
}

void File::Flush()
{
    if (::fsync(fd_) != 0)
        throw IoError("flush", path_, errno);
}

void File::StartFlush()
{
    // Only a head start for Flush, which reports what goes wrong; a file system without it loses nothing.
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void File::Close()
{
    const int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0)
        throw IoError("close", path_, errno);
}

bool ReplaceAtomically(const std::string& path, const ReplacementFile& replacement, const std::function<void(File&)>& fill)
{
    const File* original = replacement.standsInFor;
    const FileIdentity identity = original != nullptr ? original->Identity() : FileIdentity{};

    std::optional<File> created;
    {
        EndingSignalsHeld held;
        created.emplace(File::CreateFirstFree(replacement.nameFor, replacement.attempts, replacement.permissions));
        MarkCopyInProgress(created->path());
    }
    File copy = std::move(*created);
    const std::string copyPath = copy.path();
    const auto dropCopy = [&copyPath] {
        EndingSignalsHeld held;
        ::unlink(copyPath.c_str());
        ClearCopyInProgress();
    };
    try {
        if (original != nullptr) {
            // Owner and group first, as only the system's administrator may give a file away,
            // and before the bytes, which are not worth copying for a copy that cannot keep them.
            if (::fchown(copy.descriptor(), identity.owner, identity.group) != 0) {
                if (!IsRefusal(errno))
                    throw IoError("change owner", copyPath, errno);
                dropCopy();
                return false;
            }
        } else if (replacement.owner && ::fchown(copy.descriptor(), replacement.owner->first, replacement.owner->second) != 0) {
            // Not owner and not root: the new file is ours, as a file we create would be anyway.
        }
        fill(copy);
        if (original != nullptr && !TakeIdentity(*original, identity, copy)) {
            dropCopy();
            return false;
        }
        copy.Flush();
        copy.Close();
        if (original != nullptr)
            RequireUnchanged(path, identity);
        EndingSignalsHeld held;
        if (::rename(copyPath.c_str(), path.c_str()) != 0)
            throw IoError("rename", copyPath, errno);
        ClearCopyInProgress();
    } catch (...) {
        dropCopy();
        throw;
    }
    SyncDirectoryOf(path);
    return true;
}

} // namespace quillmark
