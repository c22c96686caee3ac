// SPDX-License-Identifier: MIT
#include "platform/IoError.h"
#include "platform/Win32Support.h"

namespace quillmark {
namespace {

std::string ReasonText(int errorNumber, const std::string& reason)
{
    if (!reason.empty())
        return reason;
    return errorNumber != 0 ? win32::ErrorText(static_cast<DWORD>(errorNumber)) : "unknown error";
}

} // namespace

// On Windows errorNumber is the Windows error code (GetLastError), and the reason its system text.
IoError::IoError(std::string operation, std::string path, int errorNumber, std::string reason)
    : std::runtime_error(operation + " '" + path + "': " + ReasonText(errorNumber, reason)),
      operation_(std::move(operation)),
      path_(std::move(path)),
      errorNumber_(errorNumber),
      reason_(ReasonText(errorNumber, reason))
{
}

namespace win32 {

std::string ErrorText(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result;
    if (length != 0 && text != nullptr)
        result = Utf8(text);
    if (text != nullptr)
        ::LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
        result.pop_back();
    if (result.empty())
        result = "Windows error " + std::to_string(code);
    return result;
}

IoError LastError(const std::string& operation, const std::string& path)
{
    const DWORD code = ::GetLastError();
    return IoError(operation, path, static_cast<int>(code));
}

} // namespace win32
} // namespace quillmark
