#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/IoError.h"

#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quillmark {
namespace {

using testing::ModeOf;
using testing::ReadBytes;
using testing::TempDir;
using testing::UnprivilegedChild;
using testing::WriteBytes;

TEST(FileAccessTest, ReadOnlyFileIsRefusedEvenToRoot)
{
    TempDir dir;
    const std::string path = dir / "ro.mp3";
    WriteBytes(path, "abc");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    try {
        File::OpenExisting(path);
        FAIL() << "a read-only file was opened";
    } catch (const IoError& error) {
        EXPECT_EQ(error.operation(), "open");
        EXPECT_EQ(error.path(), path);
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos);
    }
}

TEST(FileAccessTest, FailuresRaiseIoError)
{
    TempDir dir;
    const std::string path = dir / "short";
    WriteBytes(path, "ab");
    File file = File::OpenExisting(path);
    EXPECT_THROW(file.Seek(-1), IoError);
    char buffer[3];
    file.Seek(0);
    EXPECT_THROW(file.Read(buffer, 3), IoError) << "a short read must fail";
    EXPECT_THROW(File::OpenExisting(dir / "missing"), IoError);
    EXPECT_THROW(File::OpenExisting(dir.path()), IoError) << "a directory is not a file";
}

TEST(FileAccessTest, ServesOffsetsPastTwoGibibytes)
{
    TempDir dir;
    const std::string path = dir / "big";
    WriteBytes(path, "");
    const std::int64_t size = (std::int64_t{3} << 30) + 5;  // sparse: takes no disk space
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
    File file = File::OpenExisting(path);
    EXPECT_EQ(file.Size(), size);
    file.Seek(size - 3);
    file.Write("XYZ", 3);
    file.Seek(size - 3);
    char back[3];
    file.Read(back, 3);
    EXPECT_EQ(std::string(back, 3), "XYZ");
}

TEST(FileAccessTest, CreateNewNeverTouchesAnExistingFile)
{
    TempDir dir;
    const std::string path = dir / "there";
    WriteBytes(path, "keep");
    EXPECT_THROW(File::CreateNew(path, 0644), IoError);
    EXPECT_EQ(ReadBytes(path), "keep");

    const mode_t oldMask = ::umask(077);
    { File created = File::CreateNew(dir / "new", 0640); }
    ::umask(oldMask);
    EXPECT_EQ(ModeOf(dir / "new"), 0640u) << "the umask must not change the bits asked for";
}

TEST(FileSystemTest, RenameNeverReplaces)
{
    TempDir dir;
    WriteBytes(dir / "a", "A");
    WriteBytes(dir / "b", "B");
    EXPECT_FALSE(RenameNoReplace(dir / "a", dir / "b"));
    EXPECT_EQ(ReadBytes(dir / "a"), "A");
    EXPECT_EQ(ReadBytes(dir / "b"), "B");
    EXPECT_TRUE(RenameNoReplace(dir / "a", dir / "c"));
    EXPECT_FALSE(FileExists(dir / "a"));
    EXPECT_EQ(ReadBytes(dir / "c"), "A");
}

TEST(FileSystemTest, ArchiveOnlyClearsReadOnlyAndKeepsTheOtherBits)
{
    TempDir dir;
    const std::string path = dir / "f";
    WriteBytes(path, "x");
    ASSERT_EQ(::chmod(path.c_str(), 0440), 0);
    ASSERT_TRUE(IsReadOnly(*GetFileAttributes(path)));
    EXPECT_TRUE(SetArchiveOnly(path));
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_FALSE(SetArchiveOnly(dir / "missing"));
}

TEST(FileSystemTest, DirectoryTestKnowsDirectoriesAndLeavesTheCurrentDirectory)
{
    TempDir dir;
    WriteBytes(dir / "f", "x");
    std::filesystem::create_directory(dir / "d");
    std::filesystem::create_directory_symlink(dir / "d", dir / "link");
    const auto before = std::filesystem::current_path();
    EXPECT_FALSE(IsDirectory(dir / "f"));
    EXPECT_FALSE(IsDirectory(dir / "missing"));
    EXPECT_TRUE(IsDirectory(dir / "d"));
    EXPECT_TRUE(IsDirectory(dir / "link")) << "a link to a directory is dropped as the directory";
    EXPECT_EQ(std::filesystem::current_path(), before);
}

// A directory that its user may not enter (no x bit) is a directory all the same.
TEST(FileSystemTest, DirectoryWithoutSearchBitIsADirectoryToItsUser)
{
    if (const std::string why = UnprivilegedChild::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string locked = dir / "locked";
    ASSERT_EQ(::mkdir(locked.c_str(), 0700), 0);
    ASSERT_EQ(::chown(locked.c_str(), UnprivilegedChild::kUser, UnprivilegedChild::kGroup), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0600), 0);
    EXPECT_EQ(UnprivilegedChild::Run([&] { return std::string(IsDirectory(locked) ? "directory" : "no"); }),
              "directory");
}

} // namespace
} // namespace quillmark
