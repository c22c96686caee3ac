// SPDX-License-Identifier: MIT
#pragma once
// Byte-wise access to one existing or new regular file, closed when the object goes away.
// Every failure raises IoError: a failed open, a position before the start, a short read or write.
#include <cstddef>
#include "platform/FileSystem.h"
#include "platform/IoError.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace quillmark {

class WalkRoot;

#ifdef _WIN32
// Windows has no owner and group numbers; a new file gets its owner from the folder's rights.
using uid_t = unsigned long;
using gid_t = unsigned long;
#endif

// A file's last access and last modification: Linux nanoseconds since 1970 (negative before it,
// as tar and rsync restore such times), Windows FILETIME ticks (100 ns since 1601, so 1969 is
// still positive). Only for giving a file back the times it had.
struct FileTimestamps {
    std::int64_t accessed = 0;
    std::int64_t modified = 0;
};

// Whether the reads of an open file may move its last access time, as any read may (Moves), or
// are to leave it as it was (Kept): for work that gives the file back its times, so that a file it
// only looked at, or failed to change, keeps its access time too. Linux opens with O_NOATIME where
// the system allows it (the file's owner, root) and as usual elsewhere; Windows, whose open itself
// moves the time (Wine), sets it back when the file is closed, where it moved and SetTimes was not
// called.
enum class AccessTime { Moves, Kept };

class File {
public:
    // Opens an existing regular file for reading and writing, also where only reading follows.
    // A file with the read-only attribute (owner-write bit cleared) is refused, for root too.
    // Others may go on reading and writing it while it is open, but not delete or rename it.
    // walked: the path is one a walk listed under that root, and a link in its place is refused
    // with LinkNotFollowed (WalkRoot.h); nullptr: a path the user named, links followed.
    static File OpenExisting(const std::string& path, AccessTime access = AccessTime::Moves,
                             const WalkRoot* walked = nullptr)
    {
        return OpenRegularFile(path, true, access, walked);
    }

    // Opens an existing regular file for reading only: for work that never writes, so that a file
    // the user may read but not write (read-only, or someone else's) can be read all the same.
    static File OpenForReading(const std::string& path, const WalkRoot* walked = nullptr,
                               AccessTime access = AccessTime::Moves)
    {
        return OpenRegularFile(path, false, access, walked);
    }

    // Creates a file that must not exist yet (an existing file is never touched), for reading
    // and writing, with exactly the permission bits given (Windows: read-only without owner-write).
    static File CreateNew(const std::string& path, mode_t permissions);

    // CreateNew on nameFor(0), nameFor(1) ... up to attempts names, skipping the names that exist
    // (and empty ones): a temporary file beside another never touches a file already there.
    static File CreateFirstFree(const std::function<std::string(int attempt)>& nameFor, int attempts,
                                mode_t permissions);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    std::int64_t Size() const;
    // The size that OpenExisting saw, without asking the system again: for work that opens a
    // file only to read or write near its end at once.
    std::int64_t SizeWhenOpened() const noexcept { return sizeWhenOpened_; }
    void Seek(std::int64_t position);         // a negative position raises IoError
    void Read(void* buffer, std::size_t count);
    void Write(const void* buffer, std::size_t count);
    // Read and Write at a position, leaving the file's own position where it was.
    void ReadAt(std::int64_t position, void* buffer, std::size_t count);
    void WriteAt(std::int64_t position, const void* buffer, std::size_t count);
    // ReadAt up to count bytes, fewer where the file ends first: how many were read (a regular
    // file's read that comes short is taken for its end). A check that the file still ends where
    // it did reads one byte past that end, and meets none.
    std::size_t ReadAtMost(std::int64_t position, void* buffer, std::size_t count);
    void Truncate(std::int64_t size);         // cuts the file to size bytes
    void Flush();                             // waits until the bytes and all metadata are on the disk
    // Waits until the bytes and the size are on the disk (Linux: fdatasync; Windows: as Flush).
    void FlushData();
    // The file's last access and last modification as they were before it was opened, in the
    // system's own units (only to be given back to SetTimes), without asking the system again;
    // and setting them on the open file. SetTimes raises where the system refuses (Linux: a file
    // of another owner, even where it may be written).
    const FileTimestamps& TimesWhenOpened() const noexcept { return timesWhenOpened_; }
    void SetTimes(const FileTimestamps& times);
    // Which file is open: Linux from what OpenExisting saw (the owner's number included), Windows
    // asked of the handle; nothing where the system cannot tell.
    std::optional<FileIdentity> Identity() const;
    // The bytes the file's blocks took on the disk when it was opened (Linux: st_blocks), for the
    // space an append needs; -1 where the system does not tell it with the open (Windows).
    std::int64_t AllocatedWhenOpened() const noexcept { return allocatedWhenOpened_; }
    // The file's attributes as the open found them (FileSystem.h), without asking again.
    FileAttributes AttributesWhenOpened() const noexcept { return attributesWhenOpened_; }
    void Close();                             // raises when the close reports a failure

#ifdef _WIN32
    using NativeHandle = void*;  // a Win32 HANDLE; null when closed
    static constexpr NativeHandle kClosed = nullptr;
#else
    using NativeHandle = int;    // a file descriptor; -1 when closed
    static constexpr NativeHandle kClosed = -1;
#endif
    NativeHandle descriptor() const noexcept { return fd_; }
    const std::string& path() const noexcept { return path_; }

private:
    File(NativeHandle fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    // OpenExisting (forWriting) and OpenForReading: the same checks, and the read-only refusal
    // where the file is to be written.
    static File OpenRegularFile(const std::string& path, bool forWriting, AccessTime access, const WalkRoot* walked);
    NativeHandle fd_ = kClosed;
    std::string path_;
    std::int64_t sizeWhenOpened_ = 0;
    std::int64_t allocatedWhenOpened_ = -1;
    FileAttributes attributesWhenOpened_ = 0;
    FileTimestamps timesWhenOpened_;
#ifndef _WIN32
    std::optional<FileIdentity> identityWhenOpened_;
    // The device the open's own look found the file on (FileSystemFlush::Add); unknown for a
    // file that was not looked at.
    std::uint64_t deviceWhenOpened_ = 0;
    bool deviceKnown_ = false;
    friend class FileSystemFlush;
#endif
#ifdef _WIN32
    // Windows moves the file's position with a read or write at an offset too: ReadAt and WriteAt
    // leave it moved, and the next Read or Write puts it back at position_ first.
    std::int64_t position_ = 0;
    bool positionMoved_ = false;
    void RestorePosition();
    // AccessTime::Kept, until SetTimes gives the file times of its own: the closing sets the
    // access time back where it moved.
    bool accessTimeToRestore_ = false;
    void RestoreAccessTime() noexcept;
    // The file's final path, where the walk's check at the open asked for it: Identity asks no
    // more for it then.
    std::wstring finalPath_;
#endif
};

// How the new file of ReplaceAtomically is made: its free name (as File::CreateFirstFree takes
// it), its permission bits and, where it should keep another's, its owner and group.
struct ReplacementFile {
    std::function<std::string(int attempt)> nameFor;
    int attempts = 1000;
    mode_t permissions = 0600;
    std::optional<std::pair<uid_t, gid_t>> owner;
};

// Puts a new file in path's place without ever leaving a half-written one: creates it beside
// path under a free name, lets fill write it, flushes it to the disk and renames it over path in
// one step, then flushes the folder. While it is written, a program ended by a signal deletes it
// (CopyInProgress.h). Returns once it is in place; on any failure the new file is deleted, path
// is untouched and the IoError (or fill's exception) is raised. On Windows nobody may hold path
// open (Windows refuses to replace an open file), and a read-only path is refused.
void ReplaceAtomically(const std::string& path, const ReplacementFile& replacement,
                       const std::function<void(File&)>& fill);

// Files whose writes reach the disk together: one flush of each file system they lie on (Linux:
// syncfs) instead of one flush of each file, which for many small changes is many times faster.
// syncfs also flushes whatever other programs wrote to that file system, and waits for it.
// Windows has no flush of a whole file system: there Add flushes the file itself, at once.
class FileSystemFlush {
public:
    FileSystemFlush() = default;
    FileSystemFlush(const FileSystemFlush&) = delete;
    FileSystemFlush& operator=(const FileSystemFlush&) = delete;
    ~FileSystemFlush();

    // The open file's writes are to reach the disk with Flush. Answers which of the file systems
    // added it lies on (0, 1 ...). Raises IoError where the file cannot be asked (Windows: where
    // its flush fails).
    std::size_t Add(File& file);
    // Flushes each file system added, in the order of their numbers: for each, the IoError of its
    // flush where it failed ("flush", the first file added there), nothing where everything written
    // there is on the disk. One failure stops none of the other flushes, so none is raised.
    [[nodiscard]] std::vector<std::optional<IoError>> Flush();

private:
    struct System {
        std::uint64_t device;
        File::NativeHandle handle;  // a handle of its own on a file there, closed with this object
        std::string path;           // the first file added there, which a failed flush names
    };
    std::vector<System> systems_;
};

} // namespace quillmark
