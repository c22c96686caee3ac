#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/IoError.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace quillmark {
namespace {

using testing::HostMode;
using testing::ModeOf;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(FileAccessTest, ReadOnlyFileIsRefusedEvenToRoot)
{
    TempDir dir;
    const std::string path = dir / "ro.mp3";
    WriteBytes(path, "abc");
    ASSERT_EQ(testing::SetMode(path, 0444), 0);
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
    std::filesystem::resize_file(testing::HostPath(path), static_cast<std::uintmax_t>(size));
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
    { File created = File::CreateNew(dir / "read-only", 0440); }
    ::umask(oldMask);
    EXPECT_EQ(ModeOf(dir / "new"), HostMode(0640)) << "the umask must not change the bits asked for";
    EXPECT_EQ(ModeOf(dir / "read-only"), HostMode(0440));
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
    ASSERT_EQ(testing::SetMode(path, 0440), 0);
    ASSERT_TRUE(IsReadOnly(*GetFileAttributes(path)));
    EXPECT_TRUE(SetArchiveOnly(path));
    EXPECT_EQ(ModeOf(path), HostMode(0640));
    EXPECT_FALSE(SetArchiveOnly(dir / "missing"));
}

TEST(FileSystemTest, DirectoryTestChangesIntoDirectoriesOnly)
{
    TempDir dir;
    WriteBytes(dir / "f", "x");
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    EXPECT_FALSE(SetCurrentDirectory(dir / "f"));
    EXPECT_TRUE(SetCurrentDirectory(dir.path()));
    ASSERT_EQ(::chdir(before), 0);
}

} // namespace
} // namespace quillmark
