// SPDX-License-Identifier: MIT
#include "cli/FileArguments.h"

#include "cli/CommandLine.h"
#include "platform/FileSystem.h"
#include "text/Paths.h"

namespace quillmark::cli {

CollectedFiles CollectFiles(const std::vector<std::string>& operands, bool recursive,
                            const std::function<bool(std::string_view name)>& wanted)
{
    CollectedFiles collected;
    std::shared_ptr<const WalkRoot> root;  // the walk under way
    const FolderWalkCalls calls{
        [&collected, &wanted](std::string_view name) {
            if (wanted(name))
                return true;
            ++collected.unwanted;
            return false;
        },
        [&collected, &root](std::string path) {
            collected.files.Add(path, root);
        },
        [&collected](const SkippedEntry& skipped) { collected.skipped.push_back(skipped); },
    };
    for (const std::string& operand : operands) {
        // One look at each path, following links: the directory test and the existence test at once.
        // The messages are "PATH: reason", the reason in the system's words ("No such file or
        // directory", "Not a directory"); the caller names the command.
        const PathKind kind = KindOf(operand);
        if (kind.kind == PathKind::Unknown && !FileExists(operand)) {  // a dangling link exists, as a link
            throw UsageError(operand + ": " +
                             (kind.failure.empty() ? std::string("No such file or directory") : kind.failure));
        }
        if (kind.kind != PathKind::Directory) {
            collected.files.Add(operand, nullptr);
            continue;
        }
        if (!recursive)
            throw UsageError(operand + ": is a directory (--recursive walks it)");
        root = std::make_shared<const WalkRoot>(operand);
        WalkFolder(operand, calls);
    }
    return collected;
}

} // namespace quillmark::cli
