#pragma once
// Byte-wise access to one existing or new regular file, closed when the object goes away.
// Every failure raises IoError: a failed open, a position before the start, a short read or write.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>

namespace quillmark {

#ifdef _WIN32
// Windows has no owner and group numbers; a new file gets its owner from the folder's rights.
using uid_t = unsigned long;
using gid_t = unsigned long;
#endif

class File {
public:
    // Opens an existing regular file for reading and writing, also where only reading follows.
    // A file with the read-only attribute (owner-write bit cleared) is refused, for root too.
    // Others may go on reading and writing it while it is open, but not delete or rename it.
    static File OpenExisting(const std::string& path);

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
    // Copies count bytes from this file's position to the destination's position, both moved on:
    // inside the kernel where the file system can, through a buffer where not. Raises as Read
    // and Write do, also for a source that ends before count bytes.
    void CopyTo(File& destination, std::int64_t count);
    void Truncate(std::int64_t size);         // cuts the file to size bytes
    void Flush();                             // waits until the bytes are on the disk
    void StartFlush();                        // starts writing them out and returns; never raises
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
    NativeHandle fd_ = kClosed;
    std::string path_;
    std::int64_t sizeWhenOpened_ = 0;
};

// How the new file of ReplaceAtomically is made: its free name (as File::CreateFirstFree takes
// it), its permission bits and, where it should keep another's, its owner and group.
struct ReplacementFile {
    std::function<std::string(int attempt)> nameFor;
    int attempts = 1000;
    mode_t permissions = 0600;
    std::optional<std::pair<uid_t, gid_t>> owner;
};

// Fills in what a replacement of the file at path keeps of it: on Linux its permission bits and
// its owner and group; on Windows nothing (a new file's attributes are archive alone). False, with
// nothing changed, when the file cannot be asked about.
bool KeepOwnershipOf(const std::string& path, ReplacementFile& replacement);

// Puts a new file in path's place without ever leaving a half-written one: creates it beside
// path under a free name, lets fill write it, flushes it to the disk and renames it over path in
// one step, then flushes the folder. On any failure the new file is deleted, path is untouched
// and the IoError (or fill's exception) is raised. On Windows nobody may hold path open (Windows
// refuses to replace an open file: fill closes what it read from), and a read-only path is refused.
void ReplaceAtomically(const std::string& path, const ReplacementFile& replacement,
                       const std::function<void(File&)>& fill);

} // namespace quillmark
