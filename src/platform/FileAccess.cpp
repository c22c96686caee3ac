#include "platform/FileAccess.h"

#include "platform/FileSystem.h"
#include "platform/IoError.h"

#include <algorithm>
#include <cerrno>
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

File File::OpenExisting(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw IoError("open", path, errno);
    File file(fd, path);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throw IoError("open", path, errno);
    if (!S_ISREG(info.st_mode))
        throw IoError("open", path, 0, "not a regular file");
    // Root may write anything, but a read-only file must be refused to everybody.
    if ((info.st_mode & S_IWUSR) == 0)
        throw IoError("open", path, EACCES, "the file is read-only");
    file.sizeWhenOpened_ = info.st_size;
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
    constexpr std::int64_t kBlock = 1 << 20;
    bool inKernel = true;
    std::vector<char> buffer;
    while (count > 0) {
        const auto block = static_cast<std::size_t>(std::min(count, kBlock));
        if (inKernel) {
            const ssize_t copied = ::copy_file_range(fd_, nullptr, destination.fd_, nullptr, block, 0);
            if (copied > 0) {
                count -= copied;
                continue;
            }
            if (copied == 0)
                throw IoError("read", path_, 0, "fewer bytes than requested");
            if (errno == EINTR)
                continue;
            // File systems and kernels that cannot copy these two files in the kernel say so
            // before anything was copied; the buffer takes over from where the positions are.
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF)
                throw IoError("copy", destination.path_, errno);
            inKernel = false;
        }
        buffer.resize(block);
        Read(buffer.data(), block);
        destination.Write(buffer.data(), block);
        count -= static_cast<std::int64_t>(block);
    }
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

bool KeepOwnershipOf(const std::string& path, ReplacementFile& replacement)
{
    struct stat original {};
    if (::stat(path.c_str(), &original) != 0)
        return false;
    replacement.permissions = original.st_mode & 0777;
    // As root the copy would belong to root; it keeps the original's owner where it can.
    replacement.owner = std::make_pair(original.st_uid, original.st_gid);
    return true;
}

void ReplaceAtomically(const std::string& path, const ReplacementFile& replacement, const std::function<void(File&)>& fill)
{
    File copy = File::CreateFirstFree(replacement.nameFor, replacement.attempts, replacement.permissions);
    const std::string copyPath = copy.path();
    try {
        if (replacement.owner && ::fchown(copy.descriptor(), replacement.owner->first, replacement.owner->second) != 0) {
            // Not owner and not root: the new file is ours, as a file we create would be anyway.
        }
        fill(copy);
        copy.Flush();
        copy.Close();
        if (::rename(copyPath.c_str(), path.c_str()) != 0)
            throw IoError("rename", copyPath, errno);
    } catch (...) {
        ::unlink(copyPath.c_str());
        throw;
    }
    SyncDirectoryOf(path);
}

} // namespace quillmark
