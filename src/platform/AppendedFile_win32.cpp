// SPDX-License-Identifier: MIT
#include "platform/AppendedFile.h"

#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/IoError.h"
#include "platform/LinesInPieces.h"
#include "platform/Win32Support.h"

#include <algorithm>
#include <utility>

namespace quillmark {
namespace {

HANDLE AsHandle(AppendedFile::NativeHandle handle)
{
    return static_cast<HANDLE>(handle);
}

// Read, write and delete shared: another process appends beside this one, and a Replace may
// rename a new file over the path while this one is open.
HANDLE OpenForAppending(const std::string& path, bool& created)
{
    const std::wstring systemPath = win32::SystemPath(path);
    const HANDLE handle = ::CreateFileW(systemPath.c_str(), GENERIC_READ | FILE_APPEND_DATA,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw win32::LastError("open", path);
    created = ::GetLastError() != ERROR_ALREADY_EXISTS;
    return handle;
}

std::int64_t SizeOf(HANDLE handle, const std::string& path)
{
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle, &size))
        throw win32::LastError("write", path);
    return size.QuadPart;
}

constexpr DWORD kWholeFile = 0xFFFFFFFF;

} // namespace

AppendedFile AppendedFile::Open(const std::string& path)
{
    bool created = false;
    return AppendedFile(OpenForAppending(path, created), path);
}

AppendedFile::AppendedFile(AppendedFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)), path_(std::move(other.path_))
{
}

AppendedFile& AppendedFile::operator=(AppendedFile&& other) noexcept
{
    if (this != &other) {
        if (handle_ != kClosed)
            ::CloseHandle(AsHandle(handle_));
        handle_ = std::exchange(other.handle_, kClosed);
        path_ = std::move(other.path_);
    }
    return *this;
}

AppendedFile::~AppendedFile()
{
    if (handle_ != kClosed)
        ::CloseHandle(AsHandle(handle_));
}

void AppendedFile::LockCurrent()
{
    for (;;) {
        OVERLAPPED whole{};
        if (!::LockFileEx(AsHandle(handle_), LOCKFILE_EXCLUSIVE_LOCK, 0, kWholeFile, kWholeFile, &whole))
            throw win32::LastError("lock", path_);
        bool known = false;
        const FileIdentity open = win32::IdentityOfHandle(AsHandle(handle_), known);
        const std::optional<FileIdentity> named = QueryFileIdentity(path_);
        if (!known || (named && named->SameFileAs(open)))
            return;
        Unlock();
        bool created = false;
        const HANDLE handle = OpenForAppending(path_, created);
        ::CloseHandle(AsHandle(handle_));
        handle_ = handle;
    }
}

void AppendedFile::Unlock() noexcept
{
    OVERLAPPED whole{};
    ::UnlockFileEx(AsHandle(handle_), 0, kWholeFile, kWholeFile, &whole);
}

std::int64_t AppendedFile::Append(std::string_view lines, std::string_view firstLine, std::string* before)
{
    LockCurrent();
    std::int64_t after = 0;
    try {
        const std::int64_t size = SizeOf(AsHandle(handle_), path_);
        if (before != nullptr) {
            const auto count = static_cast<std::size_t>(std::min<std::int64_t>(size, 4096));
            before->assign(count, '\0');
            OVERLAPPED at{};
            const std::int64_t from = size - static_cast<std::int64_t>(count);
            at.Offset = static_cast<DWORD>(from & 0xFFFFFFFF);
            at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(from) >> 32);
            DWORD read = 0;
            if (count == 0 || !::ReadFile(AsHandle(handle_), before->data(), static_cast<DWORD>(count), &read, &at))
                read = 0;
            before->resize(read);
        }
        std::string bytesWithBefore;
        if (size == 0) {
            bytesWithBefore = firstLine;
        } else {
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>((size - 1) & 0xFFFFFFFF);
            at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(size - 1) >> 32);
            char last = 0;
            DWORD read = 0;
            if (::ReadFile(AsHandle(handle_), &last, 1, &read, &at) && read == 1 && last != '\n')
                bytesWithBefore = "\n";
        }
        bytesWithBefore += lines;
        std::string_view bytes = bytesWithBefore;
        after = size + static_cast<std::int64_t>(bytes.size());
        while (!bytes.empty()) {
            DWORD written = 0;
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
            if (!::WriteFile(AsHandle(handle_), bytes.data(), chunk, &written, nullptr) || written == 0) {
                const IoError error = win32::LastError("write", path_);
                // Part of it may have landed: cut back to where the file ended. The handle only
                // appends, so the cut goes through a handle of its own.
                const HANDLE cut = ::CreateFileW(win32::SystemPath(path_).c_str(), GENERIC_WRITE,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                if (cut != INVALID_HANDLE_VALUE) {
                    LARGE_INTEGER end{};
                    end.QuadPart = size;
                    if (::SetFilePointerEx(cut, end, nullptr, FILE_BEGIN))
                        ::SetEndOfFile(cut);
                    ::CloseHandle(cut);
                }
                throw error;
            }
            bytes.remove_prefix(written);
        }
    } catch (...) {
        Unlock();
        throw;
    }
    Unlock();
    return after;
}

void AppendedFile::FlushData()
{
    if (!::FlushFileBuffers(AsHandle(handle_)))
        throw win32::LastError("flush", path_);
}

std::size_t AppendedFile::ReadAt(std::int64_t offset, char* into, std::size_t size)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD read = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!::ReadFile(AsHandle(handle_), into, chunk, &read, &at)) {
        if (::GetLastError() == ERROR_HANDLE_EOF)
            return 0;
        throw win32::LastError("read", path_);
    }
    return read;
}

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

void AppendedFile::ReplaceByLines(const LineRewrite& rewrite, std::size_t pieceBytes)
{
    LockCurrent();
    const ReadAtOffset readAt = [this](std::int64_t offset, char* into, std::size_t size) {
        return ReadAt(offset, into, size);
    };
    bool replace = false;
    try {
        ForEachLineInPieces(readAt, pieceBytes, rewrite.look);
        replace = rewrite.rewrite();
    } catch (...) {
        Unlock();
        throw;
    }
    if (!replace) {
        Unlock();
        return;
    }
    ReplacementFile file;
    const std::string base = path_;
    file.nameFor = [&base](int attempt) { return base + ".new" + (attempt == 0 ? "" : std::to_string(attempt)); };
    file.permissions = 0600;
    bool created = false;
    try {
        // The new file is written a piece at a time as the old one is read, under the lock.
        (void)ReplaceAtomically(path_, file, [&](File& into) {
            std::string written;
            ForEachLineInPieces(readAt, pieceBytes, [&](std::string_view line) {
                rewrite.put(line, written);
                if (written.size() >= pieceBytes) {
                    into.Write(written.data(), written.size());
                    written.clear();
                }
            });
            if (!written.empty())
                into.Write(written.data(), written.size());
            // Windows replaces no file that this process holds open: the handle goes (and its
            // lock with it) before the rename. A file another process holds open is not replaced
            // (the rename fails and is raised), and stays as it was.
            Unlock();
            ::CloseHandle(AsHandle(handle_));
            handle_ = kClosed;
        });
    } catch (...) {
        if (handle_ != kClosed)
            Unlock();
        else
            handle_ = OpenForAppending(path_, created);
        throw;
    }
    handle_ = OpenForAppending(path_, created);
}

} // namespace quillmark
