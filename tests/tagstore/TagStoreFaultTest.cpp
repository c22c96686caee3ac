// SPDX-License-Identifier: MIT
// The tag store under real faults of the operating system: a full disk and a folder the user may
// not write, which stop neither a removal (it cuts the file itself and needs no space or new file)
// nor an overwrite, and a disk that fills up during an append. None of them may lose or corrupt a
// byte of the audio. (A concurrent reader: TagStoreConcurrentReaderTest.cpp.)
#include "tagstore/ID3v1Tag.h"

#include "support/NamedRows.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::FolderEntries;
using testing::HoldsBytes;
using testing::HostMode;
using testing::ModeOf;
using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::SmallFileSystem;
using testing::TempDir;
using testing::UnprivilegedChild;
using testing::WriteBytes;

TagRecord NewRecord()
{
    TagRecord record = TagRecord::Empty();
    record.SetText(TagRecord::kTitle, TagRecord::kTextWidth, "Written while the disk was full");
    return record;
}

struct DiskFullCase {
    const char* name;
    std::size_t diskBytes;
    std::size_t audioBytes;
    bool fillFirst;  // fill the disk before the operation, so that it fails at its first block
};

TEST(RemoveTagDiskFullTest, FullDiskDoesNotStopTheCut)
{
    SmallFileSystem disk(256 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    const std::string audio = PatternBytes(160 * 1024);
    WriteBytes(disk / "a.mp3", audio + OldTag());
    testing::SetMode((disk / "a.mp3"), 0640);
    disk.FillUp();

    EXPECT_TRUE(RemoveTag(disk / "a.mp3"));
    EXPECT_TRUE(HoldsBytes(disk / "a.mp3", audio));
    EXPECT_EQ(ModeOf(disk / "a.mp3"), HostMode(0640));
    EXPECT_EQ(FolderEntries(disk.path()), (std::vector<std::string>{"a.mp3", "filler"})) << "no other file is made";
}

class AppendTagDiskFullTest : public ::testing::TestWithParam<DiskFullCase> {};

// On a disk with room for part of the record the write is short; what it put must not stay
// behind the audio, where the next tagging would leave it for good.
TEST_P(AppendTagDiskFullTest, FileKeepsItsSizeAndBytes)
{
    const DiskFullCase& c = GetParam();
    SmallFileSystem disk(c.diskBytes);
    SKIP_WITHOUT_SMALL_DISK(disk);
    const std::string audio = PatternBytes(c.audioBytes);
    WriteBytes(disk / "a.mp3", audio);
    disk.FillUp();

    EXPECT_FALSE(AppendTag(disk / "a.mp3", NewRecord()));
    EXPECT_TRUE(HoldsBytes(disk / "a.mp3", audio));
}

INSTANTIATE_TEST_SUITE_P(Disks, AppendTagDiskFullTest, ::testing::Values(
    DiskFullCase{"room_for_half_the_record_in_the_last_block", 64 * 1024, 64 * 1024 - 64, true},
    DiskFullCase{"no_room_at_all", 64 * 1024, 64 * 1024, true}));

TEST(OverwriteTagDiskFullTest, ReplacingATagNeedsNoNewSpace)
{
    SmallFileSystem disk(64 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    const std::string audio = PatternBytes(64 * 1024 - 128);
    WriteBytes(disk / "a.mp3", audio + OldTag());
    disk.FillUp();

    const TagRecord record = NewRecord();
    EXPECT_TRUE(OverwriteTag(disk / "a.mp3", record));
    EXPECT_TRUE(HoldsBytes(disk / "a.mp3", audio + std::string(record.bytes.begin(), record.bytes.end())));
}

// Root may create files in any folder, so the folder's refusal is shown to an ordinary user: the
// file is the user's own and writable, its folder is not. The cut makes no new file there.
TEST(RemoveTagFolderTest, FolderTheUserMayNotWriteDoesNotStopTheCut)
{
    if (kWindowsHost)
        GTEST_SKIP() << "the Windows stage's user owns every folder a test makes, and a folder of another user "
                        "needs an access list, which Wine does not keep";
    SKIP_WITHOUT_UNPRIVILEGED_CHILD();
    TempDir dir;
    testing::SetMode(dir.path(), 0755);
    const std::string original = PatternBytes(5000) + OldTag();
    WriteBytes(dir / "a.mp3", original);
    ASSERT_EQ(::chown((dir / "a.mp3").c_str(), UnprivilegedChild::kUser, UnprivilegedChild::kGroup), 0);

    const std::string answer = UnprivilegedChild::Run([&] {
        const bool removed = static_cast<bool>(RemoveTag(dir / "a.mp3"));
        const bool tagged = AppendTag(dir / "a.mp3", NewRecord()) && OverwriteTag(dir / "a.mp3", NewRecord());
        return std::string(removed ? "removed" : "kept") + (tagged ? " writable" : " unwritable");
    });
    EXPECT_EQ(answer, "removed writable");
    const TagRecord record = NewRecord();
    EXPECT_TRUE(HoldsBytes(dir / "a.mp3", PatternBytes(5000) + std::string(record.bytes.begin(), record.bytes.end())));
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"a.mp3"});
}

} // namespace
} // namespace quillmark
