// SPDX-License-Identifier: MIT
// show with four readers ends as one thread's show ends: a reader that closes the pipe
// (`show *.mp3 | head -1`) ends it by SIGPIPE, and Ctrl-C (SIGINT) while its output waits for the
// reader ends it by SIGINT, whichever thread takes the signal. Linux only, left out of the Windows
// build: signals.
#include "support/Environment.h"
#include "support/Fixtures.h"
#include "support/NamedRows.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quillmark {
namespace {

using testing::PrintTo;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// quillmark-cli show of one file named `times` times, its standard output the writing end of a
// pipe whose reading end is given back; standard error goes to /dev/null. SIGPIPE and SIGINT at
// their defaults, as a shell starts a command.
struct Started {
    pid_t pid = -1;
    int output = -1;
};

Started StartShow(const std::string& file, int times, int readers)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return {};
    std::vector<std::string> words{QUILLMARK_CLI_PATH, "show"};
    words.insert(words.end(), static_cast<std::size_t>(times), file);
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    testing::SetVariable("QUILLMARK_READERS", std::to_string(readers));
    Started started;
    if (::posix_spawn(&started.pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
        started.pid = -1;
    testing::SetVariable("QUILLMARK_READERS", std::nullopt);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    started.output = ends[0];
    return started;
}

struct SignalRow {
    const char* name;
    int readers;
    bool closeThePipe;  // else: leave the output unread and send SIGINT
    int signal;         // the signal that ends the program
};

class CliReadersSignalTest : public ::testing::TestWithParam<SignalRow> {};

TEST_P(CliReadersSignalTest, EndsTheProgramAsOneThreadsShowEnds)
{
    const SignalRow& row = GetParam();
    TempDir dir;
    const std::string song = dir / "song.mp3";
    WriteBytes(song, ReadBytes(testing::CodecFixturePath("lame-cbr-tagged.mp3")));
    // Some 600 KB of listing: far more than the pipe holds.
    const Started show = StartShow(song, 3000, row.readers);
    ASSERT_GT(show.pid, 0);
    char first[4096];
    ASSERT_GT(::read(show.output, first, sizeof first), 0) << "nothing was shown";
    if (row.closeThePipe) {
        ::close(show.output);
    } else {
        ::usleep(100 * 1000);  // the pipe fills up, and the program waits in its write
        ::kill(show.pid, SIGINT);
    }
    const std::optional<int> status = testing::WaitWithDeadline(show.pid);
    if (!row.closeThePipe)
        ::close(show.output);
    ASSERT_TRUE(status) << "the program did not end";
    ASSERT_TRUE(WIFSIGNALED(*status)) << "it exited with " << WEXITSTATUS(*status);
    EXPECT_EQ(WTERMSIG(*status), row.signal);
}

INSTANTIATE_TEST_SUITE_P(Rows, CliReadersSignalTest, ::testing::Values(
    SignalRow{"closed_pipe_one_reader", 1, true, SIGPIPE},
    SignalRow{"closed_pipe_four_readers", 4, true, SIGPIPE},
    SignalRow{"ctrl_c_one_reader", 1, false, SIGINT},
    SignalRow{"ctrl_c_four_readers", 4, false, SIGINT}),
    [](const ::testing::TestParamInfo<SignalRow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark
