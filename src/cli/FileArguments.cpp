#include "cli/FileArguments.h"

#include "cli/CommandLine.h"
#include "platform/FileSystem.h"
#include "platform/IoError.h"
#include "platform/Paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quillmark::cli {
namespace {

namespace fs = std::filesystem;

// Listing goes through the standard library: it is the same on every system we build for.
void Walk(const fs::path& directory, std::vector<std::string>& files)
{
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    if (error)
        throw IoError("list", directory.native(), error.value());
    std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return a.path().filename().native() < b.path().filename().native();
    });
    for (const fs::directory_entry& entry : entries) {
        std::error_code ignored;
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
            Walk(entry.path(), files);
        else if (ExtensionOf(entry.path().native()) == ".mp3" && entry.is_regular_file(ignored))
            files.push_back(entry.path().native());
    }
}

} // namespace

std::vector<std::string> CollectFiles(const std::vector<std::string>& operands, bool recursive)
{
    std::vector<std::string> files;
    for (const std::string& operand : operands) {
        // One look at each path, following links: the directory test and the existence test at once.
        std::error_code ignored;
        const fs::file_status status = fs::status(operand, ignored);
        if (!fs::exists(status) && !FileExists(operand))  // a dangling link exists, as a link
            throw UsageError("'" + operand + "': no such file or directory");
        if (!fs::is_directory(status)) {
            files.push_back(operand);
            continue;
        }
        if (!recursive)
            throw UsageError("'" + operand + "' is a directory (--recursive walks it)");
        Walk(operand, files);
    }
    return files;
}

} // namespace quillmark::cli
