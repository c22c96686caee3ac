// The positioned reads and writes and the copy that the tag store's fast paths are made of.
#include "platform/FileAccess.h"
#include "platform/IoError.h"

#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::PatternBytes;
using testing::ReadBytes;
using testing::SmallFileSystem;
using testing::TempDir;
using testing::WriteBytes;

TEST(FilePositionedTest, ReadAtAndWriteAtLeaveThePositionAlone)
{
    TempDir dir;
    WriteBytes(dir / "f", "0123456789");
    File file = File::OpenExisting(dir / "f");
    EXPECT_EQ(file.SizeWhenOpened(), 10);
    file.Seek(2);

    char two[2];
    file.ReadAt(7, two, 2);
    file.WriteAt(0, "ab", 2);
    char next[2];
    file.Read(next, 2);
    file.Close();

    EXPECT_EQ(std::string(two, 2), "78");
    EXPECT_EQ(std::string(next, 2), "23");
    EXPECT_EQ(ReadBytes(dir / "f"), "ab23456789");
}

TEST(FilePositionedTest, ReadAtRaisesBeforeTheStartAndPastTheEnd)
{
    TempDir dir;
    WriteBytes(dir / "f", "0123456789");
    File file = File::OpenExisting(dir / "f");
    char bytes[3];
    EXPECT_THROW(file.ReadAt(-1, bytes, 3), IoError);
    EXPECT_THROW(file.ReadAt(8, bytes, 3), IoError);
    EXPECT_THROW(file.WriteAt(-128, bytes, 3), IoError);
}

// Copies of more than one block, from a position, in two calls that must continue each other.
void ExpectCopies(const std::string& from, const std::string& to)
{
    const std::string bytes = PatternBytes(3 * 1024 * 1024 + 7);
    WriteBytes(from, bytes);
    File source = File::OpenExisting(from);
    File copy = File::CreateNew(to, 0644);
    source.Seek(5);
    source.CopyTo(copy, 2 * 1024 * 1024);
    source.CopyTo(copy, 1024 * 1024);
    EXPECT_THROW(source.CopyTo(copy, 3), IoError) << "2 bytes are left, not 3";
    copy.Close();
    const std::string copied = ReadBytes(to);
    ASSERT_GE(copied.size(), 3u * 1024 * 1024);
    EXPECT_TRUE(copied.compare(0, 3 * 1024 * 1024, bytes, 5, 3 * 1024 * 1024) == 0);
}

TEST(FileCopyTest, CopiesWithinOneFileSystem)
{
    TempDir dir;
    ExpectCopies(dir / "source", dir / "copy");
}

// Most kernels will not copy between two kinds of file system; the buffer takes over then.
TEST(FileCopyTest, CopiesAcrossFileSystems)
{
    SmallFileSystem disk(8 * 1024 * 1024);
    if (!disk.available())
        GTEST_SKIP() << "needs a tmpfs of the test's own: " << disk.reason();
    TempDir dir;
    ExpectCopies(disk / "source", dir / "copy");
}

} // namespace
} // namespace quillmark
