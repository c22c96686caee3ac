// SPDX-License-Identifier: MIT
#include "platform/UserFolders.h"

#include "platform/IoError.h"

#include "platform/Win32Support.h"

namespace quillmark {

UserFolders FoldersOfThisUser()
{
    // None: every Windows copy is portable and keeps its settings beside its executable (an
    // unpacked zip, a folder on a stick), as Windows programs of its kind do. Without a home
    // folder the settings location never takes the installed form.
    return {};
}

void MakeFolders(const std::string& path, mode_t)
{
    // Windows folders take the rights their parent passes on; there is no mode to give.
    if (path.empty())
        throw IoError("make the folder", path, ERROR_PATH_NOT_FOUND);
    const auto isFolder = [](const std::string& folder) {
        const DWORD attributes = ::GetFileAttributesW(win32::SystemPath(folder).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    };
    if (isFolder(path))
        return;
    for (std::size_t end = path.find_first_of("\\/", 1);; end = path.find_first_of("\\/", end + 1)) {
        const std::string folder = path.substr(0, end);
        const bool root = folder.empty() || folder.back() == ':' || folder.back() == '\\' || folder.back() == '/' ||
                          folder == "\\" || (folder.starts_with("\\\\") && folder.find_first_of("\\/", 2) == std::string::npos);
        if (!root && !isFolder(folder) && !::CreateDirectoryW(win32::SystemPath(folder).c_str(), nullptr) &&
            ::GetLastError() != ERROR_ALREADY_EXISTS)
            throw IoError("make the folder", folder, static_cast<int>(::GetLastError()));
        if (end == std::string::npos)
            break;
    }
    if (!isFolder(path))
        throw IoError("make the folder", path, ERROR_DIRECTORY);
}

} // namespace quillmark
