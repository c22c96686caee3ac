// SPDX-License-Identifier: MIT
#pragma once
// A file that only grows at its end and that several processes write at once (the journal of
// runs): each Append lands whole after whatever the others appended, and a ReplaceByLines puts a
// new file in its place without losing what another process appends meanwhile. The file is read
// in pieces (LinesInPieces.h), never held whole. Failures raise IoError.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quillmark {

class AppendedFile {
public:
    // Opens the file at path, created (mode 0600, its folder flushed) where it is missing.
    static AppendedFile Open(const std::string& path);

    AppendedFile(AppendedFile&& other) noexcept;
    AppendedFile& operator=(AppendedFile&& other) noexcept;
    AppendedFile(const AppendedFile&) = delete;
    AppendedFile& operator=(const AppendedFile&) = delete;
    ~AppendedFile();

    // Writes the lines after the file's last byte under an exclusive lock that every Append,
    // ReadLines and ReplaceByLines of every process takes; where the path names a new file by then (another process's
    // Replace), that one is opened and written. An empty file gets firstLine before them; a file
    // whose last line a killed writer left unfinished gets a line end first, so that the new
    // lines stand on their own. A write that fails (a full disk) is cut off again, so that the
    // file ends where it did. Answers the file's size afterwards. before, where given, receives
    // the last bytes (up to 4096) the file held before the lines, read under the same lock.
    std::int64_t Append(std::string_view lines, std::string_view firstLine, std::string* before = nullptr);
    // Waits until what was appended is on the disk (Linux fdatasync; Windows FlushFileBuffers).
    void FlushData();
    // The size of the pieces the file is read in; tests set it small, to straddle lines.
    static constexpr std::size_t kPieceBytes = 64 * 1024;

    // Under the same lock: hands line each line of the file in turn, with its line end (the last
    // may lack one).
    void ReadLines(const std::function<void(std::string_view line)>& line, std::size_t pieceBytes = kPieceBytes);

    // A rewrite in two passes over the file's lines, which decides what to keep from the first.
    struct LineRewrite {
        std::function<void(std::string_view line)> look;  // the first pass: each line in turn
        std::function<bool()> rewrite;                     // after it: whether to replace the file
        // The second pass, the same lines in the same order: appends to into what the new file
        // holds in the line's place (nothing, to drop it).
        std::function<void(std::string_view line, std::string& into)> put;
    };
    // Under the same lock: the two passes, the second writing a new file beside this one that is
    // flushed and renamed over it (ReplaceAtomically); this object then appends to the new one.
    // Windows renames over no open file: there the handle, and its lock, go just before the rename,
    // and a file another process holds open is not replaced (raised). A failure leaves the file as
    // it was.
    void ReplaceByLines(const LineRewrite& rewrite, std::size_t pieceBytes = kPieceBytes);
    const std::string& path() const noexcept { return path_; }

#ifdef _WIN32
    using NativeHandle = void*;
    static constexpr NativeHandle kClosed = nullptr;
#else
    using NativeHandle = int;
    static constexpr NativeHandle kClosed = -1;
#endif

private:
    AppendedFile(NativeHandle handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    // Takes the lock on the file the path names now, reopening it where another process replaced it.
    void LockCurrent();
    void Unlock() noexcept;
    // Reads from the open handle at offset; for ForEachLineInPieces.
    std::size_t ReadAt(std::int64_t offset, char* into, std::size_t size);
    NativeHandle handle_ = kClosed;
    std::string path_;
};

} // namespace quillmark
