// SPDX-License-Identifier: MIT
#include "processing/Quillmark_Processing.h"

#include "support/EndBlocks.h"
#include "support/RecordingMessageBox.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quillmark {
namespace {

using testing::HostMode;
using testing::ModeOf;
using testing::OldTag;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::RecordingMessageBox;
using testing::TempDir;
using testing::WriteBytes;

void ExpectRemovalMessage(const RecordingMessageBox& box, const std::string& text)
{
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, text);
    EXPECT_EQ(box.shown[0].caption, "Info");
    EXPECT_EQ(box.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(box.shown[0].buttons, MessageButtons::Ok);
}

TEST(StripTagsTest, CutsTheTagOfEveryDroppedFile)
{
    TempDir dir;
    for (const char* name : {"1.mp3", "2.mp3", "3.mp3"})
        WriteBytes(dir / name, PatternBytes(1500) + OldTag());
    RecordingMessageBox box;
    FailedFiles failed;
    StripTags(DroppedFileList({dir / "1.mp3", dir / "2.mp3", dir / "3.mp3"}), box, failed);
    for (const char* name : {"1.mp3", "2.mp3", "3.mp3"})
        EXPECT_EQ(ReadBytes(dir / name), PatternBytes(1500)) << name;
    ExpectRemovalMessage(box, "3 file(s) were processed successfully! ID3 tags are removed.");
}

TEST(StripTagsTest, NoExtensionFilterAndEveryPathThatIsDoneCounts)
{
    TempDir dir;
    WriteBytes(dir / "upper.MP3", PatternBytes(300) + OldTag());
    WriteBytes(dir / "notes.txt", PatternBytes(300) + OldTag());
    WriteBytes(dir / "bare", PatternBytes(300) + OldTag());
    WriteBytes(dir / "untagged.mp3", PatternBytes(300));
    ASSERT_EQ(testing::SetMode((dir / "untagged.mp3"), 0444), 0);
    WriteBytes(dir / "short.mp3", PatternBytes(50));
    RecordingMessageBox box;
    FailedFiles failed;
    StripTags(DroppedFileList({dir / "upper.MP3", dir / "notes.txt", dir / "bare", dir / "untagged.mp3",
                               dir / "short.mp3", dir / "vanished.mp3"}),
              box, failed);
    for (const char* name : {"upper.MP3", "notes.txt", "bare"})
        EXPECT_EQ(ReadBytes(dir / name), PatternBytes(300)) << name;
    EXPECT_EQ(ReadBytes(dir / "untagged.mp3"), PatternBytes(300));
    EXPECT_EQ(ModeOf(dir / "untagged.mp3") & S_IWUSR, S_IWUSR) << "read-only cleared also without a tag";
    EXPECT_EQ(ReadBytes(dir / "short.mp3"), PatternBytes(50));
    EXPECT_FALSE(std::filesystem::exists(dir / "vanished.mp3"));
    // The path that names nothing is the one that failed; the others are done, tag or no tag.
    ExpectRemovalMessage(box, "5 file(s) were processed successfully! ID3 tags are removed.");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].path, dir / "vanished.mp3");
    EXPECT_EQ(failed[0].reason, testing::NoSuchFileText());
}

TEST(StripTagsTest, ReadOnlyTaggedFileLosesAttributeAndTag)
{
    TempDir dir;
    WriteBytes(dir / "locked.mp3", PatternBytes(1152) + OldTag());
    ASSERT_EQ(testing::SetMode((dir / "locked.mp3"), 0444), 0);
    RecordingMessageBox box;
    FailedFiles failed;
    StripTags(DroppedFileList({dir / "locked.mp3"}), box, failed);
    EXPECT_EQ(ReadBytes(dir / "locked.mp3"), PatternBytes(1152));
    EXPECT_EQ(ModeOf(dir / "locked.mp3") & S_IWUSR, S_IWUSR);
    ExpectRemovalMessage(box, "1 file(s) were processed successfully! ID3 tags are removed.");
}

TEST(StripTagsTest, DirectoryLaterInTheDropIsCountedAndLeftAlone)
{
    TempDir dir;
    WriteBytes(dir / "a.mp3", PatternBytes(400) + OldTag());
    std::filesystem::create_directory(dir / "folder.mp3");
    WriteBytes(dir / "folder.mp3/inside.mp3", PatternBytes(400) + OldTag());
    ASSERT_EQ(testing::SetMode((dir / "folder.mp3"), 0555), 0);
    WriteBytes(dir / "b.mp3", PatternBytes(400) + OldTag());
    RecordingMessageBox box;
    FailedFiles failed;
    StripTags(DroppedFileList({dir / "a.mp3", dir / "folder.mp3", dir / "b.mp3"}), box, failed);
    EXPECT_EQ(ReadBytes(dir / "a.mp3"), PatternBytes(400));
    EXPECT_EQ(ReadBytes(dir / "b.mp3"), PatternBytes(400));
    EXPECT_EQ(ReadBytes(dir / "folder.mp3/inside.mp3"), PatternBytes(400) + OldTag());
    // A folder shows its search bits too; on Windows all of them, as it has no others.
    EXPECT_EQ(ModeOf(dir / "folder.mp3"), kWindowsHost ? 0777u : 0755u) << "reduced to archive: only read-only is cleared";
    ExpectRemovalMessage(box, "3 file(s) were processed successfully! ID3 tags are removed.");
}

TEST(StripTagsTest, NameThatIsNotUtf8)
{
    if (kWindowsHost)
        GTEST_SKIP() << testing::kNamesAreUtf16OnWindows;
    TempDir dir;
    const std::string name = "\xCF\xE5\xF1\xED\xFF.mp3";
    WriteBytes(dir / name, PatternBytes(700) + OldTag());
    RecordingMessageBox box;
    FailedFiles failed;
    StripTags(DroppedFileList({dir / name}), box, failed);
    EXPECT_EQ(ReadBytes(dir / name), PatternBytes(700));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1)
        << "no temporary file left beside it";
}

// A Lyrics3 or TAG+ block before the tag goes with it, an APE tag before them stays, and the file
// counts as processed: through the run's one open, and by the path where the read-only attribute
// is cleared first.
TEST(StripTagsTest, BlocksBeforeTheTagGoWithItAndTheFileCounts)
{
    using testing::Ape;
    using testing::Lyrics3v1;
    using testing::Lyrics3v2;
    using testing::TagPlus;
    const std::string audio = PatternBytes(2000);
    const std::string ape = Ape("Kept", true);
    struct Row {
        const char* name;
        std::string bytes, after;
    };
    const Row rows[] = {
        {"lyrics3v2.mp3", audio + ape + Lyrics3v2("Words") + OldTag(), audio + ape},
        {"tagplus.mp3", audio + TagPlus() + OldTag(), audio},
        {"both.mp3", audio + Lyrics3v1("Words") + TagPlus() + OldTag(), audio},
        {"ape.mp3", audio + ape + OldTag(), audio + ape},
    };
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        TempDir dir;
        std::vector<std::string> paths;
        for (const Row& row : rows) {
            paths.push_back(dir / row.name);
            WriteBytes(paths.back(), row.bytes);
            if (readOnly) {
                ASSERT_EQ(testing::SetMode(paths.back(), 0444), 0);
            }
        }
        RecordingMessageBox box;
        FailedFiles failed;

        const JobCounts counts = StripTags(DroppedFileList(paths), box, failed);

        EXPECT_EQ(counts.processed, 4);
        EXPECT_TRUE(failed.empty());
        for (std::size_t i = 0; i < paths.size(); ++i)
            EXPECT_EQ(ReadBytes(paths[i]), rows[i].after) << rows[i].name;
        ExpectRemovalMessage(box, "4 file(s) were processed successfully! ID3 tags are removed.");
    }
}

TEST(StripTagsTest, EmptyDropStillReports)
{
    RecordingMessageBox box;
    FailedFiles failed;
    StripTags(DroppedFileList(), box, failed);
    ExpectRemovalMessage(box, "0 file(s) were processed successfully! ID3 tags are removed.");
}

} // namespace
} // namespace quillmark
