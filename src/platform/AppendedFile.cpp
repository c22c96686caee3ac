// SPDX-License-Identifier: MIT
#include "platform/AppendedFile.h"

#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/IoError.h"
#include "platform/LinesInPieces.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <utility>

namespace quillmark {
namespace {

// Returns a descriptor for a regular file, making the file if it is missing. created is true only
// when this very call made it, which tells the caller that the directory has a new entry to sync.
int OpenForAppending(const std::string& path, bool& created)
{
    created = false;
    // Opened for reading too, because Append, ReadLines and ReplaceByLines read through the same
    // descriptor. O_APPEND puts each write at the file's end as it is at that moment.
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY | O_CREAT | O_EXCL, 0600);
        created = fd >= 0;
        // Another process made the file between the two opens: O_EXCL refuses it, and a plain open
        // takes the file that is there now.
        if (fd < 0 && errno == EEXIST)
            fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY);
    }
    if (fd < 0)
        throw IoError("open", path, errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISREG(info.st_mode) ? errno : EINVAL;
        ::close(fd);
        throw IoError("open", path, error, error == EINVAL ? "not a regular file" : std::string());
    }
    return fd;
}

// Writes all bytes; raises with the system's reason.
void WriteAll(int fd, const std::string& path, std::string_view bytes)
{
    // A write may take fewer bytes than asked, so the loop goes on with what is left.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A write that returns 0 sets no errno, so it is reported as a full disk.
        if (written <= 0)
            throw IoError("write", path, written < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

// Takes no lock: each operation locks for itself.
AppendedFile AppendedFile::Open(const std::string& path)
{
    bool created = false;
    const int fd = OpenForAppending(path, created);
    if (created)
        SyncDirectoryOf(path);
    return AppendedFile(fd, path);
}

// The moved-from object is left with kClosed, so its destructor closes nothing.
AppendedFile::AppendedFile(AppendedFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)), path_(std::move(other.path_))
{
}

AppendedFile& AppendedFile::operator=(AppendedFile&& other) noexcept
{
    // Without this test a self-assignment would close the descriptor it is meant to keep.
    if (this != &other) {
        if (handle_ != kClosed)
            ::close(handle_);
        handle_ = std::exchange(other.handle_, kClosed);
        path_ = std::move(other.path_);
    }
    return *this;
}

AppendedFile::~AppendedFile()
{
    if (handle_ != kClosed)
        ::close(handle_);
}

// On return this object holds the exclusive lock on the file that the path names at that check,
// and handle_ may be a different descriptor than before. The caller must Unlock.
void AppendedFile::LockCurrent()
{
    for (;;) {
        while (::flock(handle_, LOCK_EX) != 0) {
            if (errno != EINTR)
                throw IoError("lock", path_, errno);
        }
        // A Replace renames a new file over the path while holding the old one's lock: whoever
        // waited on the old file appends to the new one.
        struct stat open {}, named {};
        if (::fstat(handle_, &open) != 0)
            throw IoError("lock", path_, errno);
        // Device and inode together identify a file. A path that names nothing any more also leads
        // to the reopening below, which makes the file anew.
        if (::stat(path_.c_str(), &named) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino)
            return;
        bool created = false;
        // Opened before the old descriptor is closed, so that a failure leaves handle_ valid. The
        // new file is not locked yet and may itself be replaced, hence another round.
        const int fd = OpenForAppending(path_, created);
        ::close(handle_);
        handle_ = fd;
        if (created)
            SyncDirectoryOf(path_);
    }
}

void AppendedFile::Unlock() noexcept
{
    ::flock(handle_, LOCK_UN);
}

// Returns the file's size after the append. firstLine goes only into an empty file; before, if
// given, receives up to 4096 bytes from the end as it was.
std::int64_t AppendedFile::Append(std::string_view lines, std::string_view firstLine, std::string* before)
{
    LockCurrent();
    std::int64_t size = 0;
    try {
        struct stat info {};
        // Asked under the lock, since the size decides what is written first and where a failed
        // write is cut back to.
        if (::fstat(handle_, &info) != 0)
            throw IoError("write", path_, errno);
        if (before != nullptr) {
            // For a file of 10000 bytes this reads 4096 from offset 5904; one of 100 bytes is read
            // whole.
            const auto count = static_cast<std::size_t>(std::min<std::int64_t>(info.st_size, 4096));
            before->assign(count, '\0');
            const ssize_t got = count == 0 ? 0 : ::pread(handle_, before->data(), count, info.st_size - static_cast<off_t>(count));
            before->resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        }
        std::string start;
        // Starts as a newline, so a failed read adds no line break. A 10-byte file ending in "c"
        // gets "\n" before the 2-byte line "x\n" and ends at 13 bytes.
        char last = '\n';
        if (info.st_size == 0)
            start = firstLine;
        else if (::pread(handle_, &last, 1, info.st_size - 1) == 1 && last != '\n')
            start = "\n";
        try {
            if (!start.empty())
                WriteAll(handle_, path_, start);
            WriteAll(handle_, path_, lines);
        } catch (const IoError&) {
            // Part of it may have landed: cut back to where the file ended.
            (void)::ftruncate(handle_, info.st_size);
            throw;
        }
        size = info.st_size + static_cast<std::int64_t>(start.size() + lines.size());
    } catch (...) {
        Unlock();
        throw;
    }
    Unlock();
    return size;
}

// Append does not wait for the disk; a caller that needs its lines to last calls this afterwards.
void AppendedFile::FlushData()
{
    while (::fdatasync(handle_) != 0) {
        if (errno != EINTR)
            throw IoError("flush", path_, errno);
    }
}

// Reads at a given offset without moving the descriptor's own; 0 means the end of the file. It
// takes no lock, so its callers hold one.
std::size_t AppendedFile::ReadAt(std::int64_t offset, char* into, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::pread(handle_, into, size, static_cast<off_t>(offset));
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            throw IoError("read", path_, errno);
    }
}

// The lock is held while line runs. Calling Append on this object from there would release it
// early, and locking the same file through another object would wait forever.
void AppendedFile::ReadLines(const std::function<void(std::string_view line)>& line, std::size_t pieceBytes)
{
    LockCurrent();
    try {
        ForEachLineInPieces([this](std::int64_t offset, char* into, std::size_t size) { return ReadAt(offset, into, size); },
                            pieceBytes, line);
    } catch (...) {
        Unlock();
        throw;
    }
    Unlock();
}

// Reads the file twice under one lock: look sees the lines first, then rewrite() decides, and only
// if it agrees does put turn each line into what the new file gets.
void AppendedFile::ReplaceByLines(const LineRewrite& rewrite, std::size_t pieceBytes)
{
    LockCurrent();
    try {
        const ReadAtOffset readAt = [this](std::int64_t offset, char* into, std::size_t size) {
            return ReadAt(offset, into, size);
        };
        ForEachLineInPieces(readAt, pieceBytes, rewrite.look);
        if (rewrite.rewrite()) {
            ReplacementFile file;
            const std::string base = path_;
            // The names tried are the path with ".new", then ".new1", ".new2" and so on.
            file.nameFor = [&base](int attempt) { return base + ".new" + (attempt == 0 ? "" : std::to_string(attempt)); };
            file.permissions = 0600;
            // The new file is written a piece at a time, as the old one is read.
            (void)ReplaceAtomically(path_, file, [&](File& into) {
                std::string written;
                ForEachLineInPieces(readAt, pieceBytes, [&](std::string_view line) {
                    rewrite.put(line, written);
                    // Written out once a piece is full, so memory stays near pieceBytes however
                    // long the file is.
                    if (written.size() >= pieceBytes) {
                        into.Write(written.data(), written.size());
                        written.clear();
                    }
                });
                // What is left after the last full piece.
                if (!written.empty())
                    into.Write(written.data(), written.size());
            });
        }
    } catch (...) {
        Unlock();
        throw;
    }
    // The lock on the old file lets the waiting writers on to the new one; this object goes there
    // with its next Append.
    Unlock();
}

} // namespace quillmark
