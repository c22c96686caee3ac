// SPDX-License-Identifier: MIT
#include "platform/FolderWalk.h"

#include "platform/IoError.h"
#include "text/Paths.h"
#include "platform/Win32Support.h"

#include <algorithm>
#include <vector>

namespace quillmark {
namespace {

enum class Kind : unsigned char { Regular, Folder, Link, Other };

struct Entry {
    std::string name;  // UTF-8
    Kind kind;
    bool folderLink;   // a reparse point that stands for a folder (a junction, a folder link)
};

// The folder's entries, "." and ".." left out, in byte order of their UTF-8 names, listed through
// the folder's exact path: a name with a trailing dot or blank, or a device name (con.mp3), comes
// back as it is on the disk. A reparse point is a link here, whatever it leads to.
std::vector<Entry> ListFolder(const std::string& folder)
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
    std::vector<Entry> entries;
    do {
        const std::wstring_view name(found.cFileName);
        if (name == L"." || name == L"..")
            continue;
        const DWORD attributes = found.dwFileAttributes;
        Entry entry{win32::Utf8(found.cFileName), Kind::Regular, false};
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            entry.kind = Kind::Link;
            entry.folderLink = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            entry.kind = Kind::Folder;
        } else if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
            entry.kind = Kind::Other;
        }
        entries.push_back(std::move(entry));
    } while (::FindNextFileW(search, &found));
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES)
        throw IoError("list", folder, static_cast<int>(error), win32::ErrorText(error));
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

void Walk(const std::string& folder, const FolderWalkCalls& calls)
{
    for (const Entry& entry : ListFolder(folder)) {
        switch (entry.kind) {
        case Kind::Folder:
            Walk(JoinPath(folder, entry.name), calls);
            break;
        case Kind::Regular:
            if (calls.wanted(entry.name))
                calls.file(JoinPath(folder, entry.name));
            break;
        case Kind::Link:
            if (entry.folderLink || calls.wanted(entry.name))
                calls.skipped({JoinPath(folder, entry.name), SkipReason::SymbolicLink});
            break;
        case Kind::Other:
            if (calls.wanted(entry.name))
                calls.skipped({JoinPath(folder, entry.name), SkipReason::NotRegularFile});
            break;
        }
    }
}

} // namespace

void WalkFolder(const std::string& folder, const FolderWalkCalls& calls)
{
    Walk(folder, calls);
}

} // namespace quillmark
