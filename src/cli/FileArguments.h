#pragma once
// The files a command works on, from the paths on its command line. Nothing is opened or changed:
// a path is only looked at, and a directory only listed.
#include "platform/FolderWalk.h"

#include <string>
#include <vector>

namespace quillmark::cli {

struct CollectedFiles {
    std::vector<std::string> files;
    std::vector<SkippedEntry> skipped;  // what the walks left out, in walk order
};

// The operands in their order. With recursive, a directory is replaced by the ".mp3" files under
// it, depth first, the entries of each directory in byte order of their names. A symbolic link
// met inside a walked directory is not followed, to a file or a folder alike: it is left out and
// listed in skipped, as is a ".mp3" that is no regular file (a FIFO, a device). A path named as
// an operand is taken as it is, links followed: the user named it. Raises UsageError for a path
// that does not exist and, without recursive, for a directory; IoError for a directory that
// cannot be listed.
CollectedFiles CollectFiles(const std::vector<std::string>& operands, bool recursive);

} // namespace quillmark::cli
