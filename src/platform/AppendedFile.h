// SPDX-License-Identifier: MIT
#pragma once
// A file that only grows at its end and that several processes write at once (the journal of
// runs): each Append lands whole after whatever the others appended, and a Replace puts a new file
// in its place without losing what another process appends meanwhile. Failures raise IoError.
#include <cstdint>
#include <functional>
#include <optional>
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

    // Writes the lines after the file's last byte under an exclusive lock that every Append and
    // Replace of every process takes; where the path names a new file by then (another process's
    // Replace), that one is opened and written. An empty file gets firstLine before them; a file
    // whose last line a killed writer left unfinished gets a line end first, so that the new
    // lines stand on their own. A write that fails (a full disk) is cut off again, so that the
    // file ends where it did. Answers the file's size afterwards. before, where given, receives
    // the last bytes (up to 4096) the file held before the lines, read under the same lock.
    std::int64_t Append(std::string_view lines, std::string_view firstLine, std::string* before = nullptr);
    // Waits until what was appended is on the disk (Linux fdatasync; Windows FlushFileBuffers).
    void FlushData();
    // Under the same lock: rewrite gets the whole file and answers the bytes to put in its place,
    // or nothing to leave it; the new bytes go to a new file beside it that is flushed and renamed
    // over it (ReplaceAtomically), and this object then appends to that one.
    void Replace(const std::function<std::optional<std::string>(const std::string& whole)>& rewrite);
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
    NativeHandle handle_ = kClosed;
    std::string path_;
};

} // namespace quillmark
