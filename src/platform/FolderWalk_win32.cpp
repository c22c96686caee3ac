// SPDX-License-Identifier: MIT
#include "platform/FolderWalk.h"
#include "platform/FolderListing.h"

#include "platform/IoError.h"
#include "platform/Win32Support.h"

#include <vector>

namespace quillmark {
namespace {

// The folder's entries, "." and ".." left out, listed through
// the folder's exact path: a name with a trailing dot or blank, or a device name (con.mp3), comes
// back as it is on the disk. A reparse point is a link here, whatever it leads to. The top folder
// needs nothing of its own: listing through a reparse point the user named follows it, and the
// walk never lists one it meets inside.
FolderEntries ListFolder(const std::string& folder, bool /*top*/)
{
    std::wstring pattern = win32::SystemPath(folder);
    if (!pattern.empty() && pattern.back() != L'\\')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found {};
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        if (::GetLastError() == ERROR_FILE_NOT_FOUND)
            return {};  // an empty root folder: not even "." to list
        throw win32::LastError("list", folder);
    }
    FolderEntries entries;
    do {
        const std::wstring_view name(found.cFileName);
        if (name == L"." || name == L"..")
            continue;
        const DWORD attributes = found.dwFileAttributes;
        EntryKind kind = EntryKind::Regular;
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            // A junction or a folder link carries the folder attribute.
            kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::FolderLink : EntryKind::Link;
        } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            kind = EntryKind::Folder;
        } else if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
            kind = EntryKind::Other;
        }
        entries.Add(win32::Utf8(found.cFileName), kind);
    } while (::FindNextFileW(search, &found));
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES)
        throw IoError("list", folder, static_cast<int>(error), win32::ErrorText(error));
    return entries;
}

} // namespace

void WalkFolder(const std::string& folder, const FolderWalkCalls& calls)
{
    WalkListedFolders(folder, ListFolder, calls);
}

} // namespace quillmark
