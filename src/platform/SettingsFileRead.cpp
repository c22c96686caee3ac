// SPDX-License-Identifier: MIT
#include "platform/SettingsFileRead.h"

#include "platform/FileAccess.h"
#include "platform/IniFile.h"
#include "platform/IoError.h"

#include <optional>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace quillmark {
namespace {

constexpr char kTooLarge[] = "the settings file is larger than 1 MiB, so it is neither read nor written";
#ifdef _WIN32
constexpr int kTooLargeError = ERROR_FILE_TOO_LARGE;
#else
constexpr int kTooLargeError = EFBIG;
#endif

} // namespace

std::string ReadWholeSettingsFile(File& file, const char* operation)
{
    const std::string& path = file.path();
    try {
        if (file.SizeWhenOpened() > static_cast<std::int64_t>(IniFile::kMaxFileSize))
            throw IoError(operation, path, kTooLargeError, kTooLarge);
        std::string text;
        text.reserve(static_cast<std::size_t>(file.SizeWhenOpened()));
        char buffer[8192];
        // Up to the read that meets the end: the file may have grown after its size was asked (or
        // the system tells no size, as /proc does).
        for (;;) {
            const std::size_t got = file.ReadAtMost(static_cast<std::int64_t>(text.size()), buffer, sizeof buffer);
            if (got == 0)
                break;
            text.append(buffer, got);
            if (text.size() > IniFile::kMaxFileSize)
                throw IoError(operation, path, kTooLargeError, kTooLarge);
        }
        return text;
    } catch (const IoError& error) {
        if (error.operation() == operation)
            throw;
        // File names its own step ("read"); the settings' messages name the settings' step.
        throw IoError(operation, path, error.errorNumber(), error.reason());
    }
}

std::string ReadWholeSettingsFile(const std::string& path, const char* operation)
{
    std::optional<File> file;
    try {
        file.emplace(File::OpenForReading(path));
    } catch (const IoError& error) {
        // File names its own step ("open"); the settings' messages name the settings' step.
        throw IoError(operation, path, error.errorNumber(), error.reason());
    }
    return ReadWholeSettingsFile(*file, operation);
}

} // namespace quillmark
