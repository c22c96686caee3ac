// SPDX-License-Identifier: MIT
#include "cli/FileArguments.h"

#include "cli/CommandLine.h"
#include "platform/FileSystem.h"
#include "text/Paths.h"

namespace quillmark::cli {
namespace {

// The messages are "PATH: reason", the reason in the system's words ("No such file or directory",
// "Not a directory"); the caller names the command.
std::optional<std::string> MissingOperand(const std::string& operand, const PathKind& kind)
{
    if (kind.kind != PathKind::Unknown || FileExists(operand))  // a dangling link exists, as a link
        return std::nullopt;
    return operand + ": " + (kind.failure.empty() ? std::string("No such file or directory") : kind.failure);
}

std::string FolderOperand(const std::string& operand)
{
    return operand + ": is a directory (--recursive walks it)";
}

} // namespace

std::optional<std::string> OperandRefusal(const std::string& operand)
{
    const PathKind kind = KindOf(operand);
    if (kind.kind == PathKind::Directory)
        return FolderOperand(operand);
    return MissingOperand(operand, kind);
}

CollectedFiles CollectFiles(const std::vector<std::string>& operands, bool recursive,
                            const std::function<bool(std::string_view name)>& wanted, bool lookedAtByOpen)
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
        // The job's open answers for the path: a regular file is read, anything else is asked
        // OperandRefusal then. A name the job skips is never opened, and is looked at here.
        if (lookedAtByOpen && !recursive && wanted(operand)) {
            collected.files.Add(operand, nullptr);
            continue;
        }
        // One look at each path, following links: the directory test and the existence test at once.
        const PathKind kind = KindOf(operand);
        if (const std::optional<std::string> missing = MissingOperand(operand, kind))
            throw UsageError(*missing);
        if (kind.kind != PathKind::Directory) {
            collected.files.Add(operand, nullptr);
            continue;
        }
        if (!recursive)
            throw UsageError(FolderOperand(operand));
        root = std::make_shared<const WalkRoot>(operand);
        WalkFolder(operand, calls);
    }
    return collected;
}

} // namespace quillmark::cli
