// SPDX-License-Identifier: MIT
#pragma once
// The files a command works on, from the paths on its command line. Nothing is opened or changed:
// a path is only looked at, and a directory only listed. A command whose job opens every path it is
// given may have the look left to that open (see CollectFiles).
#include "platform/FolderWalk.h"
#include "platform/WalkRoot.h"
#include "cli/PathList.h"

#include <functional>
#include <memory>
#include <optional>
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
// lookedAtByOpen: the job opens every path whose name is wanted itself and asks OperandRefusal of
// one it cannot open as a regular file, so that without recursive such a path is taken without a
// look of its own (one call less a file); the others are looked at here as before.
CollectedFiles CollectFiles(const std::vector<std::string>& operands, bool recursive,
                            const std::function<bool(std::string_view name)>& wanted, bool lookedAtByOpen = false);

// Why a path named as an operand without --recursive is refused, as CollectFiles raises it:
// "PATH: No such file or directory" (the system's words), "PATH: is a directory (--recursive walks
// it)"; nothing for a path that is taken, a dangling link or a FIFO among them. One look at the
// path (a second where a link may dangle).
std::optional<std::string> OperandRefusal(const std::string& operand);

} // namespace quillmark::cli
