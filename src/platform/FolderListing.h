// SPDX-License-Identifier: MIT
#pragma once
// Inside the platform layer: what a folder's listing gives the walk, and the walk's rules for each
// kind of entry, the same on both systems. Only the listing differs by system (FolderWalk.cpp,
// FolderWalk_win32.cpp), since each asks its own system for the names and kinds.
#include "platform/FolderWalk.h"

#include <functional>
#include <string>
#include <vector>

namespace quillmark {

enum class EntryKind : unsigned char {
    Regular,
    Folder,
    Link,        // a symbolic link (reparse point) to a file, or dangling
    FolderLink,  // a symbolic link (reparse point, junction) that leads to a folder
    Other,       // a FIFO, socket or device
};

struct FolderEntry {
    std::string name;  // UTF-8
    EntryKind kind;    // the entry's own kind, never that of what a link leads to
};

// Lists a folder's entries, "." and ".." left out, in any order. top: the folder is
// the one the user named, which is followed when it is a link.
using ListFolderFunction = std::function<std::vector<FolderEntry>(const std::string& folder, bool top)>;

// Walks the tree under folder by the rules of WalkFolder, each folder listed by list and its
// entries taken in byte order of their names.
void WalkListedFolders(const std::string& folder, const ListFolderFunction& list, const FolderWalkCalls& calls);

} // namespace quillmark
