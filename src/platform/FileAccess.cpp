// SPDX-License-Identifier: MIT
#include "platform/FileAccess.h"

#include "platform/CopyInProgress.h"
#include "platform/FileSystem.h"
#include "platform/IoError.h"
#include "platform/StatIdentity.h"
#include "platform/WalkRoot.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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

} // namespace

File File::OpenRegularFile(const std::string& path, bool forWriting, AccessTime access, const WalkRoot* walked)
{
    const int flags = (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                      (walked != nullptr ? O_NOFOLLOW : 0);
    int fd = -1;
    if (access == AccessTime::Kept)
        fd = ::open(path.c_str(), flags | O_NOATIME);
    // Only the owner and root may open with O_NOATIME: anybody else reads as any read moves it.
    if (access == AccessTime::Moves || (fd < 0 && errno == EPERM))
        fd = ::open(path.c_str(), flags);
    if (fd < 0 && walked != nullptr && errno == ELOOP)
        throw LinkNotFollowed("open", path, errno);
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
    file.allocatedWhenOpened_ = static_cast<std::int64_t>(info.st_blocks) * 512;
    file.attributesWhenOpened_ = info.st_mode & 07777;
    file.identityWhenOpened_ = IdentityFromStat(info);
    file.deviceWhenOpened_ = info.st_dev;
    file.deviceKnown_ = true;
    const auto nanoseconds = [](const struct timespec& time) {
        return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
    };
    file.timesWhenOpened_ = {nanoseconds(info.st_atim), nanoseconds(info.st_mtim)};
    // O_NONBLOCK only kept the open from hanging on a FIFO or a device. It stays set: only regular
    // files get this far, and Linux ignores it for them. Clearing it took two more system calls
    // for every file a job touches.
    return file;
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

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), sizeWhenOpened_(other.sizeWhenOpened_),
      allocatedWhenOpened_(other.allocatedWhenOpened_), attributesWhenOpened_(other.attributesWhenOpened_),
      timesWhenOpened_(other.timesWhenOpened_), identityWhenOpened_(other.identityWhenOpened_), deviceWhenOpened_(other.deviceWhenOpened_),
      deviceKnown_(other.deviceKnown_)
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
        allocatedWhenOpened_ = other.allocatedWhenOpened_;
        attributesWhenOpened_ = other.attributesWhenOpened_;
        timesWhenOpened_ = other.timesWhenOpened_;
        identityWhenOpened_ = other.identityWhenOpened_;
        deviceWhenOpened_ = other.deviceWhenOpened_;
        deviceKnown_ = other.deviceKnown_;
    }
    return *this;
}

File::~File()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<FileIdentity> File::Identity() const
{
    return identityWhenOpened_;
}

std::int64_t File::Size() const
{
    struct stat info {};
    if (::fstat(fd_, &info) != 0)
        throw IoError("size", path_, errno);
    return info.st_size;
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

std::size_t File::ReadAtMost(std::int64_t position, void* buffer, std::size_t count)
{
    if (position < 0)
        throw IoError("seek", path_, EINVAL, "position before the start of the file");
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(fd_, bytes + done, count - done, static_cast<off_t>(position) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw IoError("read", path_, errno);
        done += static_cast<std::size_t>(got);
        // A regular file's read comes short only at its end: asking again would meet nothing.
        if (got == 0 || done < count)
            break;
    }
    return done;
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

void File::FlushData()
{
    if (::fdatasync(fd_) != 0)
        throw IoError("flush", path_, errno);
}

void File::SetTimes(const FileTimestamps& times)
{
    // Seconds rounded down, so that the nanoseconds are never negative: a time before 1970 with a
    // fraction (-1.5 s is -2 s and 500000000 ns) would otherwise be refused with EINVAL.
    const auto timespecOf = [](std::int64_t nanoseconds) {
        constexpr std::int64_t kPerSecond = 1000000000;
        std::int64_t seconds = nanoseconds / kPerSecond;
        if (nanoseconds % kPerSecond < 0)
            --seconds;
        struct timespec time {};
        time.tv_sec = static_cast<time_t>(seconds);
        time.tv_nsec = static_cast<long>(nanoseconds - seconds * kPerSecond);
        return time;
    };
    const struct timespec both[2] = {timespecOf(times.accessed), timespecOf(times.modified)};
    if (::futimens(fd_, both) != 0)
        throw IoError("set the times of", path_, errno);
}

void File::Close()
{
    const int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0)
        throw IoError("close", path_, errno);
}

void ReplaceAtomically(const std::string& path, const ReplacementFile& replacement, const std::function<void(File&)>& fill)
{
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
        if (replacement.owner && ::fchown(copy.descriptor(), replacement.owner->first, replacement.owner->second) != 0) {
            // Not owner and not root: the new file is ours, as a file we create would be anyway.
        }
        fill(copy);
        copy.Flush();
        copy.Close();
        EndingSignalsHeld held;
        if (::rename(copyPath.c_str(), path.c_str()) != 0)
            throw IoError("rename", copyPath, errno);
        ClearCopyInProgress();
    } catch (...) {
        dropCopy();
        throw;
    }
    SyncDirectoryOf(path);
}

FileSystemFlush::~FileSystemFlush()
{
    for (const System& system : systems_)
        ::close(system.handle);
}

std::size_t FileSystemFlush::Add(File& file)
{
    // A file never moves to another device while it is open: the open's own look tells.
    std::uint64_t device = file.deviceWhenOpened_;
    if (!file.deviceKnown_) {
        struct stat info {};
        if (::fstat(file.descriptor(), &info) != 0)
            throw IoError("flush", file.path(), errno);
        device = info.st_dev;
    }
    for (std::size_t at = 0; at < systems_.size(); ++at) {
        if (systems_[at].device == device)
            return at;
    }
    // A handle of its own, as the file's is closed when its work is done.
    const int handle = ::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (handle < 0)
        throw IoError("flush", file.path(), errno);
    systems_.push_back({device, handle, file.path()});
    return systems_.size() - 1;
}

std::vector<std::optional<IoError>> FileSystemFlush::Flush()
{
    std::vector<std::optional<IoError>> failures;
    failures.reserve(systems_.size());
    for (const System& system : systems_) {
        if (::syncfs(system.handle) == 0)
            failures.emplace_back();
        else
            failures.emplace_back(IoError("flush", system.path, errno));
    }
    return failures;
}

} // namespace quillmark
