// SPDX-License-Identifier: MIT
// FileTimes::Keep: after each of the four changes the file has the times it had before, as the
// system's own stat reads them; Update leaves them to the system. A file whose times may not be
// set (another user's, though writable) fails with the reason and keeps its change.
#include "platform/HostSystem.h"
#include "tagstore/ID3v1Tag.h"

#include "support/FileChecks.h"
#include "SampleRecord.h"
#include "support/NamedRows.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <utility>
#ifdef _WIN32
#include <sys/utime.h>
#else
#include <fcntl.h>
#endif

namespace quillmark {
namespace {

using testing::RecordBytes;
using testing::SampleRecord;
using testing::HoldsBytes;
using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::TempDir;
using testing::TimesOf;
using testing::WriteBytes;

// Two times long past, a year apart and not on a whole second, so that no change made now can
// give them by chance.
void SetOldTimes(const std::string& path)
{
#ifdef _WIN32
    struct __utimbuf64 times {1000000000, 1031536000};
    ASSERT_EQ(::_wutime64(testing::HostPath(path).c_str(), &times), 0);
#else
    const struct timespec times[2] = {{1000000000, 123456789}, {1031536000, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
#endif
}

struct Change {
    const char* name;
    bool tagged;  // the file ends in a tag before the change
    bool (*make)(const std::string& path, FileTimes times);
    bool leavesTag;  // the file ends in the new record afterwards; else it is the audio alone
};

class FileTimesTest : public ::testing::TestWithParam<Change> {};

TEST_P(FileTimesTest, KeepGivesBackTheTimesAndUpdateLeavesThemToTheSystem)
{
    const Change& c = GetParam();
    for (const FileTimes times : {FileTimes::Keep, FileTimes::Update}) {
        TempDir dir;
        const std::string path = dir / "a.mp3";
        const std::string audio = PatternBytes(4000);
        WriteBytes(path, c.tagged ? audio + OldTag() : audio);
        SetOldTimes(path);
        const auto before = TimesOf(path);

        EXPECT_TRUE(c.make(path, times));

        const auto after = TimesOf(path);  // before the bytes are read, which sets the access time
        EXPECT_TRUE(HoldsBytes(path, c.leavesTag ? audio + RecordBytes() : audio));
        if (times == FileTimes::Keep) {
            EXPECT_EQ(after.first, before.first) << "last access";
            EXPECT_EQ(after.second, before.second) << "last modification";
        } else {
            EXPECT_NE(after.second, before.second) << "a change the system did not date";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, FileTimesTest, ::testing::Values(
    Change{"append", false, [](const std::string& p, FileTimes t) { return bool(AppendTag(p, SampleRecord(), t)); }, true},
    Change{"overwrite", true, [](const std::string& p, FileTimes t) { return bool(OverwriteTag(p, SampleRecord(), t)); }, true},
    Change{"write_appending", false, [](const std::string& p, FileTimes t) { return bool(WriteTag(p, SampleRecord(), t)); }, true},
    Change{"write_overwriting", true, [](const std::string& p, FileTimes t) { return bool(WriteTag(p, SampleRecord(), t)); }, true},
    Change{"remove", true, [](const std::string& p, FileTimes t) { return bool(RemoveTag(p, t)); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Linux lets only a file's owner set its times, also where others may write it.
TEST(FileTimesRefusedTest, TimesThatCannotBeSetAreToldAndTheChangeStays)
{
    if (kWindowsHost)
        GTEST_SKIP() << "Windows lets whoever may write a file set its times";
    SKIP_WITHOUT_UNPRIVILEGED_CHILD();
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string tagged = dir / "tagged.mp3", bare = dir / "bare.mp3";
    const std::string audio = PatternBytes(4000);
    WriteBytes(tagged, audio + OldTag());
    WriteBytes(bare, audio);
    for (const std::string& path : {tagged, bare})
        ::chmod(path.c_str(), 0666);  // root's, writable by everybody

    const std::string answer = testing::UnprivilegedChild::Run([&] {
        const ChangeResult removed = RemoveTag(tagged, FileTimes::Keep);
        const ChangeResult written = WriteTag(bare, SampleRecord(), FileTimes::Keep);
        return std::string(removed.kind == ChangeResult::Done ? "removed, times: " : "not removed: ") +
               removed.failure + removed.timesFailure + " / " +
               (written ? "written, times: " + written.timesFailure : "failed: " + written.failure);
    });

    EXPECT_EQ(answer, "removed, times: Operation not permitted / written, times: Operation not permitted");
    EXPECT_TRUE(HoldsBytes(tagged, audio)) << "the cut stays";
    EXPECT_TRUE(HoldsBytes(bare, audio + RecordBytes())) << "the record stays";
}

// A write that fails on a full disk after part of the record went in is cut back, and the times
// the attempt gave the file go with it. Asked of the tag store itself: a job's plan foresees the
// full disk and never tries.
TEST(FileTimesRefusedTest, AWriteThatFailsGivesBackTheTimesToo)
{
    testing::SmallFileSystem disk(256 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    // 50 bytes short of whole blocks: the first 50 of the record go in, the rest find no room.
    const std::string bare = PatternBytes(16 * 1024 - 50);
    const std::string kept = disk / "kept.mp3", updated = disk / "updated.mp3";
    for (const std::string& path : {kept, updated}) {
        WriteBytes(path, bare);
        SetOldTimes(path);
    }
    const auto before = TimesOf(kept);
    disk.FillUp();

    const ChangeResult keeping = WriteTag(kept, SampleRecord(), FileTimes::Keep);
    const ChangeResult updating = WriteTag(updated, SampleRecord(), FileTimes::Update);

    const auto keptAfter = TimesOf(kept), updatedAfter = TimesOf(updated);
    EXPECT_EQ(keeping.failure, testing::NoSpaceText());
    EXPECT_EQ(updating.failure, testing::NoSpaceText());
    EXPECT_EQ(keptAfter, before);
    EXPECT_NE(updatedAfter.second, before.second) << "without Keep the attempt is dated as the system dates it";
    EXPECT_TRUE(HoldsBytes(kept, bare)) << "cut back to the bytes it had";
    EXPECT_TRUE(HoldsBytes(updated, bare));
}

} // namespace
} // namespace quillmark
