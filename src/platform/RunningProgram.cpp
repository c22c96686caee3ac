// SPDX-License-Identifier: MIT
#include "platform/RunningProgram.h"

#include "platform/FileSystem.h"
#include "platform/IoError.h"

#include <cerrno>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace quillmark {

std::string RunningExecutablePath()
{
    constexpr char kSelf[] = "/proc/self/exe";
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = ::readlink(kSelf, buffer.data(), buffer.size());
        if (length < 0)
            throw IoError("readlink", kSelf, errno);
        if (static_cast<std::size_t>(length) < buffer.size()) {
            std::string path(buffer.data(), static_cast<std::size_t>(length));
            constexpr std::string_view kDeleted = " (deleted)";
            if (path.ends_with(kDeleted) && !FileExists(path))
                path.erase(path.size() - kDeleted.size());
            return path;
        }
        buffer.resize(buffer.size() * 2);  // the path may have been cut: ask again with more room
    }
}

} // namespace quillmark
