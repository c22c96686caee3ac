// SPDX-License-Identifier: MIT
#include "platform/FolderListing.h"
#include "platform/WalkRoot.h"

#include "text/Paths.h"

#include <algorithm>
#include <stdexcept>

namespace quillmark {
namespace {

void Walk(const std::string& folder, bool top, const ListFolderFunction& list, const FolderWalkCalls& calls)
{
    FolderEntries entries = list(folder, top);
    entries.SortByName();
    for (std::size_t index = 0; index < entries.Count(); ++index) {
        const std::string name(entries.Name(index));
        const EntryKind kind = entries.Kind(index);
        switch (kind) {
        case EntryKind::Folder:
            Walk(JoinPath(folder, name), false, list, calls);
            break;
        case EntryKind::Regular:
            if (calls.wanted(name))
                calls.file(JoinPath(folder, name));
            break;
        // A link to a folder is told whatever its name; one to a file only where the file would be
        // wanted, so that a walk does not name every link it passes.
        case EntryKind::FolderLink:
        case EntryKind::Link:
            if (kind == EntryKind::FolderLink || calls.wanted(name))
                calls.skipped({JoinPath(folder, name), SkipReason::SymbolicLink});
            break;
        case EntryKind::Other:
            if (calls.wanted(name))
                calls.skipped({JoinPath(folder, name), SkipReason::NotRegularFile});
            break;
        }
    }
}

} // namespace

void FolderEntries::Add(std::string_view name, EntryKind kind)
{
    if (name.size() > UINT16_MAX || names_.size() + name.size() > UINT32_MAX)
        throw std::length_error("a folder listing too large to keep");
    entries_.push_back({static_cast<std::uint32_t>(names_.size()), static_cast<std::uint16_t>(name.size()), kind});
    names_.append(name);
}

void FolderEntries::SortByName()
{
    const std::string_view names(names_);
    std::sort(entries_.begin(), entries_.end(), [names](const Entry& a, const Entry& b) {
        return names.substr(a.offset, a.length) < names.substr(b.offset, b.length);
    });
}

void WalkListedFolders(const std::string& folder, const ListFolderFunction& list, const FolderWalkCalls& calls)
{
    Walk(folder, true, list, calls);
}

const char* SkipReasonText(SkipReason reason)
{
    switch (reason) {
    case SkipReason::SymbolicLink:
        return "symbolic link, not followed";
    case SkipReason::NotRegularFile:
        return "not a regular file";
    }
    return "skipped";
}

LinkNotFollowed::LinkNotFollowed(const std::string& operation, const std::string& path, int errorNumber)
    : IoError(operation, path, errorNumber, SkipReasonText(SkipReason::SymbolicLink))
{
}

} // namespace quillmark
