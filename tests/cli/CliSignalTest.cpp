// quillmark-cli ended by Ctrl-C or a kill in the middle of a strip: the partial copy must go, the
// original must stay as it was, and the program must end as that signal ends a program.
//
// How the signal is made to land in the middle of the copy, every time: the test starts the real
// program under ptrace and lets it run, system call by system call, until it enters its first
// copy call (copy_file_range, or pwrite where the kernel copies through a buffer). At that moment
// the copy exists and holds nothing yet. The test sends the real signal while the program stands
// there, then lets it go: the kernel delivers a pending signal before the program runs one more
// instruction of its own, so the copy can never be finished first, however fast the machine.
// Waiting for the copy's name to show up and then signalling would race with the copy; a bigger
// file only makes such a race rarer, and a pause hook would be test code in the program.
#include "cli/CliRunner.h"
#include "support/FileChecks.h"
#include "support/TempDir.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillmark {
namespace {

using testing::FolderEntries;
using testing::OldTag;
using testing::PatternBytes;
using testing::TempDir;

// The program, stopped by ptrace at the entry of its first copy call; or why it could not be.
struct Stopped {
    pid_t pid = -1;
    std::string problem;
};

Stopped StartStoppedAtFirstCopy(const std::vector<std::string>& args)
{
    Stopped stopped;
    const pid_t child = ::fork();
    if (child < 0) {
        stopped.problem = "fork failed";
        return stopped;
    }
    if (child == 0) {
        // A signal the test runner was started with ignored would stay ignored across exec.
        // SIGQUIT's default action dumps core: none is left in the test's folder.
        const struct rlimit noCore {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM})
            ::signal(number, SIG_DFL);
        const int quiet = ::open("/dev/null", O_RDWR);
        ::dup2(quiet, 0);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(126);
        std::vector<std::string> words{QUILLMARK_CLI_PATH};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        ::execv(QUILLMARK_CLI_PATH, argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        stopped.problem = "the program could not be traced (status " + std::to_string(status) + ")";
        return stopped;
    }
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int pass = 0;  // a signal of the program's own, handed on
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, child, nullptr, pass) != 0) {
            stopped.problem = std::string("ptrace failed: ") + std::strerror(errno);
            return stopped;
        }
        pass = 0;
        if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
            stopped.problem = "the program ended before it copied anything";
            return stopped;
        }
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info {};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) {
            stopped.problem = std::string("cannot read the system call: ") + std::strerror(errno);
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return stopped;
        }
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY &&
            (info.entry.nr == SYS_copy_file_range || info.entry.nr == SYS_pwrite64)) {
            stopped.pid = child;
            return stopped;
        }
    }
}

std::string BytesAt(const std::string& path, off_t position, std::size_t count)
{
    std::string bytes(count, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t got = fd < 0 ? -1 : ::pread(fd, bytes.data(), count, position);
    if (fd >= 0)
        ::close(fd);
    return got == static_cast<ssize_t>(count) ? bytes : std::string("<unreadable>");
}

struct SignalCase {
    const char* name;
    int number;
    int shellStatus;  // what $? shows for a program that this signal ended
};

void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(CliSignalTest, SignalDuringAStripDeletesTheCopyAndKeepsTheOriginal)
{
    const SignalCase& c = GetParam();
    TempDir dir;
    const std::string path = dir / "Long album.mp3";
    // 3 GiB as the listing shows it, a few megabytes on the disk.
    constexpr off_t kSize = off_t{3} << 30;
    const std::string head = PatternBytes(4 << 20);
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
        ASSERT_EQ(::pwrite(fd, OldTag().data(), 128, kSize - 128), 128);
        ::close(fd);
    }

    const Stopped stopped = StartStoppedAtFirstCopy({"strip", path});
    if (stopped.pid < 0)
        GTEST_SKIP() << "needs ptrace: " << stopped.problem;
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"Long album.$$$", "Long album.mp3"}))
        << "the strip must be in the middle of its copy";

    ASSERT_EQ(::kill(stopped.pid, c.number), 0);
    ASSERT_EQ(::ptrace(PTRACE_DETACH, stopped.pid, nullptr, 0), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(stopped.pid, &status, 0), stopped.pid);

    ASSERT_TRUE(WIFSIGNALED(status)) << "the program must end as the signal ends it, not exit with "
                                     << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(128 + WTERMSIG(status), c.shellStatus);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"Long album.mp3"}) << "no copy may be left";
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, kSize);
    EXPECT_TRUE(BytesAt(path, 0, head.size()) == head);
    EXPECT_EQ(BytesAt(path, kSize - 128, 128), OldTag());
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSignalTest, ::testing::Values(
    SignalCase{"ctrl_c", SIGINT, 130},
    SignalCase{"kill", SIGTERM, 143},
    SignalCase{"terminal_closed", SIGHUP, 129},
    SignalCase{"ctrl_backslash", SIGQUIT, 131},
    SignalCase{"reader_of_the_pipe_gone", SIGPIPE, 141},
    SignalCase{"user1", SIGUSR1, 138},
    SignalCase{"user2", SIGUSR2, 140},
    SignalCase{"alarm", SIGALRM, 142}),
    [](const auto& info) { return std::string(info.param.name); });

// ulimit -f below the file's size: the tag's append fails with EFBIG, and the program tells that
// file as failed instead of being killed by SIGXFSZ before it could say anything.
TEST(CliFileSizeLimitTest, AWritePastTheLimitIsAFailedFileWithItsReason)
{
    TempDir dir;
    const std::string path = dir / "song.mp3";
    const std::string audio = PatternBytes(4096);
    testing::WriteBytes(path, audio);

    const testing::CliRun run = testing::RunCli(
        {"-c", "ulimit -f 2 && exec \"$0\" tag --artist A \"$1\"", QUILLMARK_CLI_PATH, path}, "/bin/sh");

    EXPECT_EQ(run.status, 1) << "a program killed by SIGXFSZ shows -1 here; err: " << run.err;
    EXPECT_EQ(run.err, "quillmark-cli: tag: " + path + ": " + std::strerror(EFBIG) + "\n");
    EXPECT_TRUE(testing::HoldsBytes(path, audio));
}

} // namespace
} // namespace quillmark
