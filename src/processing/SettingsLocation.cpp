// SPDX-License-Identifier: MIT
#include "processing/SettingsLocation.h"

#include "platform/FileSystem.h"
#include "platform/IoError.h"
#include "text/Paths.h"
#include "processing/Settings.h"

namespace quillmark {
namespace {

constexpr char kSettingsFolder[] = "quillmark";
constexpr char kSettingsName[] = "quillmark.ini";

std::optional<std::string> ConfigFolder(const UserFolders& user)
{
    // A relative XDG_CONFIG_HOME is invalid by the XDG rules and is ignored, as an empty one is.
    if (user.configHome && user.configHome->starts_with('/'))
        return user.configHome;
    if (user.home)
        return JoinPath(*user.home, ".config");
    return std::nullopt;
}

} // namespace

std::string SettingsPathOfCopy(const std::string& windowExecutable, const UserFolders& user)
{
    const std::string portable = SettingsPathFor(windowExecutable);
    const std::string marker = JoinPath(DirectoryPart(windowExecutable), kInstalledMarker);
    if (!FileExists(marker) || FileExists(portable))
        return portable;
    const std::optional<std::string> config = ConfigFolder(user);
    if (!config)
        return portable;
    return JoinPath(JoinPath(*config, kSettingsFolder), kSettingsName);
}

std::string SettingsPathOfThisWindow()
{
    const std::string path = SettingsPathOfCopy(ExecutablePath(), FoldersOfThisUser());
    // Where the folder cannot be made, the settings file's own open and save tell why: the window
    // then runs on its defaults (Settings::readError), as with a file that cannot be read.
    try {
        MakeFolders(DirectoryPart(path), 0700);
    } catch (const IoError&) {
    }
    return path;
}

} // namespace quillmark
