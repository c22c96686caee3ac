// SPDX-License-Identifier: MIT
// A relative path names the file where the current folder is now, after the program changed it:
// the platform layer keeps the current folder it read (Windows), and a change through
// SetCurrentFolder must make it read the folder again.
#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/IoError.h"

#include "support/FileChecks.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace quillmark {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::Utf8Path;
using testing::WriteBytes;

// The current folder of the test's start, given back through the platform at the end.
class CurrentFolderTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_NO_THROW(SetCurrentFolder(start_)); }

    // What the relative path reads, through the platform's open.
    static std::string ReadThrough(const std::string& relative)
    {
        File file = File::OpenForReading(relative);
        std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
        file.ReadAt(0, bytes.data(), bytes.size());
        return bytes;
    }

    const std::string start_ = Utf8Path(std::filesystem::current_path());
    TempDir first;
    TempDir second;
};

TEST_F(CurrentFolderTest, RelativePathsFollowEachChangeOfTheFolder)
{
    WriteBytes(first / "song.mp3", "in the first folder");
    WriteBytes(second / "song.mp3", "in the second");
    std::filesystem::create_directory(testing::HostPath(second / "inner"));

    ASSERT_NO_THROW(SetCurrentFolder(first.path()));
    EXPECT_EQ(ReadThrough("song.mp3"), "in the first folder");
    ASSERT_NO_THROW(SetCurrentFolder(second.path()));
    EXPECT_EQ(ReadThrough("song.mp3"), "in the second");
    ASSERT_NO_THROW(SetCurrentFolder("inner"));  // itself relative to the folder it leaves
    EXPECT_EQ(ReadThrough("../song.mp3"), "in the second");
    EXPECT_FALSE(FileExists("song.mp3"));

    // A write goes to the file of the folder now current, and only to it.
    ASSERT_NO_THROW(SetCurrentFolder(first.path()));
    {
        File file = File::OpenExisting("song.mp3");
        file.WriteAt(0, "IN", 2);
    }
    EXPECT_EQ(ReadBytes(first / "song.mp3"), "IN the first folder");
    EXPECT_EQ(ReadBytes(second / "song.mp3"), "in the second");
}

TEST_F(CurrentFolderTest, AFailedChangeLeavesRelativePathsWhereTheyWere)
{
    WriteBytes(first / "song.mp3", "here");
    ASSERT_NO_THROW(SetCurrentFolder(first.path()));
    EXPECT_THROW(SetCurrentFolder(first / "missing"), IoError);
    EXPECT_THROW(SetCurrentFolder("song.mp3"), IoError);  // a file, not a folder
    EXPECT_EQ(ReadThrough("song.mp3"), "here");
}

} // namespace
} // namespace quillmark
