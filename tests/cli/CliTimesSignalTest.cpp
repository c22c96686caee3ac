// SPDX-License-Identifier: MIT
// quillmark-cli ended by SIGTERM right after it wrote a tag, before it set the file's times back.
// The real program runs under ptrace, system call by system call, until its write into the MP3
// file has returned; the test sends the signal while it stands there, then follows its calls until
// it ends. With --preserve-time the signal waits: the times are set back (utimensat) first, and
// the program then ends as SIGTERM ends it. Without, it ends before its next system call. Linux
// only, left out of the Windows build: signals and ptrace.
#include "support/FileChecks.h"
#include "support/NamedRows.h"
#include "support/ProcessFiles.h"
#include "support/TempDir.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quillmark {
namespace {

using testing::HoldsBytes;
using testing::OldTag;
using testing::PatternBytes;
using testing::FileOf;
using testing::PrintTo;
using testing::TempDir;
using testing::TimesOf;
using testing::WriteBytes;

// Runs the program under ptrace. At the return of its first write or cut of the file, sends
// SIGTERM, then follows it to its end: how it ended, and what it did before it took the signal.
// Empty problem where all went so.
struct Traced {
    std::string problem;
    int status = 0;
    // Between the signal sent and the signal taken: the system calls the program began, and
    // whether one of them set a file's times.
    int callsWhileTheSignalWaited = 0;
    bool timesSetWhileTheSignalWaited = false;
};

Traced RunSignalledAfterTheChange(const std::vector<std::string>& words, const std::string& file)
{
    Traced traced;
    const pid_t child = ::fork();
    if (child < 0) {
        traced.problem = "fork failed";
        return traced;
    }
    if (child == 0) {
        ::signal(SIGTERM, SIG_DFL);
        const int quiet = ::open("/dev/null", O_RDWR);
        ::dup2(quiet, 0);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        std::vector<char*> argv;
        for (const std::string& word : words)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        traced.problem = "the program could not be traced";
        return traced;
    }
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    bool signalled = false;
    bool taken = false;
    long changing = -1;  // the call that writes or cuts the file, between its entry and its return
    int pass = 0;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, child, nullptr, pass) != 0) {
            traced.problem = std::string("ptrace failed: ") + std::strerror(errno);
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return traced;
        }
        pass = 0;
        if (::waitpid(child, &status, 0) != child) {
            traced.problem = "lost the program";
            return traced;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status))
            break;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            // The signal about to be taken (its handler run, or its default action): handed on.
            taken |= signalled && WSTOPSIG(status) == SIGTERM;
            pass = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info {};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) {
            traced.problem = std::string("cannot read the system call: ") + std::strerror(errno);
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return traced;
        }
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
            const auto number = static_cast<long>(info.entry.nr);
            if (signalled && !taken) {
                ++traced.callsWhileTheSignalWaited;
                traced.timesSetWhileTheSignalWaited |= number == SYS_utimensat;
            }
            if (!signalled && (number == SYS_pwrite64 || number == SYS_write || number == SYS_ftruncate) &&
                FileOf(child, info.entry.args[0]) == file)
                changing = number;
        } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && changing >= 0 && !signalled) {
            ::kill(child, SIGTERM);
            signalled = true;
        }
    }
    if (!signalled)
        traced.problem = "the program ended before it changed the file";
    traced.status = status;
    return traced;
}

struct SignalledRun {
    const char* name;
    std::vector<std::string> words;  // after the program, before the file
    bool tagged;                     // the file ends in a tag before the run
    bool keep;                       // --preserve-time among the words
};

class CliTimesSignalTest : public ::testing::TestWithParam<SignalledRun> {};

TEST_P(CliTimesSignalTest, SignalRightAfterTheChangeEndsTheProgram)
{
    const SignalledRun& c = GetParam();
    TempDir dir;
    const std::string path = dir / "a.mp3";
    const std::string audio = PatternBytes(3000);
    WriteBytes(path, c.tagged ? audio + OldTag() : audio);
    const struct timespec old[2] = {{1000000000, 123456789}, {1100000000, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    const auto before = TimesOf(path);
    std::vector<std::string> words{QUILLMARK_CLI_PATH};
    words.insert(words.end(), c.words.begin(), c.words.end());
    words.push_back(path);

    const Traced traced = RunSignalledAfterTheChange(words, path);

    if (!traced.problem.empty() && traced.problem.starts_with("the program could not be traced"))
        GTEST_SKIP() << "needs ptrace: " << traced.problem;
    ASSERT_EQ(traced.problem, "");
    ASSERT_TRUE(WIFSIGNALED(traced.status)) << "the program must end as SIGTERM ends it, status " << traced.status;
    EXPECT_EQ(WTERMSIG(traced.status), SIGTERM);
    EXPECT_EQ(traced.timesSetWhileTheSignalWaited, c.keep);
    if (c.keep) {
        EXPECT_EQ(TimesOf(path), before) << "the times are back before the program ends";
    } else {
        EXPECT_EQ(traced.callsWhileTheSignalWaited, 0) << "nothing holds the signal: it is taken at once";
        EXPECT_NE(TimesOf(path).second, before.second) << "the change's own time";
    }
    EXPECT_EQ(testing::ReadBytes(path).size(), audio.size() + (c.words[0] == "strip" ? 0 : 128)) << "the change is made";
}

INSTANTIATE_TEST_SUITE_P(Runs, CliTimesSignalTest, ::testing::Values(
    SignalledRun{"tag_appending_with_kept_times", {"tag", "--preserve-time", "--artist", "A"}, false, true},
    SignalledRun{"edit_overwriting_with_kept_times", {"edit", "--preserve-time", "--title", "T"}, true, true},
    SignalledRun{"strip_with_kept_times", {"strip", "--preserve-time"}, true, true},
    SignalledRun{"tag_appending", {"tag", "--artist", "A"}, false, false},
    SignalledRun{"strip", {"strip"}, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark
