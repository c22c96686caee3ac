#include "platform/Win32Support.h"

#include "platform/TextCodec.h"

#include <vector>

namespace quillmark::win32 {

std::wstring Wide(const std::string& utf8)
{
    const std::u16string utf16 = Utf8ToUtf16(utf8);
    return std::wstring(utf16.begin(), utf16.end());
}

std::string Utf8(const wchar_t* wide)
{
    return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide)));
}

std::wstring SystemPath(const std::string& path)
{
    std::wstring wide = Wide(path);
    for (wchar_t& c : wide) {
        if (c == L'/')
            c = L'\\';
    }
    constexpr std::size_t kLongest = MAX_PATH - 1;  // 259 characters and the terminating zero
    if (wide.size() <= kLongest || wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\"))
        return wide;
    // The prefix turns off the system's own clean-up of the path ("..", ".", relative paths), so
    // the full path is made first; GetFullPathNameW is not bound by MAX_PATH.
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return wide;
    std::vector<wchar_t> full(needed + 1);
    const DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size())
        return wide;
    const std::wstring absolute(full.data(), length);
    if (absolute.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + absolute.substr(2);
    return L"\\\\?\\" + absolute;
}

bool HasReadOnlyAttribute(const std::wstring& systemPath)
{
    const DWORD attributes = ::GetFileAttributesW(systemPath.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

} // namespace quillmark::win32
