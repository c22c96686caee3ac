// SPDX-License-Identifier: MIT
// A signal that ends this program while the new file of a replacement is being written: the copy
// goes, the file stays as it was. Linux only: Windows has no signals and no fork to make the child
// in.
#include "platform/CopyInProgress.h"
#include "platform/FileAccess.h"

#include "support/NamedRows.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillmark {
namespace {

using testing::FolderEntries;
using testing::HoldsBytes;
using testing::PatternBytes;
using testing::PrintTo;
using testing::TempDir;
using testing::WaitWithDeadline;
using testing::WriteBytes;

ReplacementFile CopyBeside(const std::string& path)
{
    ReplacementFile copy;
    copy.nameFor = [path](int attempt) { return path + "." + std::to_string(attempt) + ".copy"; };
    copy.permissions = 0644;
    return copy;
}

struct EndingCase {
    const char* name;
    int number;
};

class EndingSignalTest : public ::testing::TestWithParam<EndingCase> {};

// A child process writes a copy and waits in the middle of it, on a pipe that this test never
// writes, until the signal comes: the signal always finds a copy in progress.
TEST_P(EndingSignalTest, SignalDeletesTheCopyInProgressAndEndsTheProgram)
{
    const EndingCase& c = GetParam();
    TempDir dir;
    const std::string path = dir / "a.mp3";
    const std::string content = PatternBytes(3 << 20);
    WriteBytes(path, content);

    int halfway[2], never[2];
    ASSERT_EQ(::pipe(halfway), 0);
    ASSERT_EQ(::pipe(never), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGQUIT's default action dumps core: none is left in the test's folder.
        const struct rlimit noCore {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::close(halfway[0]);
        DeleteCopyInProgressOn(kEveryEndingSignal);
        try {
            ReplaceAtomically(path, CopyBeside(path), [&](File& destination) {
                destination.Write(content.data(), 1 << 20);
                const ssize_t told = ::write(halfway[1], "h", 1);
                (void)told;
                char wait;
                const ssize_t ignored = ::read(never[0], &wait, 1);
                (void)ignored;
            });
        } catch (...) {
        }
        ::_exit(0);
    }
    ::close(halfway[1]);
    char signal = 0;
    ASSERT_EQ(::read(halfway[0], &signal, 1), 1);
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"a.mp3", "a.mp3.0.copy"})) << "a copy is in progress";

    ASSERT_EQ(::kill(child, c.number), 0);
    const std::optional<int> ended = WaitWithDeadline(child);
    ::close(halfway[0]);
    ::close(never[0]);
    ::close(never[1]);
    ASSERT_TRUE(ended.has_value()) << "the program did not end within ten seconds of the signal";
    const int status = *ended;

    ASSERT_TRUE(WIFSIGNALED(status)) << "the program must end as the signal ends it, status " << status;
    EXPECT_EQ(WTERMSIG(status), c.number);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"a.mp3"}) << "the copy must be deleted";
    EXPECT_TRUE(HoldsBytes(path, content));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest, ::testing::Values(
    EndingCase{"interrupt", SIGINT},
    EndingCase{"terminate", SIGTERM},
    EndingCase{"hangup_of_a_closed_terminal", SIGHUP},
    EndingCase{"quit", SIGQUIT},
    EndingCase{"broken_pipe", SIGPIPE},
    EndingCase{"user1", SIGUSR1},
    EndingCase{"user2", SIGUSR2},
    EndingCase{"alarm", SIGALRM}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark
