// SPDX-License-Identifier: MIT
#include "platform/WalkRoot.h"

#include "platform/Win32Support.h"

#include <algorithm>
#include <utility>

namespace quillmark {
namespace {

// The path the system holds for the open file, "\\?\C:\music\a.mp3": links, junctions and
// substituted drives resolved. Empty where it cannot tell.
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
    finalPath_ = FinalPathOf(handle);
    ::CloseHandle(handle);
    while (!finalPath_.empty() && finalPath_.back() == L'\\')
        finalPath_.pop_back();  // a drive's root, "\\?\C:\"
}

bool WalkRoot::Holds(void* handle, const std::string& path) const
{
    if (finalPath_.empty() || path.size() < folder_.size())
        return false;
    // The names the walk joined to the root, in the system's separators.
    std::wstring rest = win32::Wide(path.substr(folder_.size()));
    std::replace(rest.begin(), rest.end(), L'/', L'\\');
    rest.erase(0, rest.find_first_not_of(L'\\'));
    const std::wstring expected = finalPath_ + L"\\" + rest;
    const std::wstring opened = FinalPathOf(static_cast<HANDLE>(handle));
    if (opened.empty())
        return false;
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
