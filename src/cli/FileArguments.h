// SPDX-License-Identifier: MIT
#pragma once
// The files a command works on, from the paths on its command line. Nothing is opened or changed:
// a path is only looked at, and a directory only listed.
#include "platform/FolderWalk.h"
#include "platform/WalkRoot.h"
#include "cli/PathList.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::cli {

struct CollectedFiles {
    // With each, the walk that listed it; null for a path named as an operand. The jobs skip a
    // walked file that a symbolic link has taken the place of by the time they open it.
    PathList files;
    std::vector<SkippedEntry> skipped;  // the links and other files the walks left out, in walk order
    int unwanted = 0;                   // the files a walk met whose names were not wanted
};

// The operands in their order. With recursive, a directory is replaced by the files under it whose
// names are wanted (the command's ".mp3" rule), depth first, the entries of each directory in byte order of their names. A symbolic link
// met inside a walked directory is not followed, to a file or a folder alike: it is left out and
// listed in skipped, as is a wanted name that is no regular file (a FIFO, a device); the other
// names are counted in unwanted. A path named as
// an operand is taken as it is, links followed: the user named it. Raises UsageError for a path
// that does not exist and, without recursive, for a directory; IoError for a directory that
// cannot be listed.
CollectedFiles CollectFiles(const std::vector<std::string>& operands, bool recursive,
                            const std::function<bool(std::string_view name)>& wanted);

} // namespace quillmark::cli
