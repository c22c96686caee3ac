#include "platform/IniFileStorage.h"

#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/IoError.h"
#include "platform/Win32Support.h"

namespace quillmark {
namespace {

constexpr int kTemporaryNameAttempts = 1000;

// Whether a file is at the path; raises IoError when the path is not a file or is read-only,
// which Windows would refuse to replace (Wine lets root).
bool CheckWritable(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(win32::SystemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return false;
        throw IoError("write", path, static_cast<int>(error));
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw IoError("write", path, 0, "not a regular file");
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        throw IoError("write", path, ERROR_ACCESS_DENIED, "the file is read-only");
    return true;
}

} // namespace

std::string ReadIniText(const std::string& path)
{
    const HANDLE handle = ::CreateFileW(win32::SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw win32::LastError("read", path);
    std::string text;
    DWORD error = 0;
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        throw IoError("read", path, 0, "not a regular file");
    }
    char buffer[8192];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
            error = ::GetLastError();
            break;
        }
        if (got == 0)
            break;
        text.append(buffer, got);
    }
    ::CloseHandle(handle);
    if (error != 0)
        throw IoError("read", path, static_cast<int>(error));
    return text;
}

void RewriteIniText(const std::string& path, const std::function<std::string(const std::string& text)>& edit)
{
    const std::string target = ResolveLinks(path);
    const bool existing = CheckWritable(target);
    const std::string text = edit(existing ? ReadIniText(target) : std::string());
    ReplacementFile replacement;
    replacement.nameFor = [&target](int attempt) {
        return target + (attempt == 0 ? std::string() : "." + std::to_string(attempt)) + ".new";
    };
    replacement.attempts = kTemporaryNameAttempts;
    replacement.permissions = 0666;
    ReplaceAtomically(target, replacement, [&text](File& file) { file.Write(text.data(), text.size()); });
}

} // namespace quillmark
