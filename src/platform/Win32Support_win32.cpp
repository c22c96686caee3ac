// SPDX-License-Identifier: MIT
#include "platform/Win32Support.h"

#include "text/TextCodec.h"

#include <algorithm>
#include <mutex>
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

namespace {

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

bool IsDriveLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// "\\?\C:\" + the parts of rest, "." left out and ".." taking the part before it away (never the
// root): the folding the system does for a path without the prefix, done here as text, so that
// nothing else of it happens (no trailing dot or blank dropped, no device name made of a name).
std::wstring Folded(std::wstring root, std::wstring_view rest)
{
    std::vector<std::wstring_view> parts;
    std::size_t pos = 0;
    while (pos <= rest.size()) {
        std::size_t end = pos;
        while (end < rest.size() && !IsSeparator(rest[end]))
            ++end;
        const std::wstring_view part = rest.substr(pos, end - pos);
        if (part == L"..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        pos = end + 1;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            root += L'\\';
        root += parts[i];
    }
    return root;
}

// The root of an absolute path in its "\\?\" form, and where the rest starts: "C:\" gives
// "\\?\C:\", "\\server\share\" gives "\\?\UNC\server\share\". Nothing for a path that is not
// absolute with a drive or share.
bool ExactRoot(std::wstring_view path, std::wstring& root, std::size_t& restStart)
{
    if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && IsSeparator(path[2])) {
        root = L"\\\\?\\" + std::wstring(path.substr(0, 2)) + L"\\";
        restStart = 3;
        return true;
    }
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        std::size_t end = 2;
        for (int part = 0; part < 2; ++part) {
            while (end < path.size() && !IsSeparator(path[end]))
                ++end;
            if (part == 0 && end < path.size())
                ++end;
        }
        std::wstring share(path.substr(2, end - 2));
        for (wchar_t& c : share) {
            if (c == L'/')
                c = L'\\';
        }
        root = L"\\\\?\\UNC\\" + share + L"\\";
        restStart = std::min(end + 1, path.size());
        return true;
    }
    return false;
}

std::wstring ReadCurrentFolder()
{
    const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    std::vector<wchar_t> buffer(needed + 1);
    const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    return std::wstring(buffer.data(), length < buffer.size() ? length : 0);
}

// The current folder as read at the first conversion that needs it, or after the last change
// ChangeCurrentFolder made; a window's job and the command line convert from one thread at a
// time, but the lock costs nothing beside a path's conversion.
std::mutex gCurrentFolderLock;
std::wstring gCurrentFolder;
bool gCurrentFolderRead = false;

std::wstring CurrentFolder()
{
    const std::lock_guard<std::mutex> hold(gCurrentFolderLock);
    if (!gCurrentFolderRead) {
        gCurrentFolder = ReadCurrentFolder();
        gCurrentFolderRead = true;
    }
    return gCurrentFolder;
}

// The current folder of a drive, as "C:" alone names it: the one call of the system's own path
// rules left, on a text that holds no name of the user's.
std::wstring CurrentFolderOfDrive(wchar_t drive)
{
    const wchar_t name[] = {drive, L':', L'\0'};
    std::vector<wchar_t> buffer(32768);
    const DWORD length = ::GetFullPathNameW(name, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0 || length >= buffer.size())
        return std::wstring(name) + L"\\";
    return std::wstring(buffer.data(), length);
}

// An absolute folder made of the current folder or a drive's, with a "\\?\" prefix taken off
// where the system gave one.
std::wstring WithoutPrefix(std::wstring folder)
{
    if (folder.starts_with(L"\\\\?\\UNC\\"))
        return L"\\\\" + folder.substr(8);
    if (folder.starts_with(L"\\\\?\\"))
        return folder.substr(4);
    return folder;
}

} // namespace

std::wstring SystemPath(const std::string& path)
{
    const std::wstring wide = Wide(path);
    // Already exact (or the device namespace): the system takes it as it stands.
    if (wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\") || wide.empty())
        return wide;
    std::wstring absolute;
    if (wide.size() >= 2 && IsDriveLetter(wide[0]) && wide[1] == L':' && (wide.size() == 2 || !IsSeparator(wide[2]))) {
        absolute = WithoutPrefix(CurrentFolderOfDrive(wide[0])) + L"\\" + wide.substr(2);  // "C:a.mp3"
    } else if (IsSeparator(wide[0]) && (wide.size() == 1 || !IsSeparator(wide[1]))) {
        // "\a.mp3": the root of the current folder's drive or share.
        const std::wstring current = WithoutPrefix(CurrentFolder());
        std::wstring root;
        std::size_t restStart = 0;
        if (!ExactRoot(current, root, restStart))
            return wide;
        absolute = current.substr(0, restStart) + wide.substr(1);
    } else if (!(wide.size() >= 2 && IsSeparator(wide[0]) && IsSeparator(wide[1])) &&
               !(wide.size() >= 3 && IsDriveLetter(wide[0]) && wide[1] == L':')) {
        absolute = WithoutPrefix(CurrentFolder()) + L"\\" + wide;  // relative
    } else {
        absolute = wide;
    }
    std::wstring root;
    std::size_t restStart = 0;
    if (!ExactRoot(absolute, root, restStart))
        return wide;
    return Folded(root, std::wstring_view(absolute).substr(restStart));
}

bool ChangeCurrentFolder(const std::string& folder)
{
    // SetCurrentDirectoryW takes the folder as the user spells it, not in the "\\?\" form (a
    // current folder of that form would make every relative name one of it).
    const std::wstring exact = SystemPath(folder);
    const std::lock_guard<std::mutex> hold(gCurrentFolderLock);
    const bool changed = ::SetCurrentDirectoryW(WithoutPrefix(exact).c_str()) != 0;
    // Read again at the next conversion, also after a failure (which may have changed nothing).
    gCurrentFolderRead = false;
    return changed;
}

bool HasReadOnlyAttribute(const std::wstring& systemPath)
{
    const DWORD attributes = ::GetFileAttributesW(systemPath.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

} // namespace quillmark::win32
