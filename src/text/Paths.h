// SPDX-License-Identifier: MIT
#pragma once
// The parts of a host path. Pure string work; the disk is not asked.
// On Linux "/" separates folders. On Windows "\" and "/" both do, a ":" ends a drive ("C:a.mp3"),
// and a root never lost by the directory part is "C:\", "\", "\\server\share\" or a "\\?\" form.
#include <string>
#include <string_view>

namespace quillmark {

// What follows the last separator: the whole path when there is none.
std::string FileNamePart(std::string_view path);

// The file-name part from its last "." on, the "." included; empty without a ".".
std::string ExtensionOf(std::string_view path);

// What precedes the last separator; the root keeps its separator ("/a" gives "/", "C:\a" gives
// "C:\"); empty without a separator.
std::string DirectoryPart(std::string_view path);

// The path with its extension replaced by newExtension, or newExtension appended when it has none.
std::string ChangeExtension(std::string_view path, std::string_view newExtension);

// The directory and a name in it, with one separator between them (none after a root that has one).
std::string JoinPath(std::string_view directory, std::string_view name);

} // namespace quillmark
