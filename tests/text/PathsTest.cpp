// SPDX-License-Identifier: MIT
#include "text/Paths.h"

#include "platform/HostSystem.h"
#include "support/NamedRows.h"

#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace quillmark {
namespace {

using testing::PrintTo;

struct PathCase {
    const char* name;
    const char* path;
    const char* fileName;
    const char* extension;
    const char* directory;
};

class PathPartsTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathPartsTest, SplitsAtTheLastSeparator)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(FileNamePart(c.path), c.fileName);
    EXPECT_EQ(ExtensionOf(c.path), c.extension);
    EXPECT_EQ(DirectoryPart(c.path), c.directory);
}

// Linux: "/" alone separates; a backslash or colon is part of a name.
const PathCase kLinuxPaths[] = {
    {"plain", "/music/a.mp3", "a.mp3", ".mp3", "/music"},
    {"file_in_root_keeps_the_slash", "/a.mp3", "a.mp3", ".mp3", "/"},
    {"no_extension", "/music/a", "a", "", "/music"},
    {"dot_in_folder_is_not_an_extension", "/my.music/a", "a", "", "/my.music"},
    {"last_dot_counts", "/m/a.b.mp3", "a.b.mp3", ".mp3", "/m"},
    {"capital_extension_kept", "/m/a.MP3", "a.MP3", ".MP3", "/m"},
    {"backslash_is_a_name_character", "/m/C:\\a.mp3", "C:\\a.mp3", ".mp3", "/m"},
    {"no_folder", "a.mp3", "a.mp3", ".mp3", ""},
};

// Windows: "\" and "/" separate, ":" ends a drive, and a root keeps its separator.
const PathCase kWindowsPaths[] = {
    {"plain", "C:\\Music\\a.mp3", "a.mp3", ".mp3", "C:\\Music"},
    {"file_in_drive_root_keeps_the_backslash", "C:\\a.mp3", "a.mp3", ".mp3", "C:\\"},
    {"forward_slashes", "C:/Music/a.mp3", "a.mp3", ".mp3", "C:/Music"},
    {"mixed_separators", "C:\\Music/Kino\\a.mp3", "a.mp3", ".mp3", "C:\\Music/Kino"},
    {"drive_without_a_folder", "C:a.mp3", "a.mp3", ".mp3", "C:"},
    {"root_of_the_current_drive", "\\a.mp3", "a.mp3", ".mp3", "\\"},
    {"unc_share_root_is_kept_whole", "\\\\server\\share\\a.mp3", "a.mp3", ".mp3", "\\\\server\\share\\"},
    {"unc_folder", "\\\\server\\share\\m\\a.mp3", "a.mp3", ".mp3", "\\\\server\\share\\m"},
    {"long_path_prefix", "\\\\?\\C:\\Music\\a.mp3", "a.mp3", ".mp3", "\\\\?\\C:\\Music"},
    {"long_path_prefix_in_drive_root", "\\\\?\\C:\\a.mp3", "a.mp3", ".mp3", "\\\\?\\C:\\"},
    {"long_unc_prefix", "\\\\?\\UNC\\server\\share\\a.mp3", "a.mp3", ".mp3", "\\\\?\\UNC\\server\\share\\"},
    {"no_extension", "C:\\Music\\a", "a", "", "C:\\Music"},
    {"dot_in_folder_is_not_an_extension", "C:\\my.music\\a", "a", "", "C:\\my.music"},
    {"last_dot_counts", "C:\\m\\a.b.mp3", "a.b.mp3", ".mp3", "C:\\m"},
    {"no_folder", "a.mp3", "a.mp3", ".mp3", ""},
};

INSTANTIATE_TEST_SUITE_P(Paths, PathPartsTest,
    kWindowsHost ? ::testing::ValuesIn(kWindowsPaths) : ::testing::ValuesIn(kLinuxPaths),
    [](const auto& info) { return std::string(info.param.name); });

struct ChangeCase {
    const char* path;
    const char* changed;
};

// The removal's temporary name beside the file.
TEST(ChangeExtensionTest, ReplacesOrAppends)
{
    const ChangeCase linuxCases[] = {
        {"/m/a.mp3", "/m/a.$$$"}, {"/m/a", "/m/a.$$$"}, {"/m.d/a", "/m.d/a.$$$"}, {"/m/a.$$$", "/m/a.$$$"}};
    const ChangeCase windowsCases[] = {
        {"C:\\Music\\a.mp3", "C:\\Music\\a.$$$"}, {"C:\\Music\\a", "C:\\Music\\a.$$$"},
        {"C:\\m.d\\a", "C:\\m.d\\a.$$$"}, {"C:a.mp3", "C:a.$$$"}, {"\\\\server\\share\\a.mp3", "\\\\server\\share\\a.$$$"}};
    for (const ChangeCase& c : kWindowsHost ? std::vector<ChangeCase>(std::begin(windowsCases), std::end(windowsCases))
                                            : std::vector<ChangeCase>(std::begin(linuxCases), std::end(linuxCases)))
        EXPECT_EQ(ChangeExtension(c.path, ".$$$"), c.changed) << c.path;
}

TEST(JoinPathTest, OneSeparatorBetweenFolderAndName)
{
    EXPECT_EQ(JoinPath("", "a.mp3"), "a.mp3");
    if (kWindowsHost) {
        EXPECT_EQ(JoinPath("C:\\Music", "a.mp3"), "C:\\Music\\a.mp3");
        EXPECT_EQ(JoinPath("C:\\", "a.mp3"), "C:\\a.mp3");
        EXPECT_EQ(JoinPath("C:/Music/", "a.mp3"), "C:/Music/a.mp3");
        EXPECT_EQ(JoinPath("C:", "a.mp3"), "C:a.mp3") << "the current folder of drive C:";
    } else {
        EXPECT_EQ(JoinPath("/music", "a.mp3"), "/music/a.mp3");
        EXPECT_EQ(JoinPath("/", "a.mp3"), "/a.mp3");
        EXPECT_EQ(JoinPath("/m\\", "a.mp3"), "/m\\/a.mp3") << "a backslash is a name character";
    }
}

// A batch's lists keep each folder once: the cut is after the last "/" or "\" on either system,
// and the two parts join to the path as given, byte for byte.
TEST(CutAfterLastSeparatorTest, FolderWithItsSeparatorThenTheName)
{
    struct Row {
        const char* path;
        const char* folder;
        const char* name;
    };
    const Row rows[] = {
        {"a.mp3", "", "a.mp3"},
        {"/m/a.mp3", "/m/", "a.mp3"},
        {"/a.mp3", "/", "a.mp3"},
        {"C:\\m\\a.mp3", "C:\\m\\", "a.mp3"},
        {"m/x\\a.mp3", "m/x\\", "a.mp3"},
        {"m\\x/a.mp3", "m\\x/", "a.mp3"},
        {"m/", "m/", ""},
        {"", "", ""},
    };
    for (const Row& row : rows) {
        const FolderAndName cut = CutAfterLastSeparator(row.path);
        EXPECT_EQ(cut.folder, row.folder) << row.path;
        EXPECT_EQ(cut.name, row.name) << row.path;
        EXPECT_EQ(std::string(cut.folder) + std::string(cut.name), row.path);
    }
}

} // namespace
} // namespace quillmark
