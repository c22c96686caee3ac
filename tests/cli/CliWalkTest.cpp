// SPDX-License-Identifier: MIT
// --recursive touches only the tree it walks: a symbolic link met inside it is left alone and
// named on standard error, whatever it leads to; a path the user named is followed.
#include "cli/CliRunner.h"

#include "text/Paths.h"
#include "support/FileChecks.h"
#include "support/NamedRows.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace quillmark {
namespace {

using testing::CliRun;
using testing::HoldsBytes;
using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::ReadBytes;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

const std::string kAudio = PatternBytes(1000);

struct LinkCase {
    const char* name;
    std::vector<std::string> command;  // the tree is appended
    std::string summary;
};

class CliWalkLinkTest : public ::testing::TestWithParam<LinkCase> {};

// The links an unpacked archive can carry: a ".mp3" name with a shell command in it that leads to
// a dotfile outside the tree, one to a tagged song outside it, a link to a folder outside it, and
// a dangling one.
TEST_P(CliWalkLinkTest, LinksInsideTheTreeAreSkippedAndTold)
{
    if (kWindowsHost)
        GTEST_SKIP() << testing::kNoSymbolicLinksOnWindows
                     << "; the walk's reparse-point rule on Windows is untested under Wine 8, which shows "
                        "Unix links as plain files";
    const LinkCase& row = GetParam();
    TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir / "home/music");
    fs::create_directories(dir / "tree/sub");
    const std::string bashrc = dir / "home/.bashrc";
    const std::string outsideSong = dir / "home/music/song.mp3";
    WriteBytes(bashrc, "alias ll='ls -l'\n");
    WriteBytes(outsideSong, kAudio + OldTag());
    WriteBytes(dir / "tree/a.mp3", kAudio + OldTag());
    const std::string fileLink = "02 -;\ntouch PWNED;#.mp3";
    fs::create_symlink("../home/.bashrc", dir / ("tree/" + fileLink));
    fs::create_symlink("../home/music/song.mp3", dir / "tree/03.mp3");
    fs::create_symlink("../../home/music", dir / "tree/sub/music");
    fs::create_symlink("../nowhere.mp3", dir / "tree/sub/dangling.mp3");

    std::vector<std::string> args = row.command;
    args.push_back(dir / "tree");
    const CliRun run = RunCli(args);

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(HoldsBytes(bashrc, "alias ll='ls -l'\n"));
    EXPECT_TRUE(HoldsBytes(outsideSong, kAudio + OldTag()));
    EXPECT_NE(ReadBytes(dir / "tree/a.mp3"), kAudio + OldTag()) << "the one real file was not worked on";
    EXPECT_EQ(run.out, row.summary);
    // In walk order, the newline of the name shown escaped.
    const std::string told = "quillmark-cli: " + row.command.front() + ": ";
    EXPECT_EQ(run.err, told + (dir / "tree") + "/02 -;\\x0atouch PWNED;#.mp3: skipped, symbolic link, not followed\n" +
                           told + (dir / "tree/03.mp3") + ": skipped, symbolic link, not followed\n" +
                           told + (dir / "tree/sub/dangling.mp3") + ": skipped, symbolic link, not followed\n" +
                           told + (dir / "tree/sub/music") + ": skipped, symbolic link, not followed\n" +
                           told + "the walk skipped 4 file(s): 4 symbolic link(s), not followed\n");
}

INSTANTIATE_TEST_SUITE_P(Commands, CliWalkLinkTest,
    ::testing::Values(
        LinkCase{"tag_appends_a_record_to_a_dotfile_outside_the_tree", {"tag", "--recursive", "--from-name"},
                 "1 file(s) were processed successfully!\n"},
        LinkCase{"strip_cuts_the_link_targets_tail", {"strip", "--recursive"},
                 "1 file(s) were processed successfully! ID3 tags are removed.\n"}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// A FIFO or a device in the tree is skipped as it is met and counted in the walk's last line, also
// when it is all the walk skipped; that line counts every kind once.
TEST(CliWalkTest, NotRegularFilesInTheTreeAreCountedInTheLastLine)
{
    if (kWindowsHost)
        GTEST_SKIP() << "Windows keeps no FIFO or device in a folder";
    TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir / "tree");
    WriteBytes(dir / "tree/a.mp3", kAudio + OldTag());
    ASSERT_TRUE(testing::MakeFifo(dir / "tree/pipe.mp3"));
    const std::string told = "quillmark-cli: strip: ";
    const std::string pipeLine = told + (dir / "tree/pipe.mp3") + ": skipped, not a regular file\n";

    const CliRun fifoOnly = RunCli({"strip", "--recursive", "--dry-run", dir / "tree"});
    const CliRun fifoOnlyRun = RunCli({"strip", "--recursive", dir / "tree"});

    EXPECT_EQ(fifoOnly.status, 0) << fifoOnly.err;
    EXPECT_EQ(fifoOnly.err, pipeLine + told + "the walk skipped 1 file(s): 1 not regular file(s)\n");
    EXPECT_EQ(fifoOnlyRun.status, 0) << fifoOnlyRun.err;
    EXPECT_EQ(fifoOnlyRun.err, fifoOnly.err);
    EXPECT_EQ(fifoOnlyRun.out, "1 file(s) were processed successfully! ID3 tags are removed.\n");

    // A character device as root may make one (the null device's numbers); a FIFO stands in otherwise.
#ifdef _WIN32
    const bool device = false;
#else
    const bool device = ::mknod((dir / "tree/dev.mp3").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
#endif
    if (!device) {
        ASSERT_TRUE(testing::MakeFifo(dir / "tree/dev.mp3"));
    }
    WriteBytes(dir / "tree/notes.txt", "x");
    fs::create_symlink("a.mp3", dir / "tree/link.mp3");

    const CliRun mixed = RunCli({"tag", "--recursive", "--artist", "A", dir / "tree"});

    EXPECT_EQ(mixed.status, 0) << mixed.err;
    EXPECT_EQ(mixed.err, "quillmark-cli: tag: " + (dir / "tree/dev.mp3") + ": skipped, not a regular file\n" +
                             "quillmark-cli: tag: " + (dir / "tree/link.mp3") + ": skipped, symbolic link, not followed\n" +
                             "quillmark-cli: tag: " + (dir / "tree/pipe.mp3") + ": skipped, not a regular file\n" +
                             "quillmark-cli: tag: the walk skipped 4 file(s): 1 not ending in \".mp3\", "
                             "1 symbolic link(s), not followed, 2 not regular file(s)\n")
        << (device ? "with a device" : "mknod failed; two FIFOs");
}

TEST(CliWalkTest, LinksNamedByTheUserAreFollowed)
{
    if (kWindowsHost)
        GTEST_SKIP() << testing::kNoSymbolicLinksOnWindows;
    TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir / "real/inner");
    WriteBytes(dir / "real/inner/b.mp3", kAudio + OldTag());
    WriteBytes(dir / "target.mp3", kAudio + OldTag());
    fs::create_symlink("real", dir / "linked");
    fs::create_symlink("target.mp3", dir / "song.mp3");

    const CliRun run = RunCli({"strip", "--recursive", dir / "linked", dir / "song.mp3"});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "2 file(s) were processed successfully! ID3 tags are removed.\n");
    EXPECT_TRUE(HoldsBytes(dir / "real/inner/b.mp3", kAudio));
    EXPECT_TRUE(HoldsBytes(dir / "target.mp3", kAudio));
}

} // namespace
} // namespace quillmark
