#include "platform/FileSystem.h"

#include "platform/Win32Support.h"

#include <vector>

namespace quillmark {

using win32::SystemPath;

std::optional<FileAttributes> GetFileAttributes(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    return attributes;
}

bool SetFileAttributes(const std::string& path, FileAttributes attributes)
{
    return ::SetFileAttributesW(SystemPath(path).c_str(), attributes) != 0;
}

bool IsReadOnly(FileAttributes attributes)
{
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool SetArchiveOnly(const std::string& path)
{
    return SetFileAttributes(path, FILE_ATTRIBUTE_ARCHIVE);
}

bool RenameNoReplace(const std::string& from, const std::string& to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails (ERROR_ALREADY_EXISTS) when "to" exists.
    return ::MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool DeleteFile(const std::string& path)
{
    const std::wstring systemPath = SystemPath(path);
    if (win32::HasReadOnlyAttribute(systemPath)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return ::DeleteFileW(systemPath.c_str()) != 0;
}

void SyncDirectoryOf(const std::string&)
{
}

bool FileExists(const std::string& path)
{
    return ::GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool SetCurrentDirectory(const std::string& path)
{
    return ::SetCurrentDirectoryW(SystemPath(path).c_str()) != 0;
}

std::string ResolveLinks(const std::string& path)
{
    const std::wstring systemPath = SystemPath(path);
    const DWORD attributes = ::GetFileAttributesW(systemPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return path;
    const HANDLE handle = ::CreateFileW(systemPath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return path;
    std::vector<wchar_t> buffer(32768);
    const DWORD length = ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                     FILE_NAME_NORMALIZED);
    ::CloseHandle(handle);
    if (length == 0 || length >= buffer.size())
        return path;
    std::wstring target(buffer.data(), length);
    // The system answers in its "\\?\" form; the short form where the path allows it.
    if (target.starts_with(L"\\\\?\\UNC\\"))
        target = L"\\\\" + target.substr(8);
    else if (target.starts_with(L"\\\\?\\") && target.size() - 4 < MAX_PATH)
        target = target.substr(4);
    return win32::Utf8(target.c_str());
}

} // namespace quillmark
