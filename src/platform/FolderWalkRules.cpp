// SPDX-License-Identifier: MIT
#include "platform/FolderListing.h"
#include "platform/WalkRoot.h"

#include "text/Paths.h"

#include <algorithm>

namespace quillmark {
namespace {

void Walk(const std::string& folder, bool top, const ListFolderFunction& list, const FolderWalkCalls& calls)
{
    std::vector<FolderEntry> entries = list(folder, top);
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    for (const FolderEntry& entry : entries) {
        switch (entry.kind) {
        case EntryKind::Folder:
            Walk(JoinPath(folder, entry.name), false, list, calls);
            break;
        case EntryKind::Regular:
            if (calls.wanted(entry.name))
                calls.file(JoinPath(folder, entry.name));
            break;
        // A link to a folder is told whatever its name; one to a file only where the file would be
        // wanted, so that a walk does not name every link it passes.
        case EntryKind::FolderLink:
        case EntryKind::Link:
            if (entry.kind == EntryKind::FolderLink || calls.wanted(entry.name))
                calls.skipped({JoinPath(folder, entry.name), SkipReason::SymbolicLink});
            break;
        case EntryKind::Other:
            if (calls.wanted(entry.name))
                calls.skipped({JoinPath(folder, entry.name), SkipReason::NotRegularFile});
            break;
        }
    }
}

} // namespace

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
