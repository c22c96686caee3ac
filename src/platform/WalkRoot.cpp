// SPDX-License-Identifier: MIT
#include "platform/WalkRoot.h"

#include <sys/stat.h>
#include <utility>

namespace quillmark {

// Linux needs nothing of the root: O_NOFOLLOW and lstat look at the path's last step alone.
WalkRoot::WalkRoot(std::string folder) : folder_(std::move(folder)) {}

bool IsLinkInWalkedPlace(const std::string& path, const WalkRoot& /*root*/)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace quillmark
