// SPDX-License-Identifier: MIT
#include "tagstore/ID3v1Tag.h"

#include "platform/IoError.h"

#include "SampleRecord.h"
#include "support/NamedRows.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmark {
namespace {

using testing::RecordBytes;
using testing::SampleRecord;
using testing::FolderEntries;
using testing::HostMode;
using testing::ModeOf;
using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(TagRecordTest, TextFillsItsFieldWithoutTerminatorAndIsCutToWidth)
{
    TagRecord record = TagRecord::Empty();
    record.SetText(TagRecord::kTitle, 30, std::string(40, 'x'));
    record.SetText(TagRecord::kArtist, 30, "ab");
    EXPECT_EQ(RecordBytes(record).substr(0, 3), "TAG");
    EXPECT_EQ(RecordBytes(record).substr(3, 30), std::string(30, 'x'));
    EXPECT_EQ(record.bytes[33 + 2], 0) << "the artist must be zero-padded";
    record.SetText(TagRecord::kTitle, 30, "short");
    EXPECT_EQ(RecordBytes(record).substr(3, 30), "short" + std::string(25, '\0'));
    EXPECT_EQ(record.Text(TagRecord::kTitle, 30), "short");
}

struct HasTagCase {
    const char* name;
    std::string content;
    bool expected;
};

class HasTagTest : public ::testing::TestWithParam<HasTagCase> {};

TEST_P(HasTagTest, LooksAtTheLast128Bytes)
{
    TempDir dir;
    WriteBytes(dir / "f.mp3", GetParam().content);
    EXPECT_EQ(HasTag(dir / "f.mp3"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Files, HasTagTest, ::testing::Values(
    HasTagCase{"exactly_128_bytes_of_tag", OldTag(), true},
    HasTagCase{"audio_then_tag", PatternBytes(1000) + OldTag(), true},
    HasTagCase{"no_tag", PatternBytes(1000), false},
    HasTagCase{"small_letters_tag", PatternBytes(1000) + "tag" + std::string(125, 'x'), false},
    HasTagCase{"last_letter_differs", PatternBytes(1000) + "TAx" + std::string(125, 'x'), false},
    HasTagCase{"first_letter_differs", PatternBytes(1000) + "xAG" + std::string(125, 'x'), false},
    HasTagCase{"TAG_too_early", "TAG" + PatternBytes(1000), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HasTagTest, ShortReadOnlyMissingAndDirectoryPathsRaise)
{
    TempDir dir;
    WriteBytes(dir / "short.mp3", PatternBytes(100));
    WriteBytes(dir / "ro.mp3", PatternBytes(1000) + OldTag());
    ASSERT_EQ(testing::SetMode((dir / "ro.mp3"), 0444), 0);
    std::filesystem::create_directory(dir / "folder.mp3");
    EXPECT_THROW(HasTag(dir / "short.mp3"), IoError);
    EXPECT_THROW(HasTag(dir / "ro.mp3"), IoError);
    EXPECT_THROW(HasTag(dir / "gone.mp3"), IoError);
    EXPECT_THROW(HasTag(dir / "folder.mp3"), IoError);
}

TEST(AppendTagTest, AddsTheRecordAfterTheLastByte)
{
    TempDir dir;
    const std::string audio = PatternBytes(1000);
    WriteBytes(dir / "f.mp3", audio);
    ASSERT_TRUE(AppendTag(dir / "f.mp3", SampleRecord()));
    EXPECT_EQ(ReadBytes(dir / "f.mp3"), audio + RecordBytes(SampleRecord()));
}

TEST(OverwriteTagTest, ReplacesTheLast128Bytes)
{
    TempDir dir;
    WriteBytes(dir / "whole.mp3", OldTag());
    ASSERT_TRUE(OverwriteTag(dir / "whole.mp3", SampleRecord()));
    EXPECT_EQ(ReadBytes(dir / "whole.mp3"), RecordBytes(SampleRecord()));

    const std::string audio = PatternBytes(5000);
    WriteBytes(dir / "f.mp3", audio + OldTag());
    ASSERT_TRUE(OverwriteTag(dir / "f.mp3", SampleRecord()));
    EXPECT_EQ(ReadBytes(dir / "f.mp3"), audio + RecordBytes(SampleRecord()));
}

TEST(TagWriteTest, FailuresAnswerFalseAndChangeNothing)
{
    TempDir dir;
    const std::string content = PatternBytes(1000) + OldTag();
    WriteBytes(dir / "ro.mp3", content);
    ASSERT_EQ(testing::SetMode((dir / "ro.mp3"), 0444), 0);
    WriteBytes(dir / "short.mp3", PatternBytes(100));
    EXPECT_FALSE(AppendTag(dir / "ro.mp3", SampleRecord()));
    EXPECT_FALSE(OverwriteTag(dir / "ro.mp3", SampleRecord()));
    EXPECT_FALSE(OverwriteTag(dir / "short.mp3", SampleRecord()));
    EXPECT_FALSE(AppendTag(dir / "gone.mp3", SampleRecord()));
    EXPECT_EQ(ReadBytes(dir / "ro.mp3"), content);
    EXPECT_EQ(ReadBytes(dir / "short.mp3"), PatternBytes(100));
}

struct RemoveCase {
    const char* name;
    std::string content;
    ChangeResult::Kind outcome;
    std::string after;
};

class RemoveTagTest : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveTagTest, CutsOnlyATrailingTag)
{
    TempDir dir;
    WriteBytes(dir / "a.mp3", GetParam().content);
    EXPECT_EQ(RemoveTag(dir / "a.mp3").kind, GetParam().outcome);
    EXPECT_EQ(ReadBytes(dir / "a.mp3"), GetParam().after);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"a.mp3"}) << "no copy may be left behind";
}

INSTANTIATE_TEST_SUITE_P(Files, RemoveTagTest, ::testing::Values(
    RemoveCase{"one_block_exactly", PatternBytes(1024) + OldTag(), ChangeResult::Done, PatternBytes(1024)},
    RemoveCase{"only_a_tag_leaves_an_empty_file", OldTag(), ChangeResult::Done, ""},
    RemoveCase{"several_megabytes", PatternBytes(3 << 20) + OldTag(), ChangeResult::Done, PatternBytes(3 << 20)},
    RemoveCase{"no_tag", PatternBytes(1000), ChangeResult::NothingToDo, PatternBytes(1000)},
    RemoveCase{"shorter_than_a_tag", PatternBytes(100), ChangeResult::NothingToDo, PatternBytes(100)},
    RemoveCase{"tag_in_small_letters", PatternBytes(1000) + "tag" + std::string(125, 'o'), ChangeResult::NothingToDo,
               PatternBytes(1000) + "tag" + std::string(125, 'o')},
    RemoveCase{"last_letter_differs", PatternBytes(1000) + "TAx" + std::string(125, 'o'), ChangeResult::NothingToDo,
               PatternBytes(1000) + "TAx" + std::string(125, 'o')},
    RemoveCase{"two_tags_lose_one_and_still_end_in_a_tag", PatternBytes(1000) + OldTag() + OldTag(),
               ChangeResult::Failed, PatternBytes(1000) + OldTag()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RemoveTagTest, ReadOnlyFileLosesTheAttributeAndTheTag)
{
    TempDir dir;
    WriteBytes(dir / "a.mp3", PatternBytes(2000) + OldTag());
    WriteBytes(dir / "b.mp3", PatternBytes(2000));
    ASSERT_EQ(testing::SetMode((dir / "a.mp3"), 0440), 0);
    ASSERT_EQ(testing::SetMode((dir / "b.mp3"), 0400), 0);
    EXPECT_TRUE(RemoveTag(dir / "a.mp3"));
    EXPECT_EQ(ReadBytes(dir / "a.mp3"), PatternBytes(2000));
    EXPECT_EQ(ModeOf(dir / "a.mp3"), HostMode(0640));
    EXPECT_FALSE(RemoveTag(dir / "b.mp3"));
    EXPECT_EQ(ModeOf(dir / "b.mp3"), HostMode(0600)) << "a file without a tag is still reduced to archive";
}

// The cut shortens the file in place: it is the same file afterwards, so its mode is the one it
// had, whatever the umask would give a file made anew.
TEST(RemoveTagTest, CutKeepsTheFileModeWhateverTheUmask)
{
    TempDir dir;
    WriteBytes(dir / "private.mp3", PatternBytes(500) + OldTag());
    ASSERT_EQ(testing::SetMode((dir / "private.mp3"), 0600), 0);
    const mode_t oldMask = ::umask(0);
    const ChangeResult removed = RemoveTag(dir / "private.mp3");
    ::umask(oldMask);
    ASSERT_TRUE(removed);
    EXPECT_EQ(ModeOf(dir / "private.mp3"), HostMode(0600));
}

// The cut needs no second name: the folder holds the same names afterwards, and a file beside the
// cut one keeps its bytes, also one whose name a writer through a second file would reach for.
struct CutNeighbourCase {
    const char* name;
    const char* file;
    const char* neighbour;  // nullptr: the file is alone
};

class CutLeavesTheFolderTest : public ::testing::TestWithParam<CutNeighbourCase> {};

TEST_P(CutLeavesTheFolderTest, AsItWasButForTheTag)
{
    const CutNeighbourCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir / c.file, PatternBytes(500) + OldTag());
    std::vector<std::string> names{c.file};
    if (c.neighbour != nullptr) {
        WriteBytes(dir / c.neighbour, "somebody else's file");
        names.push_back(c.neighbour);
    }
    std::sort(names.begin(), names.end());

    EXPECT_TRUE(RemoveTag(dir / c.file));

    EXPECT_EQ(ReadBytes(dir / c.file), PatternBytes(500));
    if (c.neighbour != nullptr) {
        EXPECT_EQ(ReadBytes(dir / c.neighbour), "somebody else's file");
    }
    EXPECT_EQ(FolderEntries(dir.path()), names);
}

INSTANTIATE_TEST_SUITE_P(Names, CutLeavesTheFolderTest, ::testing::Values(
    CutNeighbourCase{"neighbour_of_the_same_stem", "a.mp3", "a.$$$"},
    CutNeighbourCase{"extension_of_the_same_look", "a.$$$", nullptr},
    CutNeighbourCase{"name_without_extension_beside_its_stem_and_dollars", "a", "a.$$$"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RemoveTagTest, LinkStaysALinkAndItsTargetLosesTheTag)
{
    if (kWindowsHost)
        GTEST_SKIP() << testing::kNoSymbolicLinksOnWindows;
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    WriteBytes(dir / "real/a.mp3", PatternBytes(700) + OldTag());
    std::filesystem::create_symlink(dir / "real/a.mp3", dir / "link.mp3");
    EXPECT_TRUE(RemoveTag(dir / "link.mp3"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.mp3"));
    EXPECT_EQ(ReadBytes(dir / "real/a.mp3"), PatternBytes(700));
    EXPECT_EQ(FolderEntries(dir / "real"), std::vector<std::string>{"a.mp3"});
}

TEST(RemoveTagTest, MissingFileAnswersFalse)
{
    TempDir dir;
    EXPECT_FALSE(RemoveTag(dir / "gone.mp3"));
    EXPECT_TRUE(FolderEntries(dir.path()).empty());
}

} // namespace
} // namespace quillmark
