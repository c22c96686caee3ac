// SPDX-License-Identifier: MIT
// quillmark-cli goes on past a file it cannot do, names it with the reason and counts only what was
// done; files it skips are named, and a walk ends with a count of what it left out. --any-case
// takes every case of ".mp3". Run on real files through the built program.
#include "cli/CliRunner.h"

#include "platform/HostSystem.h"
#include "support/NamedRows.h"
#include "text/Paths.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::CliRun;
using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::ReadBytes;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

const std::string kAudio = PatternBytes(2000);

struct GoOnCase {
    const char* name;
    std::vector<std::string> command;  // the files follow
    const char* bad;                   // "short", "readonly", "fifo"
    std::string reason;                // in the failure's line; empty: any reason
    std::string lastDone;              // what shows that the file after the bad one was done: "tagged", "out"
};

class GoesOnPastAFailureTest : public ::testing::TestWithParam<GoOnCase> {};

TEST_P(GoesOnPastAFailureTest, NamesItAndDoesTheNext)
{
    const GoOnCase& c = GetParam();
    if (std::string(c.bad) == "fifo" && kWindowsHost)
        GTEST_SKIP() << "Windows keeps no FIFO in a folder";
    TempDir dir;
    const std::string first = dir / "first.mp3";
    const std::string bad = dir / "bad.mp3";
    const std::string last = dir / "last.mp3";
    WriteBytes(first, kAudio);
    WriteBytes(last, kAudio);
    const std::string badKind = c.bad;
    if (badKind == "short")
        WriteBytes(bad, "x");
    else if (badKind == "readonly") {
        WriteBytes(bad, kAudio);
        ASSERT_EQ(testing::SetMode(bad, 0444), 0);
    } else {
        ASSERT_TRUE(testing::MakeFifo(bad));
    }
    std::vector<std::string> args = c.command;
    args.insert(args.end(), {first, bad, last});

    const CliRun run = RunCli(args);

    EXPECT_EQ(run.status, 1);
    const std::string told = "quillmark-cli: " + c.command[0] + ": " + bad + ": " + c.reason;
    EXPECT_EQ(run.err.rfind(told, 0), 0u) << run.err;
    // One line for the file, then the count of the three worked on.
    const std::string count = "quillmark-cli: " + c.command[0] + ": 1 of 3 file(s) failed\n";
    EXPECT_EQ(run.err.find('\n') + 1 + count.size(), run.err.size()) << "two lines: " << run.err;
    EXPECT_TRUE(run.err.ends_with(count)) << run.err;
    if (c.lastDone == "tagged") {
        EXPECT_EQ(ReadBytes(last).size(), kAudio.size() + 128);
        EXPECT_EQ(run.out, "2 file(s) were processed successfully!\n");
    } else {
        EXPECT_NE(run.out.find(last), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(first), std::string::npos) << run.out;
    }
}

// Root may open a read-only file; the program refuses it all the same, in its own words.
// Windows asks for the attribute before it opens.
const std::string kReadOnly = kWindowsHost || testing::IsRoot() ? "the file is read-only" : "Permission denied";

INSTANTIATE_TEST_SUITE_P(Cli, GoesOnPastAFailureTest, ::testing::Values(
    GoOnCase{"tag_past_a_file_too_short", {"tag", "--artist", "A"}, "short", "shorter than a tag (1 bytes)", "tagged"},
    GoOnCase{"edit_past_a_read_only_file", {"edit", "--title", "T"}, "readonly", kReadOnly, "tagged"},
    GoOnCase{"detect_past_a_file_too_short", {"detect"}, "short", "", "out"},
    GoOnCase{"show_past_a_fifo", {"show"}, "fifo", "not a regular file", "out"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliSkipTest, FilesNamedAndSkippedAreToldAndAnyCaseTakesThem)
{
    TempDir dir;
    const std::string capital = dir / "04 - Легенда.MP3";
    const std::string notes = dir / "notes.txt";
    WriteBytes(capital, kAudio);
    WriteBytes(notes, kAudio);

    const CliRun exact = RunCli({"tag", "--artist", "X", capital, notes});
    const CliRun detect = RunCli({"detect", "--any-case", capital});
    const CliRun anyCase = RunCli({"tag", "--any-case", "--artist", "X", capital, notes});

    EXPECT_EQ(exact.status, 0);
    EXPECT_EQ(exact.out, "There were no MP3 files to handle!\n");
    EXPECT_EQ(exact.err, "quillmark-cli: tag: " + capital + ": skipped, its name does not end in \".mp3\"\n" +
                             "quillmark-cli: tag: " + notes + ": skipped, its name does not end in \".mp3\"\n");
    EXPECT_EQ(detect.out, capital + "\tUnknown (Fraunhofer IIS?)  (no MPEG audio found)\n");
    EXPECT_EQ(anyCase.status, 0);
    EXPECT_EQ(anyCase.out, "1 file(s) were processed successfully!\n");
    EXPECT_EQ(anyCase.err, "quillmark-cli: tag: " + notes + ": skipped, its name does not end in \".mp3\"\n");
    EXPECT_EQ(ReadBytes(capital).size(), kAudio.size() + 128);
    EXPECT_EQ(ReadBytes(notes), kAudio);
}

// The walks take ".mp3" files only, also for strip, which takes every file it is given by name.
TEST(CliSkipTest, AWalkCountsWhatItSkippedAndStripsNoOtherFile)
{
    TempDir dir;
    const std::string root = dir / "music";
    std::filesystem::create_directories(testing::HostPath(root + "/sub"));
    WriteBytes(root + "/a.mp3", kAudio + OldTag());
    WriteBytes(root + "/sub/B.MP3", kAudio + OldTag());
    WriteBytes(root + "/sub/cover.txt", kAudio + OldTag());

    const CliRun strip = RunCli({"strip", "--recursive", root});
    const CliRun anyCase = RunCli({"strip", "--recursive", "--any-case", root});

    EXPECT_EQ(strip.status, 0) << strip.err;
    EXPECT_EQ(strip.out, "1 file(s) were processed successfully! ID3 tags are removed.\n");
    EXPECT_EQ(strip.err, "quillmark-cli: strip: the walk skipped 2 file(s): 2 not ending in \".mp3\"\n");
    EXPECT_EQ(anyCase.status, 0) << anyCase.err;
    EXPECT_EQ(anyCase.out, "2 file(s) were processed successfully! ID3 tags are removed.\n");
    EXPECT_EQ(anyCase.err, "quillmark-cli: strip: the walk skipped 1 file(s): 1 not ending in \".mp3\" in any case\n");
    EXPECT_EQ(ReadBytes(root + "/a.mp3"), kAudio);
    EXPECT_EQ(ReadBytes(root + "/sub/B.MP3"), kAudio);
    EXPECT_EQ(ReadBytes(root + "/sub/cover.txt"), kAudio + OldTag()) << "a walk strips no other file";
}

} // namespace
} // namespace quillmark
