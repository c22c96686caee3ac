// SPDX-License-Identifier: MIT
#include "platform/FileAccess.h"

#include "platform/FileSystem.h"
#include "platform/IoError.h"
#include "platform/Win32Support.h"
#include "platform/WalkRoot.h"

#include "platform/CopyInProgress.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace quillmark {
namespace {

using win32::SystemPath;

HANDLE AsHandle(File::NativeHandle handle)
{
    return static_cast<HANDLE>(handle);
}

LARGE_INTEGER Offset(std::int64_t position)
{
    LARGE_INTEGER offset;
    offset.QuadPart = position;
    return offset;
}

// Calls transfer(bytes done so far, bytes to move) until count bytes have moved. A call that moves
// nothing means the file ended before all were moved: a short read or write is an error.
template <typename Transfer>
void TransferAll(const char* operation, const std::string& path, std::size_t count, Transfer transfer)
{
    constexpr std::size_t kMostAtOnce = 1 << 30;  // ReadFile and WriteFile take 32-bit counts
    std::size_t done = 0;
    while (done < count) {
        DWORD moved = 0;
        if (!transfer(done, static_cast<DWORD>(std::min(count - done, kMostAtOnce)), moved))
            throw win32::LastError(operation, path);
        if (moved == 0)
            throw IoError(operation, path, 0, "fewer bytes than requested");
        done += moved;
    }
}

std::int64_t Ticks(const FILETIME& time)
{
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// Why the open of the path failed, where the system's own answer says the wrong thing: CreateFileW
// opens no folder and refuses a read-only file to be written, both as "access denied". Asked only
// after the open failed, so that an open that succeeds costs no look at the path before it.
IoError OpenFailure(const std::wstring& systemPath, const std::string& path, bool forWriting)
{
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
        const DWORD attributes = ::GetFileAttributesW(systemPath.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return IoError("open", path, 0, "not a regular file");
        if (attributes != INVALID_FILE_ATTRIBUTES && forWriting && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
            return IoError("open", path, ERROR_ACCESS_DENIED, "the file is read-only");
    }
    ::SetLastError(error);
    return win32::LastError("open", path);
}

} // namespace

File File::OpenRegularFile(const std::string& path, bool forWriting, AccessTime access, const WalkRoot* walked)
{
    const std::wstring systemPath = SystemPath(path);
    const HANDLE handle = ::CreateFileW(systemPath.c_str(), forWriting ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw OpenFailure(systemPath, path, forWriting);
    File file(handle, path);
    // The attributes and times from the open handle: the open sets no time of its own (a read
    // moves the access time), so they are the file's times before it was opened.
    FILE_BASIC_INFO basic {};
    if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        throw win32::LastError("open", path);
    // Windows refuses a read-only file to everybody; Wine lets root open it.
    if (forWriting && (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
        throw IoError("open", path, ERROR_ACCESS_DENIED, "the file is read-only");
    // Wine shows a Unix link to a file as a plain file, and opens its target: only the final path
    // of what was opened tells.
    if (walked != nullptr && !walked->Holds(handle, path, &file.finalPath_))
        throw LinkNotFollowed("open", path, 0);
    if (::GetFileType(handle) != FILE_TYPE_DISK || (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw IoError("open", path, 0, "not a regular file");
    file.sizeWhenOpened_ = file.Size();
    file.timesWhenOpened_ = {basic.LastAccessTime.QuadPart, basic.LastWriteTime.QuadPart};
    file.attributesWhenOpened_ = basic.FileAttributes;
    file.accessTimeToRestore_ = access == AccessTime::Kept;
    return file;
}

File File::CreateNew(const std::string& path, mode_t permissions)
{
    const DWORD attributes = (permissions & 0200) != 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    const HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW, attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw win32::LastError("create", path);
    return File(handle, path);
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, kClosed)), path_(std::move(other.path_)), sizeWhenOpened_(other.sizeWhenOpened_),
      allocatedWhenOpened_(other.allocatedWhenOpened_), attributesWhenOpened_(other.attributesWhenOpened_),
      timesWhenOpened_(other.timesWhenOpened_), position_(other.position_), positionMoved_(other.positionMoved_),
      accessTimeToRestore_(std::exchange(other.accessTimeToRestore_, false)), finalPath_(std::move(other.finalPath_))
{
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        if (fd_ != kClosed) {
            RestoreAccessTime();
            ::CloseHandle(AsHandle(fd_));
        }
        fd_ = std::exchange(other.fd_, kClosed);
        path_ = std::move(other.path_);
        sizeWhenOpened_ = other.sizeWhenOpened_;
        allocatedWhenOpened_ = other.allocatedWhenOpened_;
        attributesWhenOpened_ = other.attributesWhenOpened_;
        timesWhenOpened_ = other.timesWhenOpened_;
        position_ = other.position_;
        positionMoved_ = other.positionMoved_;
        accessTimeToRestore_ = std::exchange(other.accessTimeToRestore_, false);
        finalPath_ = std::move(other.finalPath_);
    }
    return *this;
}

std::optional<FileIdentity> File::Identity() const
{
    bool known = false;
    const FileIdentity identity = win32::IdentityOfHandle(AsHandle(fd_), known, &finalPath_);
    if (!known)
        return std::nullopt;
    return identity;
}

File::~File()
{
    if (fd_ != kClosed) {
        RestoreAccessTime();
        ::CloseHandle(AsHandle(fd_));
    }
}

// Asked of the open handle: a read may move the access time (Wine: the Unix read's, Windows its own).
// Where it can no longer be set, the file keeps the moved time, as any reader's file would.
void File::RestoreAccessTime() noexcept
{
    if (!std::exchange(accessTimeToRestore_, false))
        return;
    FILETIME now {};
    if (!::GetFileTime(AsHandle(fd_), nullptr, &now, nullptr) || Ticks(now) == timesWhenOpened_.accessed)
        return;
    const auto accessed = static_cast<std::uint64_t>(timesWhenOpened_.accessed);
    FILETIME before {};
    before.dwLowDateTime = static_cast<DWORD>(accessed);
    before.dwHighDateTime = static_cast<DWORD>(accessed >> 32);
    ::SetFileTime(AsHandle(fd_), nullptr, &before, nullptr);
}

std::int64_t File::Size() const
{
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(AsHandle(fd_), &size))
        throw win32::LastError("size", path_);
    return size.QuadPart;
}

void File::Seek(std::int64_t position)
{
    if (position < 0)
        throw IoError("seek", path_, ERROR_NEGATIVE_SEEK, "position before the start of the file");
    if (!::SetFilePointerEx(AsHandle(fd_), Offset(position), nullptr, FILE_BEGIN))
        throw win32::LastError("seek", path_);
    position_ = position;
    positionMoved_ = false;
}

void File::RestorePosition()
{
    if (positionMoved_)
        Seek(position_);
}

void File::Read(void* buffer, std::size_t count)
{
    RestorePosition();
    auto* bytes = static_cast<char*>(buffer);
    TransferAll("read", path_, count, [&](std::size_t done, DWORD chunk, DWORD& moved) {
        const bool read = ::ReadFile(AsHandle(fd_), bytes + done, chunk, &moved, nullptr) != 0;
        position_ += moved;
        return read;
    });
}

void File::Write(const void* buffer, std::size_t count)
{
    RestorePosition();
    const auto* bytes = static_cast<const char*>(buffer);
    TransferAll("write", path_, count, [&](std::size_t done, DWORD chunk, DWORD& moved) {
        const bool written = ::WriteFile(AsHandle(fd_), bytes + done, chunk, &moved, nullptr) != 0;
        position_ += moved;
        return written;
    });
}

// A seek there, then a plain read or write, where the offset could go with the call itself (an
// OVERLAPPED on this synchronous handle): under Wine such a call ends in a report of its
// completion to the Wine server, a round trip each, where the seek is asked of the file itself.
// Of a small file's tag that was two of the seven round trips. The file's position is left where
// the transfer ended, and the next Read or Write puts it back first. A File is used by one thread
// at a time, as its position always was.
void File::ReadAt(std::int64_t position, void* buffer, std::size_t count)
{
    if (position < 0)
        throw IoError("seek", path_, ERROR_NEGATIVE_SEEK, "position before the start of the file");
    positionMoved_ = true;
    if (!::SetFilePointerEx(AsHandle(fd_), Offset(position), nullptr, FILE_BEGIN))
        throw win32::LastError("seek", path_);
    auto* bytes = static_cast<char*>(buffer);
    // A read at or past the end reads nothing: a short read, not a failure of its own.
    TransferAll("read", path_, count, [&](std::size_t done, DWORD chunk, DWORD& moved) {
        return ::ReadFile(AsHandle(fd_), bytes + done, chunk, &moved, nullptr) != 0;
    });
}

std::size_t File::ReadAtMost(std::int64_t position, void* buffer, std::size_t count)
{
    if (position < 0)
        throw IoError("seek", path_, ERROR_NEGATIVE_SEEK, "position before the start of the file");
    constexpr std::size_t kMostAtOnce = 1 << 30;
    positionMoved_ = true;
    if (!::SetFilePointerEx(AsHandle(fd_), Offset(position), nullptr, FILE_BEGIN))
        throw win32::LastError("seek", path_);
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        DWORD moved = 0;
        const auto chunk = static_cast<DWORD>(std::min(count - done, kMostAtOnce));
        if (::ReadFile(AsHandle(fd_), bytes + done, chunk, &moved, nullptr) == 0)
            throw win32::LastError("read", path_);
        done += moved;
        // A file's read comes short only at its end: asking again would meet nothing.
        if (moved < chunk)
            break;
    }
    return done;
}

void File::WriteAt(std::int64_t position, const void* buffer, std::size_t count)
{
    if (position < 0)
        throw IoError("seek", path_, ERROR_NEGATIVE_SEEK, "position before the start of the file");
    positionMoved_ = true;
    if (!::SetFilePointerEx(AsHandle(fd_), Offset(position), nullptr, FILE_BEGIN))
        throw win32::LastError("seek", path_);
    const auto* bytes = static_cast<const char*>(buffer);
    TransferAll("write", path_, count, [&](std::size_t done, DWORD chunk, DWORD& moved) {
        return ::WriteFile(AsHandle(fd_), bytes + done, chunk, &moved, nullptr) != 0;
    });
}

void File::Truncate(std::int64_t size)
{
    if (size < 0)
        throw IoError("truncate", path_, ERROR_INVALID_PARAMETER, "negative size");
    // One call, where SetEndOfFile needs a seek there first; the position is left as it was.
    FILE_END_OF_FILE_INFO end {};
    end.EndOfFile.QuadPart = size;
    if (!::SetFileInformationByHandle(AsHandle(fd_), FileEndOfFileInfo, &end, sizeof end))
        throw win32::LastError("truncate", path_);
}

void File::Flush()
{
    if (!::FlushFileBuffers(AsHandle(fd_)))
        throw win32::LastError("flush", path_);
}

void File::FlushData()
{
    // Windows has no flush of the bytes alone.
    Flush();
}

// The ticks are those the open asked of its handle, counted from 1601: a time before 1970 is as
// positive as any other, and goes back bit for bit.
void File::SetTimes(const FileTimestamps& times)
{
    const auto fileTime = [](std::int64_t ticks) {
        FILETIME time {};
        time.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks));
        time.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
        return time;
    };
    const FILETIME accessed = fileTime(times.accessed), modified = fileTime(times.modified);
    if (!::SetFileTime(AsHandle(fd_), nullptr, &accessed, &modified))
        throw win32::LastError("set the times of", path_);
    accessTimeToRestore_ = false;  // the file has the times it was given
}

void File::Close()
{
    if (fd_ != kClosed)
        RestoreAccessTime();
    const NativeHandle handle = std::exchange(fd_, kClosed);
    if (handle != kClosed && !::CloseHandle(AsHandle(handle)))
        throw win32::LastError("close", path_);
}

void ReplaceAtomically(const std::string& path, const ReplacementFile& replacement, const std::function<void(File&)>& fill)
{
    std::optional<File> created;
    {
        EndingSignalsHeld held;
        created.emplace(File::CreateFirstFree(replacement.nameFor, replacement.attempts, replacement.permissions));
        MarkCopyInProgress(created->path());
        win32::MarkCopyHandle(AsHandle(created->descriptor()));
    }
    File copy = std::move(*created);
    const std::string copyPath = copy.path();
    const std::wstring systemCopyPath = SystemPath(copyPath);
    // Closed before it is deleted: Windows deletes no file that is open without delete sharing.
    const auto closeCopy = [&copy] {
        EndingSignalsHeld held;
        win32::MarkCopyHandle(nullptr);
        copy.Close();
    };
    const auto dropCopy = [&] {
        try {
            closeCopy();
        } catch (const IoError&) {
        }
        EndingSignalsHeld held;
        ::DeleteFileW(systemCopyPath.c_str());
        ClearCopyInProgress();
    };
    try {
        // The new file belongs to this user and takes the rights its folder passes on; its
        // attributes are read-only where the bits say so, and else normal.
        fill(copy);
        copy.Flush();
        closeCopy();
        const std::wstring systemPath = SystemPath(path);
        // Windows refuses to replace a read-only file; Wine lets root do it.
        if (win32::HasReadOnlyAttribute(systemPath))
            throw IoError("rename", copyPath, ERROR_ACCESS_DENIED, "the file to replace is read-only");
        EndingSignalsHeld held;
        if (!::MoveFileExW(systemCopyPath.c_str(), systemPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            throw win32::LastError("rename", copyPath);
        ClearCopyInProgress();
    } catch (...) {
        dropCopy();
        throw;
    }
}

FileSystemFlush::~FileSystemFlush() = default;

std::size_t FileSystemFlush::Add(File& file)
{
    // No flush of a whole volume that an ordinary user may ask for: the file's own, at once.
    file.FlushData();
    return 0;
}

std::vector<std::optional<IoError>> FileSystemFlush::Flush()
{
    return std::vector<std::optional<IoError>>(1);
}

} // namespace quillmark
