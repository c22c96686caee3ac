// SPDX-License-Identifier: MIT
#pragma once
// The settings file's whole text, read for both systems through File (FileAccess.h), so that its
// open refuses what every other open of a regular file refuses.
#include <string>

namespace quillmark {

class File;

// Raises IoError under operation ("read", or "write" for the read before a write): File's refusals
// (a missing file, a folder, a FIFO or device: "not a regular file"), the read's failures, and a
// file larger than IniFile::kMaxFileSize, also one that grows past it while it is read (EFBIG,
// Windows ERROR_FILE_TOO_LARGE).
std::string ReadWholeSettingsFile(const std::string& path, const char* operation);
// The same through a file open already (from its start, up to the read that meets its end).
std::string ReadWholeSettingsFile(File& file, const char* operation);

} // namespace quillmark
