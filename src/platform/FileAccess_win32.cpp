#include "platform/FileAccess.h"

#include "platform/FileSystem.h"
#include "platform/IoError.h"
#include "platform/Win32Support.h"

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

bool AlreadyExists(int error)
{
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

LARGE_INTEGER Offset(std::int64_t position)
{
    LARGE_INTEGER offset;
    offset.QuadPart = position;
    return offset;
}

std::int64_t CurrentPosition(HANDLE handle, const std::string& path)
{
    LARGE_INTEGER position;
    if (!::SetFilePointerEx(handle, Offset(0), &position, FILE_CURRENT))
        throw win32::LastError("seek", path);
    return position.QuadPart;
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

// The rename is not done, and the copy is deleted, unless the path still names the file that was
// copied, unchanged: a file that another program wrote or cut meanwhile must stay as that program
// left it. (While the original is open nobody can delete or rename it on Windows, as it is shared
// for reading and writing only; it is closed just before the rename, and a few microseconds remain.)
void RequireUnchanged(const std::string& path, const FileIdentity& copied)
{
    const std::optional<FileIdentity> now = QueryFileIdentity(path);
    if (!now)
        throw IoError("replace", path, ERROR_FILE_NOT_FOUND, "the file was removed while it was copied");
    if (!now->UnchangedSince(copied))
        throw IoError("replace", path, 0, "the file was replaced or changed while it was copied");
}

// The file at the path must be a file, not a folder: CreateFileW would open neither for a folder,
// but answers "access denied", which says the wrong thing.
void RequireNoFolder(const std::wstring& systemPath, const std::string& path, DWORD& attributes)
{
    attributes = ::GetFileAttributesW(systemPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        throw win32::LastError("open", path);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw IoError("open", path, 0, "not a regular file");
}

} // namespace

File File::OpenRegularFile(const std::string& path, bool forWriting)
{
    const std::wstring systemPath = SystemPath(path);
    DWORD attributes = 0;
    RequireNoFolder(systemPath, path, attributes);
    // Windows refuses a read-only file to everybody; Wine lets root open it, so it is asked first.
    if (forWriting && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        throw IoError("open", path, ERROR_ACCESS_DENIED, "the file is read-only");
    const HANDLE handle = ::CreateFileW(systemPath.c_str(), forWriting ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw win32::LastError("open", path);
    File file(handle, path);
    if (::GetFileType(handle) != FILE_TYPE_DISK)
        throw IoError("open", path, 0, "not a regular file");
    file.sizeWhenOpened_ = file.Size();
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
    const DWORD attributes = (permissions & 0200) != 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    const HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW, attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw win32::LastError("create", path);
    return File(handle, path);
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
            if (!AlreadyExists(error.errorNumber()))
                throw;
        }
    }
    throw IoError("create", first, ERROR_FILE_EXISTS, "no free temporary name");
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, kClosed)), path_(std::move(other.path_)), sizeWhenOpened_(other.sizeWhenOpened_)
{
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        if (fd_ != kClosed)
            ::CloseHandle(AsHandle(fd_));
        fd_ = std::exchange(other.fd_, kClosed);
        path_ = std::move(other.path_);
        sizeWhenOpened_ = other.sizeWhenOpened_;
    }
    return *this;
}

File::~File()
{
    if (fd_ != kClosed)
        ::CloseHandle(AsHandle(fd_));
}

std::int64_t File::Size() const
{
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(AsHandle(fd_), &size))
        throw win32::LastError("size", path_);
    return size.QuadPart;
}

FileIdentity File::Identity() const
{
    bool known = false;
    const FileIdentity identity = win32::IdentityOfHandle(AsHandle(fd_), known);
    if (!known)
        throw win32::LastError("identity", path_);
    return identity;
}

void File::Seek(std::int64_t position)
{
    if (position < 0)
        throw IoError("seek", path_, ERROR_NEGATIVE_SEEK, "position before the start of the file");
    if (!::SetFilePointerEx(AsHandle(fd_), Offset(position), nullptr, FILE_BEGIN))
        throw win32::LastError("seek", path_);
}

void File::Read(void* buffer, std::size_t count)
{
    auto* bytes = static_cast<char*>(buffer);
    TransferAll("read", path_, count, [&](std::size_t done, DWORD chunk, DWORD& moved) {
        return ::ReadFile(AsHandle(fd_), bytes + done, chunk, &moved, nullptr) != 0;
    });
}

void File::Write(const void* buffer, std::size_t count)
{
    const auto* bytes = static_cast<const char*>(buffer);
    TransferAll("write", path_, count, [&](std::size_t done, DWORD chunk, DWORD& moved) {
        return ::WriteFile(AsHandle(fd_), bytes + done, chunk, &moved, nullptr) != 0;
    });
}

// Windows moves the file's position also for a read or write at an offset, so it is put back.
void File::ReadAt(std::int64_t position, void* buffer, std::size_t count)
{
    const std::int64_t kept = CurrentPosition(AsHandle(fd_), path_);
    Seek(position);
    Read(buffer, count);
    Seek(kept);
}

void File::WriteAt(std::int64_t position, const void* buffer, std::size_t count)
{
    const std::int64_t kept = CurrentPosition(AsHandle(fd_), path_);
    Seek(position);
    Write(buffer, count);
    Seek(kept);
}

void File::CopyTo(File& destination, std::int64_t count)
{
    constexpr std::int64_t kBlock = 1 << 20;
    std::vector<char> buffer(static_cast<std::size_t>(std::min(count, kBlock)));
    while (count > 0) {
        const auto block = static_cast<std::size_t>(std::min(count, kBlock));
        Read(buffer.data(), block);
        destination.Write(buffer.data(), block);
        count -= static_cast<std::int64_t>(block);
    }
}

void File::Truncate(std::int64_t size)
{
    if (size < 0)
        throw IoError("truncate", path_, ERROR_INVALID_PARAMETER, "negative size");
    const std::int64_t kept = CurrentPosition(AsHandle(fd_), path_);
    Seek(size);
    if (!::SetEndOfFile(AsHandle(fd_)))
        throw win32::LastError("truncate", path_);
    Seek(kept);
}

void File::Flush()
{
    if (!::FlushFileBuffers(AsHandle(fd_)))
        throw win32::LastError("flush", path_);
}

void File::StartFlush()
{
    // Windows has no call that only starts the write-back; Flush does all of it.
}

void File::Close()
{
    const NativeHandle handle = std::exchange(fd_, kClosed);
    if (handle != kClosed && !::CloseHandle(AsHandle(handle)))
        throw win32::LastError("close", path_);
}

bool ReplaceAtomically(const std::string& path, const ReplacementFile& replacement, const std::function<void(File&)>& fill)
{
    File* original = replacement.standsInFor;
    const FileIdentity identity = original != nullptr ? original->Identity() : FileIdentity{};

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
        // The new file has no owner or rights to take from the original: it belongs to this user
        // and takes what its folder passes on. Its attributes are the archive attribute, as the
        // removal's first step leaves the original's, and read-only where the bits say so.
        fill(copy);
        copy.Flush();
        closeCopy();
        if (original != nullptr) {
            RequireUnchanged(path, identity);
            original->Close();  // Windows refuses to replace an open file
        }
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
    return true;
}

} // namespace quillmark
