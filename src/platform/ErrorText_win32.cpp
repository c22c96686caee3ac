// SPDX-License-Identifier: MIT
#include "platform/IoError.h"
#include "platform/Win32Support.h"

namespace quillmark {

// On Windows errorNumber is the Windows error code (GetLastError), and the reason its system text.
std::string SystemErrorText(int errorNumber)
{
    return win32::ErrorText(static_cast<DWORD>(errorNumber));
}

bool IoError::AlreadyExists() const noexcept
{
    // Windows has two codes for a taken name: creating a file reports the first, creating a folder
    // or moving a file the second.
    return errorNumber_ == ERROR_FILE_EXISTS || errorNumber_ == ERROR_ALREADY_EXISTS;
}

namespace win32 {

std::string ErrorText(DWORD code)
{
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in text, hence the
    // cast of a pointer to a pointer; LocalFree must release it. IGNORE_INSERTS leaves
    // placeholders such as %1 alone, as no arguments are given.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result;
    if (length != 0 && text != nullptr)
        result = Utf8(text);
    if (text != nullptr)
        ::LocalFree(text);
    // System texts end in a line break: "Access is denied.\r\n" becomes "Access is denied."
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
        result.pop_back();
    // A code without a system text still gives a reason, with its number in decimal.
    if (result.empty())
        result = "Windows error " + std::to_string(code);
    return result;
}

IoError LastError(const std::string& operation, const std::string& path)
{
    // Read first, as a later system call may replace the thread's error code.
    const DWORD code = ::GetLastError();
    return IoError(operation, path, static_cast<int>(code));
}

} // namespace win32
} // namespace quillmark
