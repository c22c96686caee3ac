// SPDX-License-Identifier: MIT
// The window ended by a signal in the middle of a settings write: the new copy of the settings
// file goes, the file stays as it was, and the window ends as that signal ends a program.
//
// The real program runs under ptrace on Qt's offscreen platform, from a folder of its own, so that
// its settings file is the one beside it. It runs system call by system call until it first
// writes to a file whose name ends in ".new" (the settings write's copy, made at the start when
// the comment is written back). The test sends the signal while the program stands there: the
// kernel delivers it before the program runs one more instruction, so the write can never finish
// first.
#include "support/FileChecks.h"
#include "support/NamedRows.h"
#include "support/ProcessFiles.h"
#include "support/TempDir.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillmark {
namespace {

using testing::FolderEntries;
using testing::HoldsBytes;
using testing::FileOf;
using testing::PrintTo;
using testing::TempDir;
using testing::WriteBytes;

// The window, stopped at the entry of its first write into a ".new" file; -1 with why otherwise.
pid_t StartStoppedAtSettingsWrite(const std::string& program, std::string& problem)
{
    const pid_t child = ::fork();
    if (child < 0) {
        problem = "fork failed";
        return -1;
    }
    if (child == 0) {
        for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM})
            ::signal(number, SIG_DFL);
        const struct rlimit noCore {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const int quiet = ::open("/dev/null", O_RDWR);
        ::dup2(quiet, 0);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(126);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        problem = "the program could not be traced";
        return -1;
    }
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int pass = 0;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, child, nullptr, pass) != 0) {
            problem = std::string("ptrace failed: ") + std::strerror(errno);
            return -1;
        }
        pass = 0;
        if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
            problem = "the program ended before it wrote its settings";
            return -1;
        }
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info {};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) {
            problem = std::string("cannot read the system call: ") + std::strerror(errno);
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY &&
            (info.entry.nr == SYS_write || info.entry.nr == SYS_pwrite64) &&
            FileOf(child, info.entry.args[0]).ends_with(".new"))
            return child;
    }
}

struct SignalCase {
    const char* name;
    int number;
};

class WindowSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(WindowSignalTest, SignalDuringASettingsWriteDeletesTheNewCopy)
{
    TempDir dir;
    const std::string program = dir / "quillmark";
    std::filesystem::copy_file(QUILLMARK_WINDOW_PATH, program);
    testing::SetMode(program, 0755);
    // The start writes the comment back: its text differs from the window's own.
    const std::string settings = "[ID3v1]\r\nComment=kept\r\n";
    WriteBytes(dir / "quillmark.ini", settings);

    std::string problem;
    const pid_t pid = StartStoppedAtSettingsWrite(program, problem);
    if (pid < 0)
        GTEST_SKIP() << "needs ptrace: " << problem;
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"quillmark", "quillmark.ini", "quillmark.ini.new"}))
        << "the settings write must be in the middle of its copy";

    ASSERT_EQ(::kill(pid, GetParam().number), 0);
    ASSERT_EQ(::ptrace(PTRACE_DETACH, pid, nullptr, 0), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    ASSERT_TRUE(WIFSIGNALED(status)) << "the window must end as the signal ends it, status " << status;
    EXPECT_EQ(WTERMSIG(status), GetParam().number);
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"quillmark", "quillmark.ini"}))
        << "no copy may be left";
    EXPECT_TRUE(HoldsBytes(dir / "quillmark.ini", settings));
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowSignalTest, ::testing::Values(
    SignalCase{"logout", SIGTERM},
    SignalCase{"terminal_closed", SIGHUP},
    SignalCase{"ctrl_c_in_its_terminal", SIGINT},
    SignalCase{"ctrl_backslash", SIGQUIT},
    SignalCase{"broken_pipe", SIGPIPE},
    SignalCase{"user1", SIGUSR1},
    SignalCase{"user2", SIGUSR2},
    SignalCase{"alarm", SIGALRM}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark
