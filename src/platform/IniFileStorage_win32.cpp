// SPDX-License-Identifier: MIT
#include "platform/IniFileStorage.h"

#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/IoError.h"
#include "platform/SettingsFileRead.h"
#include "platform/Win32Support.h"

#include <optional>

namespace quillmark {
namespace {

constexpr int kTemporaryNameAttempts = 1000;

// The settings file as it is now, read once for a write, and the number of its names; nothing
// when there is none. Refuses, before anything is written, what Windows must refuse: a folder, a
// file with the read-only attribute (Wine lets root write one, Windows nobody), and a file this
// user may not write, found by really opening it for writing (the rights of the file decide,
// not anything read by hand).
struct CurrentFile {
    std::string text;
    std::uint64_t links = 1;
};

std::optional<CurrentFile> ReadForWrite(const std::string& path)
{
    const std::wstring systemPath = win32::SystemPath(path);
    const DWORD attributes = ::GetFileAttributesW(systemPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return std::nullopt;
        throw IoError("write", path, static_cast<int>(error));
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw IoError("write", path, 0, "not a regular file");
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        throw IoError("write", path, ERROR_ACCESS_DENIED, "the file is read-only");
    // Opened for writing, and read, through the one open.
    std::optional<File> file;
    try {
        file.emplace(File::OpenExisting(path));
    } catch (const IoError& error) {
        throw IoError("write", path, error.errorNumber(), error.reason());
    }
    CurrentFile current;
    const std::optional<FileIdentity> identity = file->Identity();
    current.links = identity ? identity->links : 0;
    current.text = ReadWholeSettingsFile(*file, "write");
    file->Close();
    return current;
}

// The same file, written over from its start and cut to the new length, then flushed: its other
// names, its rights and its streams stay. Writing before cutting means a crash in between leaves
// the new text followed by some of the old, never an empty file.
void RewriteInPlace(const std::string& path, const std::string& text)
{
    File file = File::OpenExisting(path);
    file.WriteAt(0, text.data(), text.size());
    file.Truncate(static_cast<std::int64_t>(text.size()));
    file.Flush();
    file.Close();
}

} // namespace

std::string ReadIniText(const std::string& path)
{
    return ReadWholeSettingsFile(path, "read");
}

bool MeansNoSuchFile(const IoError& error)
{
    return error.errorNumber() == ERROR_FILE_NOT_FOUND || error.errorNumber() == ERROR_PATH_NOT_FOUND;
}

bool MeansTooLarge(const IoError& error)
{
    return error.errorNumber() == ERROR_FILE_TOO_LARGE;
}

void RewriteIniText(const std::string& path, const std::function<std::string(const std::string& text)>& edit)
{
    const std::string target = ResolveLinks(path);
    const std::optional<CurrentFile> current = ReadForWrite(target);
    const std::string text = edit(current ? current->text : std::string());
    // A new file in the old one's place would split its hard links.
    if (current && current->links > 1) {
        RewriteInPlace(target, text);
        return;
    }
    ReplacementFile replacement;
    replacement.nameFor = [&target](int attempt) {
        return target + (attempt == 0 ? std::string() : "." + std::to_string(attempt)) + ".new";
    };
    replacement.attempts = kTemporaryNameAttempts;
    replacement.permissions = 0666;
    try {
        ReplaceAtomically(target, replacement, [&text](File& file) { file.Write(text.data(), text.size()); });
    } catch (const IoError& error) {
        // A folder that takes no new file, with a file in it that may be written: in place.
        if (!current || error.operation() != "create" || error.errorNumber() != ERROR_ACCESS_DENIED)
            throw;
        RewriteInPlace(target, text);
    }
}

} // namespace quillmark
