#pragma once
// The files a command works on, from the paths on its command line. Nothing is opened or changed:
// a path is only looked at, and a directory only listed.
#include <string>
#include <vector>

namespace quillmark::cli {

// The operands in their order. With recursive, a directory is replaced by the regular files under
// it (the command filters them by their extension), depth first, the entries of each directory in byte order of their names; links to files are
// taken, links to directories are not followed. Raises UsageError for a path that does not exist
// and, without recursive, for a directory; IoError for a directory that cannot be listed.
std::vector<std::string> CollectFiles(const std::vector<std::string>& operands, bool recursive);

} // namespace quillmark::cli
