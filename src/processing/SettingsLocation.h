// SPDX-License-Identifier: MIT
#pragma once
// Where a copy of the program keeps its settings file. A portable copy (a build folder, an unpacked
// zip) keeps it beside its window's executable; an installed copy, whose programs' folder may not
// be written, keeps it in the user's configuration folder. The bytes are the same in both places.
#include "platform/UserFolders.h"

#include <string>

namespace quillmark {

// The file the install rules add, relative to the folder of the programs ("<prefix>/bin").
inline constexpr char kInstalledMarker[] = "../share/quillmark/installed";

// The settings file of the copy whose window is windowExecutable (the command-line tool names the
// window beside it). The portable file is windowExecutable with ".ini" for its extension. A copy
// is installed when the marker is there and the portable file is not; its file is then
// <config>/quillmark/quillmark.ini, <config> being XDG_CONFIG_HOME when that is an absolute path
// and <home>/.config otherwise. An installed copy without a home folder keeps the portable file,
// whose writes will be refused and told like any other.
std::string SettingsPathOfCopy(const std::string& windowExecutable, const UserFolders& user);

// The settings file of the running window, its folder made (mode 0700) when it is missing, so that
// the first write can create the file. A folder that cannot be made is left to that write to tell.
std::string SettingsPathOfThisWindow();

} // namespace quillmark
