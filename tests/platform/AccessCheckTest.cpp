// SPDX-License-Identifier: MIT
// What AccessCheck foretells is what the system then does: each answer is compared with the open,
// the rename or the append made for real, on a real fault (inode flags set as chattr sets them, a
// small file system filled up).
#include "platform/AccessCheck.h"
#include "platform/AppendSpace.h"
#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/IoError.h"

#include "support/NamedRows.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>

namespace quillmark {
namespace {

using testing::InodeFlagSet;
using testing::PatternBytes;
using testing::PrintTo;
using testing::SmallFileSystem;
using testing::TempDir;
using testing::WriteBytes;

// What the open for writing answers: empty where it opens, else the IoError's reason.
std::string OpenedForWriting(const std::string& path)
{
    try {
        File::OpenExisting(path).Close();
        return {};
    } catch (const IoError& error) {
        return error.reason();
    }
}

// What appending bytes after the file's last byte answers, as the tag store appends.
std::string Appended(const std::string& path, std::size_t bytes)
{
    try {
        File file = File::OpenExisting(path);
        const std::string record(bytes, 'T');
        file.WriteAt(file.SizeWhenOpened(), record.data(), record.size());
        file.Close();
        return {};
    } catch (const IoError& error) {
        return error.reason();
    }
}

struct RoomCase {
    const char* name;
    FileAllocation file;
    std::int64_t bytes;
    std::uint64_t freeBytes;
    bool needsMore;
};

class AppendNeedsMoreSpaceTest : public ::testing::TestWithParam<RoomCase> {};

TEST_P(AppendNeedsMoreSpaceTest, FitsInTheLastBlockOrInTheFreeBlocks)
{
    const RoomCase& c = GetParam();
    EXPECT_EQ(AppendNeedsMoreSpace(c.file, c.bytes, c.freeBytes), c.needsMore);
}

INSTANTIATE_TEST_SUITE_P(Rule, AppendNeedsMoreSpaceTest, ::testing::Values(
    RoomCase{"room_in_the_last_block", {1000, 4096, 4096}, 128, 0, false},
    RoomCase{"exactly_the_room_left", {3968, 4096, 4096}, 128, 0, false},
    RoomCase{"one_byte_short", {3969, 4096, 4096}, 128, 0, true},
    RoomCase{"whole_blocks", {8192, 8192, 4096}, 128, 0, true},
    RoomCase{"whole_blocks_and_a_free_block", {8192, 8192, 4096}, 128, 4096, false},
    RoomCase{"free_bytes_short_of_a_block", {8192, 8192, 4096}, 128, 4095, true},
    RoomCase{"two_blocks_wanted_one_free", {8000, 8192, 4096}, 4500, 4096, true},
    RoomCase{"empty_file", {0, 0, 4096}, 128, 0, true},
    RoomCase{"allocated_past_the_end", {8192, 12288, 4096}, 128, 0, false},
    // The allocation shows less than the file's blocks: nothing can be told.
    RoomCase{"sparse_or_compressed", {8192, 4096, 4096}, 128, 0, false},
    RoomCase{"inline_in_the_inode", {1000, 0, 4096}, 128, 0, false},
    RoomCase{"no_block_size", {8192, 8192, 0}, 128, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct SpaceCase {
    const char* name;
    std::size_t size;  // of the file on the full disk; the disk's blocks are 4096 bytes
    bool refused;
};

// Every file made first, the disk filled after: each append that needs a block has none, and one
// that fits in the last block's free bytes takes no block from the others.
TEST(SpaceRefusalTest, FullDiskRefusesWhatTheAppendThenFailsAtAndNothingElse)
{
    SmallFileSystem disk(64 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    const SpaceCase cases[] = {
        {"room_in_the_last_block", 1000, false}, {"exactly_the_room_left", 3968, false},
        {"one_byte_short", 3969, true},          {"whole_blocks", 16384, true},
        {"empty_file", 0, true},
    };
    for (const SpaceCase& c : cases)
        WriteBytes(disk / (std::string(c.name) + ".mp3"), PatternBytes(c.size));
    disk.FillUp();

    for (const SpaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = disk / (std::string(c.name) + ".mp3");
        const SpaceAnswer foreseen = SpaceRefusal(path, 128);
        EXPECT_EQ(foreseen.refusal.because, c.refused ? testing::NoSpaceText() : std::string());
        EXPECT_EQ(foreseen.newBytes, c.refused ? 4096u : 0u) << "a tag takes one block where it does not fit";
        EXPECT_EQ(Appended(path, 128), foreseen.refusal.because);
    }
}

TEST(SpaceRefusalTest, DiskWithRoomRefusesNothing)
{
    TempDir dir;
    WriteBytes(dir / "whole.mp3", PatternBytes(16384));
    EXPECT_EQ(SpaceRefusal(dir / "whole.mp3", 128).refusal.because, "");
    EXPECT_EQ(SpaceRefusal(dir / "gone.mp3", 128).refusal.because, "") << "no file: the open's refusal tells";
}

struct FlagCase {
    const char* name;
    bool onFolder;  // the folder's flag, else the file's
    InodeFlagSet::Flag flag;
};

class InodeFlagsTest : public ::testing::TestWithParam<FlagCase> {};

// Nobody, root included, opens an append-only or immutable file for writing or renames it, nor
// renames an entry of such a folder; an append-only folder still lets its files be written.
TEST_P(InodeFlagsTest, OpenAndRenameRefusalsAreTheSystemsAnswers)
{
    const FlagCase& c = GetParam();
    TempDir dir;
    const std::string folder = dir / "music";
    testing::MakeFolder(folder, 0755);
    const std::string file = folder + "/a.mp3";
    WriteBytes(file, PatternBytes(1000));
    const InodeFlagSet flag(c.onFolder ? folder : file, c.flag);
    if (!flag.set())
        GTEST_SKIP() << flag.reason();
    const std::string notPermitted = SystemErrorText(EPERM);

    const std::string openRefusal = OpenRefusal(file, true).because;
    const std::string renameRefusal = RenameRefusal(file, "b.mp3").because;
    const std::string opened = OpenedForWriting(file);
    std::string renameFailure;
    try {
        RenameNoReplace(file, folder + "/b.mp3");
        RenameNoReplace(folder + "/b.mp3", file);
    } catch (const IoError& error) {
        renameFailure = error.reason();
    }

    EXPECT_EQ(openRefusal, c.onFolder ? std::string() : notPermitted);
    EXPECT_EQ(opened, openRefusal);
    EXPECT_EQ(renameRefusal, notPermitted);
    EXPECT_EQ(renameFailure, renameRefusal);
    EXPECT_EQ(OpenRefusal(file, false).because, "") << "reading stays open to all";
}

INSTANTIATE_TEST_SUITE_P(Linux, InodeFlagsTest, ::testing::Values(
    FlagCase{"append_only_file", false, InodeFlagSet::AppendOnly},
    FlagCase{"immutable_file", false, InodeFlagSet::Immutable},
    FlagCase{"append_only_folder", true, InodeFlagSet::AppendOnly},
    FlagCase{"immutable_folder", true, InodeFlagSet::Immutable}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark
