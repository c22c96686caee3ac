// SPDX-License-Identifier: MIT
// A rename that fails after the plan found the new name free: another program made a file of that
// name in the moment before the rename. The tag is written all the same, so the file is counted
// among the processed and told as tagged, not renamed. This program's own renameat2 stands in
// front of the C library's and makes the other file just before the real call, for the one name
// the test arms it with; every other rename of the suite passes straight through.
// Linux only, left out of the Windows build: Windows' MoveFileExW cannot be stood in front of so.
#include "processing/Quillmark_Processing.h"

#include "support/RecordingMessageBox.h"
#include "support/TempDir.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::string appearingPath;  // the new name another program takes; empty: nothing appears
int appeared = 0;

} // namespace

extern "C" int renameat2(int oldDirectory, const char* oldPath, int newDirectory, const char* newPath,
                         unsigned int flags) noexcept
{
    if (!appearingPath.empty() && appearingPath == newPath) {
        const int fd = ::open(newPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const ssize_t ignored = ::write(fd, "the other file", 14);
            (void)ignored;
            ::close(fd);
            ++appeared;
        }
    }
    return static_cast<int>(::syscall(SYS_renameat2, oldDirectory, oldPath, newDirectory, newPath, flags));
}

namespace quillmark {
namespace {

using testing::PatternBytes;
using testing::ReadBytes;
using testing::RecordingMessageBox;
using testing::TempDir;
using testing::WriteBytes;

class TaggingRenameRaceTest : public ::testing::Test {
protected:
    void TearDown() override { appearingPath.clear(); }
};

TEST_F(TaggingRenameRaceTest, FileTaggedButNotRenamedIsCountedAmongTheProcessed)
{
    TempDir dir;
    const std::string raced = dir / "Ночь.mp3";
    const std::string renamed = dir / "День.mp3";
    WriteBytes(raced, PatternBytes(200));
    WriteBytes(renamed, PatternBytes(200));
    appearingPath = dir / "Noch'.mp3";
    appeared = 0;
    TagSettings settings;
    settings.translitFileName = true;
    RecordingMessageBox box;
    FailedFiles failed;

    WriteTagsV1(settings, DroppedFileList({raced, renamed}), box, failed);

    ASSERT_EQ(appeared, 1) << "the rename must have come through this test's renameat2";
    EXPECT_EQ(ReadBytes(dir / "Noch'.mp3"), "the other file") << "never replaced";
    EXPECT_EQ(ReadBytes(raced).size(), 328u) << "tagged under its old name";
    EXPECT_EQ(ReadBytes(dir / "Den'.mp3").size(), 328u);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "2 file(s) were processed successfully!");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].path, raced);
    EXPECT_EQ(failed[0].partDone, PartDone::TaggedNotRenamed);
    EXPECT_EQ(failed[0].reason, "a file of that name exists");
    EXPECT_EQ(FailureMessage(failed), "\xCD\xEE\xF7\xFC.mp3: tagged, not renamed: a file of that name exists");
}

} // namespace
} // namespace quillmark
