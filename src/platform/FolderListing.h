// SPDX-License-Identifier: MIT
#pragma once
// Inside the platform layer: what a folder's listing gives the walk, and the walk's rules for each
// kind of entry, the same on both systems. Only the listing differs by system (FolderWalk.cpp,
// FolderWalk_win32.cpp), since each asks its own system for the names and kinds.
#include "platform/FolderWalk.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

enum class EntryKind : unsigned char {
    Regular,
    Folder,
    Link,        // a symbolic link (reparse point) to a file, or dangling
    FolderLink,  // a symbolic link (reparse point, junction) that leads to a folder
    Other,       // a FIFO, socket or device
};

// A folder's entries, each a name (UTF-8) and the entry's own kind, never that of what a link leads
// to. The names lie one after another in one text, with 8 bytes an entry beside them: a folder of
// a million files costs little more than its names while it is walked.
class FolderEntries {
public:
    void Add(std::string_view name, EntryKind kind);
    std::size_t Count() const noexcept { return entries_.size(); }
    std::string_view Name(std::size_t index) const
    {
        const Entry& entry = entries_[index];
        return std::string_view(names_).substr(entry.offset, entry.length);
    }
    EntryKind Kind(std::size_t index) const { return entries_[index].kind; }
    void SortByName();  // in byte order of the names

private:
    struct Entry {
        std::uint32_t offset;
        std::uint16_t length;  // a name has at most 255 UTF-16 units: some 765 bytes of UTF-8
        EntryKind kind;
    };
    std::string names_;
    std::vector<Entry> entries_;
};

// Lists a folder's entries, "." and ".." left out, in any order. top: the folder is
// the one the user named, which is followed when it is a link.
using ListFolderFunction = std::function<FolderEntries(const std::string& folder, bool top)>;

// Walks the tree under folder by the rules of WalkFolder, each folder listed by list and its
// entries taken in byte order of their names.
void WalkListedFolders(const std::string& folder, const ListFolderFunction& list, const FolderWalkCalls& calls);

} // namespace quillmark
