// SPDX-License-Identifier: MIT
#pragma once
// The walk of a folder tree, touching only the tree: a symbolic link met inside it (on Windows: a
// reparse point, a junction or a link) is never followed, whether it leads to a file or a folder,
// but left alone and told to the caller as skipped. Nothing is opened or changed but the folders
// themselves, for listing.
//
// Memory: the walk holds, for each folder on the way down, only its entries' names and kinds; a
// path is built when it is handed on. A tree of 100,000 files costs its names, not their paths.
#include <functional>
#include <string>
#include <string_view>

namespace quillmark {

// Why the walk left an entry out.
enum class SkipReason {
    SymbolicLink,    // a link (or reparse point) inside the tree, to a file or a folder or dangling
    NotRegularFile,  // a FIFO, socket or device
};

// The words for a reason, as a message shows them: "symbolic link", "not a regular file".
const char* SkipReasonText(SkipReason reason);

struct SkippedEntry {
    std::string path;
    SkipReason reason;
};

struct FolderWalkCalls {
    // Whether an entry of this name is wanted; the walk asks it of files only, never of folders
    // (nor of links to folders), and once for each.
    std::function<bool(std::string_view name)> wanted;
    // Each wanted regular file, as the folder's path joined with the names down to it.
    std::function<void(std::string path)> file;
    // Each wanted entry left out, and each link or reparse point that stands for a folder.
    std::function<void(const SkippedEntry& skipped)> skipped;
};

// Walks the tree under folder, depth first, the entries of each folder in byte order of their
// (UTF-8) names, and calls the callbacks as it goes. folder itself is followed when it is a link:
// the user named it. Raises IoError for a folder that cannot be listed, after the calls for what
// came before it. A callback may raise; the walk then stops.
void WalkFolder(const std::string& folder, const FolderWalkCalls& calls);

} // namespace quillmark
