// SPDX-License-Identifier: MIT
#include "platform/UserFolders.h"

#include "platform/IoError.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmark {
namespace {

std::optional<std::string> Variable(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

UserFolders FoldersOfThisUser()
{
    UserFolders folders;
    folders.configHome = Variable("XDG_CONFIG_HOME");
    folders.stateHome = Variable("XDG_STATE_HOME");
    // Not the user database: quillmark-cli is linked statically, where its lookup would need the
    // shared libraries of the very glibc it was built with. Every login sets HOME.
    const std::optional<std::string> home = Variable("HOME");
    if (home && home->starts_with('/'))
        folders.home = home;
    return folders;
}

void MakeFolders(const std::string& path, mode_t mode)
{
    if (path.empty())
        throw IoError("make the folder", path, ENOENT);
    if (IsFolder(path))
        return;
    // Each prefix that ends before a "/" is a folder above; the path itself is the last one.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string folder = path.substr(0, end);
        if (!folder.empty() && folder.back() != '/' && !IsFolder(folder)) {
            // A folder that another process made in between keeps its mode; ours gets exactly this.
            if (::mkdir(folder.c_str(), mode) == 0)
                ::chmod(folder.c_str(), mode);
            else if (errno != EEXIST)
                throw IoError("make the folder", folder, errno);
        }
        if (end == std::string::npos)
            break;
    }
    if (!IsFolder(path))
        throw IoError("make the folder", path, ENOTDIR);
}

} // namespace quillmark
