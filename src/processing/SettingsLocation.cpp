// SPDX-License-Identifier: MIT
#include "processing/SettingsLocation.h"

#include "platform/FileSystem.h"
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
    MakeFolders(DirectoryPart(path), 0700);
    return path;
}

} // namespace quillmark
