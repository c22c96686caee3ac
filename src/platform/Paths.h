#pragma once
// The parts of a host path ("/" separates folders). Pure string work; the disk is not asked.
#include <string>
#include <string_view>

namespace quillmark {

// What follows the last "/": the whole path when there is none.
std::string FileNamePart(std::string_view path);

// The file-name part from its last "." on, the "." included; empty without a ".".
std::string ExtensionOf(std::string_view path);

// What precedes the last "/"; the root keeps its "/" ("/a" gives "/"); empty without a "/".
std::string DirectoryPart(std::string_view path);

// The path with its extension replaced by newExtension, or newExtension appended when it has none.
std::string ChangeExtension(std::string_view path, std::string_view newExtension);

} // namespace quillmark
