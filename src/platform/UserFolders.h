// SPDX-License-Identifier: MIT
#pragma once
// The user's own folders, as this process's environment tells them, and the making of a private
// folder there.
#include <optional>
#include <string>
#include <sys/types.h>

namespace quillmark {

struct UserFolders {
    std::optional<std::string> configHome;  // XDG_CONFIG_HOME as it is set, even empty or relative
    std::optional<std::string> home;        // HOME when it is set to an absolute path
    std::optional<std::string> stateHome;   // XDG_STATE_HOME as it is set, even empty or relative
};

UserFolders FoldersOfThisUser();

// Makes the folder and every missing folder above it, each new one with exactly this mode (not
// narrowed by the umask); folders that exist keep theirs. Raises IoError ("make the folder") where
// the folder is not there afterwards: a folder the system refuses to make, a file in the way.
void MakeFolders(const std::string& path, mode_t mode);

} // namespace quillmark
