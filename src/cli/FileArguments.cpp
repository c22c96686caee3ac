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

// Paths are UTF-8 here. The standard library takes a narrow string in the system's code page, which
// on Windows cannot hold Cyrillic; its UTF-8 form converts the same on every system.
fs::path HostPath(const std::string& path)
{
    return fs::path(std::u8string(path.begin(), path.end()));
}

std::string Utf8Path(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Listing goes through the standard library: it is the same on every system we build for.
void Walk(const fs::path& directory, std::vector<std::string>& files)
{
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    if (error)
        throw IoError("list", Utf8Path(directory), error.value());
    std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return Utf8Path(a.path().filename()) < Utf8Path(b.path().filename());
    });
    for (const fs::directory_entry& entry : entries) {
        std::error_code ignored;
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
            Walk(entry.path(), files);
        else if (entry.is_regular_file(ignored))
            files.push_back(Utf8Path(entry.path()));
    }
}

} // namespace

std::vector<std::string> CollectFiles(const std::vector<std::string>& operands, bool recursive)
{
    std::vector<std::string> files;
    for (const std::string& operand : operands) {
        // One look at each path, following links: the directory test and the existence test at once.
        std::error_code ignored;
        const fs::file_status status = fs::status(HostPath(operand), ignored);
        if (!fs::exists(status) && !FileExists(operand))  // a dangling link exists, as a link
            throw UsageError("'" + operand + "': no such file or directory");
        if (!fs::is_directory(status)) {
            files.push_back(operand);
            continue;
        }
        if (!recursive)
            throw UsageError("'" + operand + "' is a directory (--recursive walks it)");
        Walk(HostPath(operand), files);
    }
    return files;
}

} // namespace quillmark::cli
