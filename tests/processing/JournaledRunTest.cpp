// SPDX-License-Identifier: MIT
// The jobs with a journal: a file that another program changes after the run journaled it, and
// before the run reached it, is failed and left as it is, its entry not named as made; a second
// name of a file still waiting for the journal is planned again once the first change is made;
// a job stopped by a failure closes its run with the changes it made.
#include "processing/Journal.h"
#include "processing/Quillmark_Processing.h"

#include "support/RecordingMessageBox.h"
#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::OldTag;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::RecordingMessageBox;
using testing::TempDir;
using testing::WriteBytes;

const std::string kAudio = PatternBytes(1000);

// Told each plan; does what the test asks when it hears of the plan of one path: the run has
// journaled the paths before it and not yet changed them.
class MeddlingListener final : public PlanListener {
public:
    MeddlingListener(std::string when, std::function<void()> meddle) : when_(std::move(when)), meddle_(std::move(meddle)) {}
    void Planned(const FilePlan& plan) override
    {
        if (plan.path == when_)
            meddle_();
    }

private:
    std::string when_;
    std::function<void()> meddle_;
};

struct MeddledJob {
    const char* name;
    std::function<JobCounts(const DroppedFiles&, MessageBox&, FailedFiles&, const JobOptions&)> job;
    const char* reason;
};

TEST(JournaledRunTest, AFileChangedAfterItsEntryIsFailedAndLeftAsItIs)
{
    const MeddledJob jobs[] = {
        {"tag",
         [](const DroppedFiles& files, MessageBox& box, FailedFiles& failed, const JobOptions& options) {
             TagSettings settings;
             settings.title = "New";
             return WriteTags(settings, files, box, failed, options);
         },
         "the file changed since it was journaled; not written"},
        {"strip", [](const DroppedFiles& files, MessageBox& box, FailedFiles& failed,
                     const JobOptions& options) { return StripTags(files, box, failed, options); },
         "the file changed since it was journaled; not cut"},
    };
    // What another program does to the first file: a byte of its tag changed, or the file grown.
    const std::pair<const char*, std::function<void(const std::string&)>> meddlings[] = {
        {"its tag changed", [](const std::string& path) {
             std::string bytes = ReadBytes(path);
             bytes[bytes.size() - 50] ^= 1;
             WriteBytes(path, bytes);
         }},
        {"its end grown", [](const std::string& path) { WriteBytes(path, ReadBytes(path) + "x"); }},
    };
    for (const MeddledJob& job : jobs) {
        for (const auto& [meddling, meddle] : meddlings) {
            SCOPED_TRACE(std::string(job.name) + ", " + meddling);
            TempDir dir;
            const std::vector<std::string> paths{dir / "a.mp3", dir / "b.mp3", dir / "c.mp3"};
            for (const std::string& path : paths)
                WriteBytes(path, kAudio + OldTag());
            std::string meddled;
            MeddlingListener listener(paths[2], [&] {
                meddle(paths[0]);
                meddled = ReadBytes(paths[0]);
            });
            JobOptions options;
            options.goOnPastFailures = true;
            options.listener = &listener;
            options.journal = JournalRequest{dir / "quillmark.journal", "test", {}};
            RecordingMessageBox box;
            FailedFiles failed;
            const JobCounts counts = job.job(DroppedFileList(paths), box, failed, options);
            EXPECT_EQ(counts.processed, 2);
            ASSERT_EQ(failed.size(), 1u);
            EXPECT_EQ(failed[0].path, paths[0]);
            EXPECT_EQ(failed[0].reason, job.reason);
            EXPECT_EQ(ReadBytes(paths[0]), meddled) << "nothing written to the file that changed";
            EXPECT_NE(ReadBytes(paths[1]), kAudio + OldTag());
            const JournalContents contents = ReadJournal(dir / "quillmark.journal");
            ASSERT_EQ(contents.runs.size(), 1u);
            EXPECT_EQ(contents.runs[0].changes.size(), 3u);
            EXPECT_EQ(contents.runs[0].changed, (std::vector<std::size_t>{1, 2}));
        }
    }
}

// A tag job that the tag test stops, as the window's jobs stop, still closes its run: the closing
// record names the change made before the stop, so that history and undo know it was made.
TEST(JournaledRunTest, ATagJobStoppedByItsTagTestClosesItsRunWithWhatItMade)
{
    TempDir dir;
    // The second file is too short to hold a tag: its tag test fails, which ends the window's job.
    const std::vector<std::string> paths{dir / "a.mp3", dir / "short.mp3", dir / "c.mp3"};
    WriteBytes(paths[0], kAudio);
    WriteBytes(paths[1], "short");
    WriteBytes(paths[2], kAudio);
    JobOptions options;
    options.goOnPastFailures = false;
    options.journal = JournalRequest{dir / "quillmark.journal", "test", {}};
    TagSettings settings;
    settings.title = "New";
    RecordingMessageBox box;
    FailedFiles failed;
    EXPECT_THROW((void)WriteTags(settings, DroppedFileList(paths), box, failed, options), IoError);
    EXPECT_EQ(ReadBytes(paths[0]).size(), kAudio.size() + 128) << "the file before the stop is tagged";
    EXPECT_EQ(ReadBytes(paths[2]), kAudio) << "nothing changed after the stop";
    const JournalContents contents = ReadJournal(dir / "quillmark.journal");
    ASSERT_EQ(contents.runs.size(), 1u);
    EXPECT_TRUE(contents.runs[0].closed);
    EXPECT_EQ(contents.runs[0].changed, (std::vector<std::size_t>{0}));
}

// An append replaces nothing but the file's end: a file without a tag that grew after its entry
// (by a byte, or by a whole tag of another program's) is not appended to, and the others are.
TEST(JournaledRunTest, AFileWithoutATagGrownAfterItsEntryIsNotAppendedTo)
{
    for (const std::string& grown : {std::string("x"), OldTag()}) {
        SCOPED_TRACE(grown.size());
        TempDir dir;
        const std::vector<std::string> paths{dir / "a.mp3", dir / "b.mp3"};
        for (const std::string& path : paths)
            WriteBytes(path, kAudio);
        MeddlingListener listener(paths[1], [&] { WriteBytes(paths[0], kAudio + grown); });
        JobOptions options;
        options.goOnPastFailures = true;
        options.listener = &listener;
        options.journal = JournalRequest{dir / "quillmark.journal", "test", {}};
        TagSettings settings;
        settings.title = "New";
        RecordingMessageBox box;
        FailedFiles failed;
        const JobCounts counts = WriteTags(settings, DroppedFileList(paths), box, failed, options);
        EXPECT_EQ(counts.processed, 1);
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].path, paths[0]);
        EXPECT_EQ(failed[0].reason, "the file changed since it was journaled; not written");
        EXPECT_EQ(ReadBytes(paths[0]), kAudio + grown) << "nothing appended to the file that grew";
        EXPECT_EQ(ReadBytes(paths[1]).size(), kAudio.size() + 128);
    }
}

TEST(JournaledRunTest, ASecondNameOfAWaitingFileIsPlannedOnceTheFirstChangeIsMade)
{
    TempDir dir;
    const std::string song = dir / "a.mp3";
    WriteBytes(song, kAudio);
    // The same file twice: appended to under its first name, its new tag overwritten under the second.
    const std::vector<std::string> paths{song, dir / "./a.mp3", dir / "b.mp3"};
    WriteBytes(paths[2], kAudio);
    JobOptions options;
    options.goOnPastFailures = true;
    options.journal = JournalRequest{dir / "quillmark.journal", "test", {}};
    TagSettings settings;
    settings.title = "New";
    RecordingMessageBox box;
    FailedFiles failed;
    const JobCounts counts = WriteTags(settings, DroppedFileList(paths), box, failed, options);
    EXPECT_EQ(counts.processed, 3);
    EXPECT_TRUE(failed.empty());
    const std::string tagged = ReadBytes(song);
    ASSERT_EQ(tagged.size(), kAudio.size() + 128);
    const JournalContents contents = ReadJournal(dir / "quillmark.journal");
    ASSERT_EQ(contents.runs.size(), 1u);
    const JournalRun& run = contents.runs[0];
    ASSERT_EQ(run.changes.size(), 3u);
    EXPECT_EQ(run.changed, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(run.changes[0].tailAt, 1000);
    EXPECT_EQ(run.changes[0].replaced, "");
    EXPECT_EQ(run.changes[1].tailAt, 1000);
    EXPECT_EQ(run.changes[1].replaced, run.changes[0].written) << "what the first change wrote, the second replaced";
    EXPECT_EQ(tagged.substr(1000), run.changes[1].written);
}

} // namespace
} // namespace quillmark
