// SPDX-License-Identifier: MIT
#include "processing/SettingsLocation.h"

#include "platform/IoError.h"
#include "text/Paths.h"
#include "processing/Settings.h"
#include "platform/HostSystem.h"
#include "support/NamedRows.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quillmark {
namespace {

using testing::PrintTo;
using testing::TempDir;
using testing::UnprivilegedChild;
using testing::WriteBytes;

// A copy laid out as the install rules lay it out: <prefix>/bin/<window> and, when installed,
// <prefix>/share/quillmark/installed. Only the paths count; the executable is an empty file.
struct Layout {
    bool marker = false;                   // <prefix>/share/quillmark/installed
    bool markerInProgramFolder = false;    // <prefix>/bin/share/quillmark/installed instead
    const char* window = "quillmark";      // the window's file name in <prefix>/bin
    const char* besideProgram = nullptr;   // a file made in <prefix>/bin
};

enum class Expected { Portable, ConfigHome, HomeConfig };

struct LocationCase {
    const char* name;
    Layout layout;
    const char* configHome;  // XDG_CONFIG_HOME: nullptr unset; "@" the test's absolute folder
    bool home;               // an absolute HOME
    Expected expected;
};

class SettingsLocationTest : public ::testing::TestWithParam<LocationCase> {
protected:
    TempDir dir;
};

// The installed form is Linux's: a Windows copy asks for no folders of the user (UserFoldersTest)
// and keeps its settings beside its executable; its paths are no "/" paths either.
constexpr const char* kNoInstalledCopiesOnWindows =
    "a Windows copy is always portable: it keeps its settings beside its executable";

TEST_P(SettingsLocationTest, FindsTheFileOfTheCopy)
{
    const LocationCase& row = GetParam();
    // The portable rows hold on Windows too; the installed ones take Linux's folders of the user.
    if (kWindowsHost && row.expected != Expected::Portable)
        GTEST_SKIP() << kNoInstalledCopiesOnWindows;
    const std::string prefix = dir / "prefix";
    std::filesystem::create_directories(prefix + "/bin");
    const std::string window = prefix + "/bin/" + row.layout.window;
    WriteBytes(window, "");
    if (row.layout.marker || row.layout.markerInProgramFolder) {
        const std::string share = row.layout.marker ? prefix + "/share/quillmark" : prefix + "/bin/share/quillmark";
        std::filesystem::create_directories(share);
        WriteBytes(share + "/installed", "");
    }
    if (row.layout.besideProgram)
        WriteBytes(prefix + "/bin/" + row.layout.besideProgram, "[ID3v1]\r\n");

    UserFolders user;
    if (row.configHome)
        user.configHome = std::string(row.configHome) == "@" ? dir / "config" : std::string(row.configHome);
    if (row.home)
        user.home = dir / "home";

    std::string expected;
    switch (row.expected) {
    case Expected::Portable:
        expected = ChangeExtension(window, ".ini");
        break;
    case Expected::ConfigHome:
        expected = dir / "config/quillmark/quillmark.ini";
        break;
    case Expected::HomeConfig:
        expected = dir / "home/.config/quillmark/quillmark.ini";
        break;
    }
    EXPECT_EQ(SettingsPathOfCopy(window, user), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, SettingsLocationTest,
    ::testing::Values(
        LocationCase{"build_folder_without_marker_is_portable", {}, "@", true, Expected::Portable},
        LocationCase{"installed_uses_XDG_CONFIG_HOME", {.marker = true}, "@", true, Expected::ConfigHome},
        LocationCase{"installed_without_XDG_CONFIG_HOME_uses_dot_config", {.marker = true}, nullptr, true,
                     Expected::HomeConfig},
        LocationCase{"empty_XDG_CONFIG_HOME_is_ignored", {.marker = true}, "", true, Expected::HomeConfig},
        LocationCase{"relative_XDG_CONFIG_HOME_is_ignored", {.marker = true}, "config", true, Expected::HomeConfig},
        LocationCase{"XDG_CONFIG_HOME_serves_without_HOME", {.marker = true}, "@", false, Expected::ConfigHome},
        LocationCase{"installed_without_any_home_stays_portable", {.marker = true}, nullptr, false,
                     Expected::Portable},
        LocationCase{"ini_beside_an_installed_copy_keeps_it_portable",
                     {.marker = true, .besideProgram = "quillmark.ini"}, "@", true, Expected::Portable},
        LocationCase{"renamed_window_with_its_own_ini_beside_is_portable",
                     {.marker = true, .window = "qm", .besideProgram = "qm.ini"}, "@", true, Expected::Portable},
        LocationCase{"another_ini_beside_does_not_make_it_portable",
                     {.marker = true, .besideProgram = "other.ini"}, "@", true, Expected::ConfigHome},
        LocationCase{"marker_inside_the_program_folder_is_not_the_install_marker",
                     {.markerInProgramFolder = true}, "@", true, Expected::Portable}),
    [](const ::testing::TestParamInfo<LocationCase>& info) { return std::string(info.param.name); });

TEST(SettingsLocationSlashTest, TrailingSlashOfXdgConfigHomeMakesNoEmptyFolderName)
{
    if (kWindowsHost)
        GTEST_SKIP() << kNoInstalledCopiesOnWindows;
    TempDir dir;
    std::filesystem::create_directories(dir / "bin");
    std::filesystem::create_directories(dir / "share/quillmark");
    WriteBytes(dir / "share/quillmark/installed", "");
    UserFolders user;
    user.configHome = dir / "config/";
    EXPECT_EQ(SettingsPathOfCopy(dir / "bin/quillmark", user), dir / "config/quillmark/quillmark.ini");
}

// The first start of an installed window: the folder is made for the owner alone, and the
// settings file then goes there like any other.
TEST(SettingsFolderTest, FirstWriteOfAnInstalledCopyLandsInAPrivateFolder)
{
    TempDir dir;
    const std::string path = dir / "config/quillmark/quillmark.ini";
    ASSERT_NO_THROW(MakeFolders(DirectoryPart(path), 0700));
    SettingsFile(path).WriteString(Setting::Comment, "");
    if (!kWindowsHost) {  // testing::kNoFolderModesOnWindows
        EXPECT_EQ(testing::ModeOf(dir / "config/quillmark"), 0700u);
    }
    EXPECT_EQ(testing::ReadBytes(path), "[ID3v1]\r\nComment=\r\n");
}

// A configuration folder the user may not write: no folder is made, and the write that needed it
// is refused with an IoError, which the window shows in its error box.
TEST(SettingsFolderTest, ReadOnlyConfigFolderRefusesTheWrite)
{
    if (kWindowsHost)
        GTEST_SKIP() << testing::kNoFolderWriteBitsOnWindows;
    SKIP_WITHOUT_UNPRIVILEGED_CHILD();
    TempDir dir;
    const std::string config = dir / "config";
    testing::MakeFolder(config, 0755);  // root's, so "nobody" may only read it
    ::chmod(dir.path().c_str(), 0755);
    const std::string path = config + "/quillmark/quillmark.ini";

    const std::string answer = UnprivilegedChild::Run([&] {
        bool made = true;
        try {
            MakeFolders(DirectoryPart(path), 0700);
        } catch (const IoError&) {
            made = false;
        }
        try {
            SettingsFile(path).WriteString(Setting::Comment, "");
        } catch (const IoError& error) {
            return std::string(made ? "made, " : "not made, ") + "refused";
        }
        return std::string("written");
    });
    EXPECT_EQ(answer, "not made, refused");
    EXPECT_FALSE(std::filesystem::exists(config + "/quillmark"));
}

} // namespace
} // namespace quillmark
