// SPDX-License-Identifier: MIT
#include "platform/WalkRoot.h"

#include "platform/Win32Support.h"

#include <algorithm>
#include <utility>

namespace quillmark {
namespace {

// The path the system holds for the open file, "\\?\C:\music\a.mp3": links, junctions and
// substituted drives resolved. Empty where it cannot tell: Wine 8 tells no path longer than
// MAX_PATH (ERROR_MORE_DATA, whatever the buffer).
std::wstring FinalPathOf(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);  // too short: length is the size that it needs
    }
    return {};
}

// Each name of the path without the dots and blanks at its end: Wine gives the final path of
// "dir.\x.mp3" as "dir\x.mp3", as a Win32 name would be spelled. Both sides of the comparison
// are cut so. A name and its twin without the dots then compare equal: a link to its twin in the
// same folder passes, and leads to nothing outside the tree.
std::wstring WithoutTrailingDots(const std::wstring& path)
{
    std::wstring cut;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos)
            end = path.size();
        std::wstring name = path.substr(start, end - start);
        if (name != L"." && name != L"..")  // "\\?\" keeps its "?"; no final path holds a dot name
            name.erase(name.find_last_not_of(L". ") + 1);
        cut += name;
        if (end < path.size())
            cut += L'\\';
        start = end + 1;
    }
    return cut;
}

// Opened for no access at all, as a folder or a file, links followed: only to ask where it is.
HANDLE OpenToAsk(const std::string& path)
{
    return ::CreateFileW(win32::SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace

WalkRoot::WalkRoot(std::string folder) : folder_(std::move(folder))
{
    const HANDLE handle = OpenToAsk(folder_);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    finalPath_ = WithoutTrailingDots(FinalPathOf(handle));
    ::CloseHandle(handle);
    while (!finalPath_.empty() && finalPath_.back() == L'\\')
        finalPath_.pop_back();  // a drive's root, "\\?\C:\"
}

// Where the system tells no final path, of the root or of the file (Wine: a path longer than
// MAX_PATH), nothing can be compared, and the file is taken as the tree's: such paths are opened
// as they were before this check.
bool WalkRoot::Holds(void* handle, const std::string& path, std::wstring* finalPath) const
{
    if (finalPath != nullptr)
        finalPath->clear();
    if (finalPath_.empty())
        return true;
    if (path.size() < folder_.size())
        return false;
    // The names the walk joined to the root, in the system's separators.
    std::wstring rest = win32::Wide(path.substr(folder_.size()));
    std::replace(rest.begin(), rest.end(), L'/', L'\\');
    rest.erase(0, rest.find_first_not_of(L'\\'));
    const std::wstring expected = WithoutTrailingDots(finalPath_ + L"\\" + rest);
    const std::wstring told = FinalPathOf(static_cast<HANDLE>(handle));
    if (finalPath != nullptr)
        *finalPath = told;
    const std::wstring opened = WithoutTrailingDots(told);
    if (opened.empty())
        return true;
    // Names compared as the system compares them: case folded, ordinal.
    return ::CompareStringOrdinal(opened.c_str(), static_cast<int>(opened.size()), expected.c_str(),
                                  static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

bool IsLinkInWalkedPlace(const std::string& path, const WalkRoot& root)
{
    const HANDLE handle = OpenToAsk(path);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool held = root.Holds(handle, path);
    ::CloseHandle(handle);
    return !held;
}

} // namespace quillmark
