// SPDX-License-Identifier: MIT
// A file a walk listed that a symbolic link to a file outside the tree takes the place of, before
// the job plans it or in the moment between its plan and the job's open. The job's listener is
// told each plan before the job carries it out and makes the swap then, as another program could.
// A walked path is skipped and the link's target keeps its bytes; a path the user named is followed.
#include "processing/Quillmark_Processing.h"

#include "support/FileChecks.h"
#include "support/NamedRows.h"
#include "support/RecordingMessageBox.h"
#include "support/TempDir.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::HoldsBytes;
using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::RecordingMessageBox;
using testing::TempDir;
using testing::WriteBytes;

const std::string kAudio = PatternBytes(1000);

// The paths of one walk under root, or (walked false) the same paths as the user names them.
class ListedFiles final : public DroppedFiles {
public:
    ListedFiles(std::vector<std::string> paths, const std::string& root, bool walked)
        : paths_(std::move(paths)), root_(root), walked_(walked)
    {
    }
    int Count() const override { return static_cast<int>(paths_.size()); }
    std::string Path(int index) const override { return paths_.at(static_cast<std::size_t>(index)); }
    const WalkRoot* WalkedFrom(int /*index*/) const override { return walked_ ? &root_ : nullptr; }

private:
    std::vector<std::string> paths_;
    WalkRoot root_;
    bool walked_;
};

// Puts a link to target in path's place in one step, as an unpacking or syncing program would.
void SwapForLink(const std::string& path, const std::string& target)
{
    const std::string made = path + ".swap";
    std::filesystem::create_symlink(target, made);
    ASSERT_EQ(std::rename(made.c_str(), path.c_str()), 0);
}

// Records every plan told, and swaps the file at swapPath for the link when its plan is told.
class SwapAfterPlan final : public PlanListener {
public:
    SwapAfterPlan(std::string swapPath, std::string target) : swapPath_(std::move(swapPath)), target_(std::move(target)) {}

    void Planned(const FilePlan& plan) override
    {
        told.push_back(plan);
        if (plan.path == swapPath_ && !swapped_) {
            swapped_ = true;
            SwapForLink(swapPath_, target_);
        }
    }

    std::vector<FilePlan> told;

private:
    std::string swapPath_;
    std::string target_;
    bool swapped_ = false;
};

enum class Job { Tag, Strip };
enum class Swap { BeforePlan, AfterPlan };

struct SwapCase {
    const char* name;
    Job job;
    Swap swap;
    bool walked;
};

class WalkedFileSwapTest : public ::testing::TestWithParam<SwapCase> {};

TEST_P(WalkedFileSwapTest, AWalkedLinkIsSkippedAndANamedOneFollowed)
{
    if (kWindowsHost)
        GTEST_SKIP() << testing::kNoSymbolicLinksOnWindows;
    const SwapCase& row = GetParam();
    TempDir dir;
    std::filesystem::create_directories(dir / "tree");
    std::filesystem::create_directories(dir / "home");
    // Ends in "TAG" for the removal; a tag write would append to it as to any file.
    const std::string outside = dir / "home/song.mp3";
    const std::string outsideBytes = kAudio + OldTag();
    WriteBytes(outside, outsideBytes);
    const std::vector<std::string> paths = {dir / "tree/a.mp3", dir / "tree/b.mp3", dir / "tree/c.mp3"};
    for (const std::string& path : paths)
        WriteBytes(path, kAudio + OldTag());
    const std::string swapped = paths[1];
    if (row.swap == Swap::BeforePlan)
        SwapForLink(swapped, outside);

    SwapAfterPlan listener(row.swap == Swap::AfterPlan ? swapped : std::string(), outside);
    JobOptions options;  // the window's: a failure would end the job with an IoError
    options.listener = &listener;
    const ListedFiles files(paths, dir / "tree", row.walked);
    RecordingMessageBox box;
    FailedFiles failed;
    if (row.job == Job::Tag) {
        TagSettings settings;
        settings.title = "Walked";
        ASSERT_NO_THROW(WriteTags(settings, files, box, failed, options));
    } else {
        ASSERT_NO_THROW(StripTags(files, box, failed, options));
    }

    EXPECT_TRUE(failed.empty()) << failed.front().path << ": " << failed.front().reason;
    EXPECT_FALSE(HoldsBytes(paths[0], kAudio + OldTag())) << "the file before was not worked on";
    EXPECT_FALSE(HoldsBytes(paths[2], kAudio + OldTag())) << "the file after was not worked on";
    std::vector<std::string> skips;
    std::vector<FilePlan::Action> toldOfSwapped;
    for (const FilePlan& plan : listener.told) {
        if (plan.action == FilePlan::Skip)
            skips.push_back(plan.path + ": " + plan.reason);
        if (plan.path == swapped)
            toldOfSwapped.push_back(plan.action);
    }
    // The plan skips a link it finds, so that a dry run tells it; the run, one swapped in since.
    const FilePlan::Action change = row.job == Job::Tag ? FilePlan::Write : FilePlan::Remove;
    std::vector<FilePlan::Action> expectedTold{change};
    if (row.walked && row.swap == Swap::BeforePlan)
        expectedTold = {FilePlan::Skip};
    else if (row.walked)
        expectedTold = {change, FilePlan::Skip};
    EXPECT_EQ(toldOfSwapped, expectedTold);
    ASSERT_EQ(box.shown.size(), 1u);
    const char* count = row.job == Job::Tag ? "%d file(s) were processed successfully!"
                                            : "%d file(s) were processed successfully! ID3 tags are removed.";
    char expected[128];
    if (row.walked) {
        EXPECT_TRUE(HoldsBytes(outside, outsideBytes)) << "the link's target outside the tree was changed";
        EXPECT_EQ(skips, std::vector<std::string>{swapped + ": symbolic link, not followed"});
        std::snprintf(expected, sizeof expected, count, 2);
    } else {
        EXPECT_FALSE(HoldsBytes(outside, outsideBytes)) << "a named link was not followed";
        EXPECT_TRUE(skips.empty());
        std::snprintf(expected, sizeof expected, count, 3);
    }
    EXPECT_EQ(box.shown[0].text, expected);
}

INSTANTIATE_TEST_SUITE_P(Jobs, WalkedFileSwapTest, ::testing::Values(
    SwapCase{"tag_link_there_when_planned", Job::Tag, Swap::BeforePlan, true},
    SwapCase{"tag_link_swapped_in_after_the_plan", Job::Tag, Swap::AfterPlan, true},
    SwapCase{"tag_named_link_swapped_in_after_the_plan_is_followed", Job::Tag, Swap::AfterPlan, false},
    SwapCase{"strip_link_there_when_planned", Job::Strip, Swap::BeforePlan, true},
    SwapCase{"strip_link_swapped_in_after_the_plan", Job::Strip, Swap::AfterPlan, true},
    SwapCase{"strip_named_link_there_when_planned_is_followed", Job::Strip, Swap::BeforePlan, false}),
    [](const ::testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

// The plan's first look is at the path itself: a link to a read-only file outside the tree is a
// link to skip, not a read-only file that fails the job.
TEST(WalkedFilePlanTest, ALinkToAReadOnlyFileIsSkippedNotFailed)
{
    if (kWindowsHost)
        GTEST_SKIP() << testing::kNoSymbolicLinksOnWindows;
    TempDir dir;
    std::filesystem::create_directories(dir / "tree");
    WriteBytes(dir / "locked.mp3", kAudio);
    ASSERT_EQ(testing::SetMode(dir / "locked.mp3", 0444), 0);
    std::filesystem::create_symlink(dir / "locked.mp3", dir / "tree/a.mp3");
    const WalkRoot root(dir / "tree");
    TagRecord base = TagRecord::Empty();
    const FilePlan plan = PlanTagWrite(dir / "tree/a.mp3", TagSettings{}, base, false, JobOptions{}, BatchState{}, &root);
    EXPECT_EQ(plan.action, FilePlan::Skip);
    EXPECT_EQ(plan.reason, "symbolic link, not followed");
}

} // namespace
} // namespace quillmark
