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

// A path cut after its last "/" or "\", on every system alike, as the lists of a batch's paths keep
// them, each folder once: the folder with that separator (empty for a name alone) and the name.
// On Linux a "\" in a name only makes the folder shorter, and the two still join to the path given.
struct FolderAndName {
    std::string_view folder;
    std::string_view name;
};
inline FolderAndName CutAfterLastSeparator(std::string_view path)
{
    const std::size_t separator = path.find_last_of("/\\");
    if (separator == std::string_view::npos)
        return {{}, path};
    return {path.substr(0, separator + 1), path.substr(separator + 1)};
}

// A file name made fit for a system's folders: each character a name there cannot hold written
// as "_", and what was written so in words ("\"/\" written as \"_\""; empty where nothing was).
// Linux: "/" and the zero byte. Windows: \ / : * ? " < > |, control characters, a trailing "." or
// blank, and the device names (con, prn, aux, nul, com1-com9, lpt1-lpt9, in any case, with or
// without an extension: "con.mp3" becomes "con_.mp3"). Both are pure text, so each is tested on
// either system; FitFileName takes the rules of the system the program runs on.
struct FittedName {
    std::string name;
    std::string replaced;
};
FittedName FitLinuxFileName(std::string_view name);
FittedName FitWindowsFileName(std::string_view name);
FittedName FitFileName(std::string_view name);

} // namespace quillmark
