#include "platform/Paths.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

struct PathCase {
    const char* name;
    const char* path;
    const char* fileName;
    const char* extension;
    const char* directory;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

class PathPartsTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathPartsTest, SplitsAtTheLastSeparator)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(FileNamePart(c.path), c.fileName);
    EXPECT_EQ(ExtensionOf(c.path), c.extension);
    EXPECT_EQ(DirectoryPart(c.path), c.directory);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathPartsTest, ::testing::Values(
    PathCase{"plain", "/music/a.mp3", "a.mp3", ".mp3", "/music"},
    PathCase{"file_in_root_keeps_the_slash", "/a.mp3", "a.mp3", ".mp3", "/"},
    PathCase{"no_extension", "/music/a", "a", "", "/music"},
    PathCase{"dot_in_folder_is_not_an_extension", "/my.music/a", "a", "", "/my.music"},
    PathCase{"last_dot_counts", "/m/a.b.mp3", "a.b.mp3", ".mp3", "/m"},
    PathCase{"capital_extension_kept", "/m/a.MP3", "a.MP3", ".MP3", "/m"},
    PathCase{"backslash_is_a_name_character", "/m/C:\\a.mp3", "C:\\a.mp3", ".mp3", "/m"},
    PathCase{"no_folder", "a.mp3", "a.mp3", ".mp3", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChangeExtensionTest, ReplacesOrAppends)
{
    EXPECT_EQ(ChangeExtension("/m/a.mp3", ".$$$"), "/m/a.$$$");
    EXPECT_EQ(ChangeExtension("/m/a", ".$$$"), "/m/a.$$$");
    EXPECT_EQ(ChangeExtension("/m.d/a", ".$$$"), "/m.d/a.$$$");
    EXPECT_EQ(ChangeExtension("/m/a.$$$", ".$$$"), "/m/a.$$$");
}

} // namespace
} // namespace quillmark
