// SPDX-License-Identifier: MIT
// WriteTag is the tagging job's "HasTag, then OverwriteTag or AppendTag" in one open; each file
// here gets both and must come out the same, failing before the write where HasTag raises.
#include "tagstore/ID3v1Tag.h"

#include "platform/IoError.h"
#include "SampleRecord.h"
#include "support/NamedRows.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace quillmark {
namespace {

using testing::SampleRecord;
using testing::HoldsBytes;
using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::ReadBytes;
using testing::SmallFileSystem;
using testing::TempDir;
using testing::WriteBytes;

// What the job did before WriteTag, and what WriteTag does: nothing when the tag test raised,
// else whether the write was done.
std::optional<bool> InTwoSteps(const std::string& path, const TagRecord& record)
{
    // The try spans both calls, so an IoError from either one gives nullopt, while a write that
    // reports failure through its result gives false.
    try {
        const bool tagged = HasTag(path);
        return static_cast<bool>(tagged ? OverwriteTag(path, record) : AppendTag(path, record));
    } catch (const IoError&) {
        return std::nullopt;
    }
}

// Folds the result into the same three outcomes as InTwoSteps. failedStep has to be looked at
// before the conversion to bool, or a failure ahead of the write would pass for a plain false.
std::optional<bool> InOneStep(const std::string& path, const TagRecord& record)
{
    const ChangeResult written = WriteTag(path, record);
    if (!written.failedStep.empty())
        return std::nullopt;
    return static_cast<bool>(written);
}

struct FileCase {
    // Becomes the end of the test's name, so it must be unique among the rows and hold only
    // letters, digits and underscores.
    const char* name;
    std::string bytes;
    mode_t mode;
};

class WriteTagTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(WriteTagTest, EndsLikeHasTagThenOverwriteOrAppend)
{
    const FileCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir / "one.mp3", c.bytes);
    WriteBytes(dir / "two.mp3", c.bytes);
    // The mode comes after the bytes, since a file already at 0444 could refuse the write that
    // fills it.
    testing::SetMode((dir / "one.mp3"), c.mode);
    testing::SetMode((dir / "two.mp3"), c.mode);

    // Each way changes its own copy; on a shared file the second would find the first one's tag.
    const std::optional<bool> twoSteps = InTwoSteps(dir / "two.mp3", SampleRecord());
    const std::optional<bool> oneStep = InOneStep(dir / "one.mp3", SampleRecord());

    EXPECT_EQ(oneStep.has_value(), twoSteps.has_value()) << "fails before the write where HasTag raises, and only there";
    // Two nullopts compare equal, but nullopt and false do not.
    EXPECT_EQ(oneStep, twoSteps) << "answers as the write it stands for";
    EXPECT_EQ(ReadBytes(dir / "one.mp3"), ReadBytes(dir / "two.mp3"));
}

// The near-miss rows end in 3 + 125 = 128 bytes, the size of a tag, so only the letters tell them
// from one.
INSTANTIATE_TEST_SUITE_P(Files, WriteTagTest, ::testing::Values(
    FileCase{"no_tag_is_appended", PatternBytes(1000), 0644},
    FileCase{"tag_is_overwritten", PatternBytes(1000) + OldTag(), 0644},
    FileCase{"exactly_one_tag_of_128_bytes", OldTag(), 0644},
    FileCase{"small_letters_tag_is_no_tag", PatternBytes(1000) + "tag" + std::string(125, 'x'), 0644},
    FileCase{"last_letter_differs_is_no_tag", PatternBytes(1000) + "TAx" + std::string(125, 'x'), 0644},
    FileCase{"shorter_than_a_tag_raises", PatternBytes(100), 0644},
    FileCase{"empty_file_raises", std::string(), 0644},
    FileCase{"read_only_raises", PatternBytes(1000) + OldTag(), 0444}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteTagDiskFullTest, AppendThatDoesNotFitGivesFalseAndLeavesTheFileAsItWas)
{
    SmallFileSystem disk(64 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    // The audio is 65536 - 64 = 65472 bytes, so a 128-byte tag would end at 65600, 64 bytes past
    // the disk's size.
    const std::string audio = PatternBytes(64 * 1024 - 64);
    WriteBytes(disk / "a.mp3", audio);
    // Filled only now, as the audio needs the space first.
    disk.FillUp();

    const ChangeResult written = WriteTag(disk / "a.mp3", SampleRecord());
    EXPECT_FALSE(written);
    EXPECT_EQ(written.failedStep, "") << "the write failed, not the test before it";
    // Comparing the whole file also catches a tag written in part and left at the end.
    EXPECT_TRUE(HoldsBytes(disk / "a.mp3", audio));
}

} // namespace
} // namespace quillmark
