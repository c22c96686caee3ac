// SPDX-License-Identifier: MIT
// A file the walk listed that is replaced by a symbolic link to a file outside the tree before the
// job opens it, as anyone who may write a shared folder, or an unpacking or syncing program, could.
// The moment is held open in the real program: after the listing, and before any file is opened,
// it names on standard error the links the walk met; the test gives it a pipe of one page there,
// and enough links that their lines fill it. While the pipe is full the program waits in that
// write, and the test swaps the file, then reads.
// Linux only, left out of the Windows build: a pipe's size cannot be set there (F_SETPIPE_SZ).
#include "cli/CliRunner.h"

#include "support/FileChecks.h"
#include "support/NamedRows.h"
#include "support/TempDir.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quillmark {
namespace {

using testing::CliRun;
using testing::HoldsBytes;
using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::ReadBytes;
using testing::SlurpAndRemove;
using testing::TempDir;
using testing::WriteBytes;

const std::string kAudio = PatternBytes(1000);

// Runs the program with standard error a pipe of one page; once the program has filled it (so
// waits in a write of the walk's lines, which must be more than a page), whileHeld runs, then
// both outputs are read to the end.
// held: whether the program was ever held so (it was not where it ended first).
CliRun RunHeldAfterListing(const std::vector<std::string>& args, const std::function<void()>& whileHeld, bool& held)
{
    held = false;
    const std::string top = std::filesystem::temp_directory_path().string();
    std::string outPath = top + "/quillmark-cli-out-XXXXXX";
    const int outFd = ::mkstemp(outPath.data());
    int ends[2];
    if (outFd < 0 || ::pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make the program's outputs");
    ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
    const int capacity = ::fcntl(ends[0], F_GETPIPE_SZ);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    std::vector<std::string> words{QUILLMARK_CLI_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv = testing::ArgvOf(words);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, QUILLMARK_CLI_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outFd);
    ::close(ends[1]);
    if (spawned != 0)
        throw std::runtime_error("cannot start the program");

    int wait = 0;
    bool ended = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < giveUp) {
        int waiting = 0;
        // A write that does not fit waits for a free page, so the pipe is full to within a line
        // (shorter than 512 bytes); the lines still to come do not fit either.
        if (::ioctl(ends[0], FIONREAD, &waiting) == 0 && waiting >= capacity - 512) {
            held = true;
            break;
        }
        if (::waitpid(pid, &wait, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (held)
        whileHeld();
    CliRun run;
    char buffer[4096];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            run.err.append(buffer, static_cast<std::size_t>(got));
        else if (errno != EINTR)
            break;
    }
    ::close(ends[0]);
    if (!ended)
        ::waitpid(pid, &wait, 0);
    run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    run.out = SlurpAndRemove(outPath);
    return run;
}

struct SwapCase {
    const char* name;
    std::vector<std::string> command;  // the tree is appended
    std::string summary;     // standard output, or a dry run's last line
    bool dryRun = false;
};

class CliWalkSwapTest : public ::testing::TestWithParam<SwapCase> {};

TEST_P(CliWalkSwapTest, AFileReplacedByALinkAfterTheListingIsSkipped)
{
    const SwapCase& row = GetParam();
    TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir / "home");
    fs::create_directories(dir / "tree/links");
    // It ends in "TAG": the tag write would add a record to it, the removal cut 128 bytes off.
    const std::string outside = dir / "home/song.mp3";
    WriteBytes(outside, kAudio + OldTag());
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        WriteBytes(dir / ("tree/" + std::string(name)), kAudio + OldTag());
    // Dangling links the walk names before the job starts: their lines fill the pipe.
    std::string told;
    const std::string command = row.command.front();
    constexpr int kLinks = 40;
    for (int i = 10; i < 10 + kLinks; ++i) {
        const std::string link = dir / ("tree/links/" + std::string(150, 'x') + std::to_string(i) + ".mp3");
        fs::create_symlink("nowhere", link);
        told += "quillmark-cli: " + command + ": " + link + ": skipped, symbolic link, not followed\n";
    }
    const std::string swapped = dir / "tree/b.mp3";

    std::vector<std::string> args = row.command;
    args.push_back(dir / "tree");
    bool held = false;
    const CliRun run = RunHeldAfterListing(args, [&] {
        // In one step: the link made beside the file, then renamed over it.
        fs::create_symlink(outside, dir / "tree/b.swap");
        fs::rename(dir / "tree/b.swap", swapped);
    }, held);

    ASSERT_TRUE(held) << "the program ended before it filled the pipe: " << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(HoldsBytes(outside, kAudio + OldTag())) << "the file outside the tree was changed";
    for (const char* name : {"a.mp3", "c.mp3"}) {
        const bool changed = ReadBytes(dir / ("tree/" + std::string(name))) != kAudio + OldTag();
        EXPECT_EQ(changed, !row.dryRun) << name;
    }
    if (row.dryRun) {
        EXPECT_NE(run.out.find("\n" + swapped + ": skipped, symbolic link, not followed\n"), std::string::npos) << run.out;
        EXPECT_TRUE(run.out.ends_with(row.summary)) << run.out;
    } else {
        EXPECT_EQ(run.out, row.summary);
    }
    // A dry run tells the skip with the plans, on standard output.
    const std::string runSkip =
        row.dryRun ? std::string() : "quillmark-cli: " + command + ": " + swapped + ": skipped, symbolic link, not followed\n";
    EXPECT_EQ(run.err, told + runSkip + "quillmark-cli: " + command + ": the walk skipped " + std::to_string(kLinks + 1) +
                           " file(s): " + std::to_string(kLinks + 1) + " symbolic link(s), not followed\n");
}

INSTANTIATE_TEST_SUITE_P(Commands, CliWalkSwapTest,
    ::testing::Values(
        SwapCase{"tag_would_append_to_the_link_target", {"tag", "--recursive", "--from-name"},
                 "2 file(s) were processed successfully!\n"},
        SwapCase{"edit_would_rewrite_the_link_targets_tag", {"edit", "--recursive", "--title", "Swapped"},
                 "2 file(s) were processed successfully!\n"},
        SwapCase{"strip_would_cut_the_link_targets_tail", {"strip", "--recursive"},
                 "2 file(s) were processed successfully! ID3 tags are removed.\n"},
        // The plan finds the link, so that the dry run tells what the run would do.
        SwapCase{"dry_tag_tells_the_skip", {"tag", "--recursive", "--dry-run"},
                 "2 file(s) would be processed; nothing was changed.\n", true},
        SwapCase{"dry_strip_tells_the_skip", {"strip", "--recursive", "--dry-run"},
                 "2 file(s) would be processed; nothing was changed.\n", true}),
    [](const ::testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark
