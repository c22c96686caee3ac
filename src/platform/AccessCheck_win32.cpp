#include "platform/AccessCheck.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "platform/Win32Support.h"

#include <cerrno>
#include <cstring>

namespace quillmark {

using win32::SystemPath;

std::string OpenRefusal(const std::string& path, bool forWriting, bool clearingReadOnly)
{
    const std::wstring systemPath = SystemPath(path);
    const DWORD attributes = ::GetFileAttributesW(systemPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return win32::ErrorText(::GetLastError());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return "not a regular file";
    const bool readOnly = forWriting && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly && !clearingReadOnly)
        return "the file is read-only";
    // Windows has no access test without an open; an open without a write changes nothing. A
    // read-only file is opened only as far as clearing its attribute needs.
    const DWORD access = !forWriting ? GENERIC_READ
                         : readOnly  ? GENERIC_READ | FILE_WRITE_ATTRIBUTES
                                     : GENERIC_READ | GENERIC_WRITE;
    const HANDLE handle = ::CreateFileW(systemPath.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return win32::ErrorText(::GetLastError());
    const bool disk = ::GetFileType(handle) == FILE_TYPE_DISK;
    ::CloseHandle(handle);
    return disk ? std::string() : std::string("not a regular file");
}

std::string RenameRefusal(const std::string&, const std::string& newName)
{
    // NTFS, FAT with long names and exFAT take 255 UTF-16 units; the rename's failure is told by
    // its errno text.
    constexpr std::size_t kLongestName = 255;
    if (Utf8ToUtf16(newName).size() > kLongestName)
        return std::strerror(ENAMETOOLONG);
    // A folder's read-only attribute does not refuse renames in it; only its access list could,
    // and the rename itself is the one test of that.
    return {};
}

} // namespace quillmark
