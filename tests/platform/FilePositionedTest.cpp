// SPDX-License-Identifier: MIT
// The positioned reads and writes that the tag store's fast paths are made of.
#include "platform/FileAccess.h"
#include "platform/IoError.h"

#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Reads and writes at given offsets and checks that these calls leave the position set by Seek
// alone, and that an offset before the start, or a read past the end, raises IoError.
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
    // The position is still 2, which gives "23"; had ReadAt moved it, this read would start
    // elsewhere.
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
    // Ten bytes leave two after offset 8, one short of the three asked for.
    EXPECT_THROW(file.ReadAt(8, bytes, 3), IoError);
    EXPECT_THROW(file.WriteAt(-128, bytes, 3), IoError);
}

} // namespace
} // namespace quillmark
