// SPDX-License-Identifier: MIT
// SIGTERM in the moment right after a change's write, before the file's times are set back: with
// FileTimes::Keep the program ends by the signal once the times are back, without it at once. This
// program's own pwrite and ftruncate stand in front of the C library's, and when armed send the
// signal to the process right after the write is done; the work runs in a forked child that
// installs the programs' handler (DeleteCopyInProgressOn), and tells through a pipe whether the
// seam came back from the signal. Linux only, left out of the Windows build: signals, fork, and
// WriteFile cannot be stood in front of so.
#include "platform/CopyInProgress.h"
#include "tagstore/ID3v1Tag.h"

#include "support/FileChecks.h"
#include "SampleRecord.h"
#include "support/NamedRows.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Armed in the child only: the descriptor of the pipe to the test, -1 when not armed.
int gToldTo = -1;
// The seam also waits a while after the signal, so that another thread that takes it has time to
// end the program there and then, had its handler not left the ending to the holder.
bool gWaitAfterSignal = false;

void SignalAfterTheWrite()
{
    if (gToldTo < 0)
        return;
    const int to = std::exchange(gToldTo, -1);
    ::kill(::getpid(), SIGTERM);
    if (gWaitAfterSignal)
        ::usleep(300 * 1000);
    // Only where the signal waits: a program it ends at once never gets here.
    const ssize_t told = ::write(to, "back", 4);
    (void)told;
}

ssize_t WriteThenSignal(int fd, const void* buffer, std::size_t count, off_t offset)
{
    const auto put = static_cast<ssize_t>(::syscall(SYS_pwrite64, fd, buffer, count, offset));
    SignalAfterTheWrite();
    return put;
}

int TruncateThenSignal(int fd, off_t size)
{
    const auto cut = static_cast<int>(::syscall(SYS_ftruncate, fd, size));
    SignalAfterTheWrite();
    return cut;
}

} // namespace

extern "C" ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset)
{
    return WriteThenSignal(fd, buffer, count, offset);
}

extern "C" ssize_t pwrite64(int fd, const void* buffer, std::size_t count, off_t offset)
{
    return WriteThenSignal(fd, buffer, count, offset);
}

extern "C" int ftruncate(int fd, off_t size)
{
    return TruncateThenSignal(fd, size);
}

extern "C" int ftruncate64(int fd, off_t size)
{
    return TruncateThenSignal(fd, size);
}

namespace quillmark {
namespace {

using testing::RecordBytes;
using testing::SampleRecord;
using testing::HoldsBytes;
using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::TempDir;
using testing::TimesOf;
using testing::WaitWithDeadline;
using testing::WriteBytes;

struct SignalledChange {
    const char* name;
    bool tagged;  // the file ends in a tag before the change
    void (*make)(const std::string& path, FileTimes times);
    bool leavesRecord;  // the file ends in the new record afterwards; else it is the audio alone
};

// What became of the child: how it ended, and whether the seam came back from the signal.
struct Ending {
    int status = 0;
    bool ended = false;
    bool seamCameBack = false;
};

Ending RunInChild(const SignalledChange& c, const std::string& path, FileTimes times, bool otherThread)
{
    int channel[2];
    if (::pipe(channel) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        ::close(channel[0]);
        DeleteCopyInProgressOn(kEveryEndingSignal);
        // A thread that does not hold the signals, as the window's toolkit has: the kernel hands
        // a signal sent to the process to it while the working thread holds them.
        std::atomic<bool> stop{false};
        std::thread other;
        if (otherThread)
            other = std::thread([&stop] {
                while (!stop.load())
                    ::usleep(1000);
            });
        gWaitAfterSignal = otherThread;
        gToldTo = channel[1];
        c.make(path, times);
        stop.store(true);
        if (other.joinable())
            other.join();
        ::_exit(0);
    }
    ::close(channel[1]);
    Ending ending;
    std::string told;
    char buffer[16];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            told.append(buffer, static_cast<std::size_t>(got));
        else if (errno != EINTR)
            break;
    }
    ::close(channel[0]);
    const std::optional<int> status = WaitWithDeadline(child);
    ending.ended = status.has_value();
    ending.status = status.value_or(0);
    ending.seamCameBack = told == "back";
    return ending;
}

class TimesSignalTest : public ::testing::TestWithParam<SignalledChange> {};

TEST_P(TimesSignalTest, KeepEndsByTheSignalOnceTheTimesAreBack)
{
    const SignalledChange& c = GetParam();
    for (const bool otherThread : {false, true}) {
        SCOPED_TRACE(otherThread ? "another thread takes the signal" : "one thread");
        TempDir dir;
        const std::string path = dir / "a.mp3";
        const std::string audio = PatternBytes(4000);
        WriteBytes(path, c.tagged ? audio + OldTag() : audio);
        const struct timespec old[2] = {{1000000000, 123456789}, {1031536000, 987654321}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
        const auto before = TimesOf(path);

        const Ending ending = RunInChild(c, path, FileTimes::Keep, otherThread);

        ASSERT_TRUE(ending.ended) << "the program did not end within ten seconds of the signal";
        ASSERT_TRUE(WIFSIGNALED(ending.status)) << "the program must end as SIGTERM ends it, status " << ending.status;
        EXPECT_EQ(WTERMSIG(ending.status), SIGTERM);
        EXPECT_TRUE(ending.seamCameBack) << "the signal waited for the times";
        EXPECT_EQ(TimesOf(path), before) << "the times are back before the program ends";
        EXPECT_TRUE(HoldsBytes(path, c.leavesRecord ? audio + RecordBytes() : audio));
    }
}

TEST_P(TimesSignalTest, UpdateEndsByTheSignalAtOnce)
{
    const SignalledChange& c = GetParam();
    TempDir dir;
    const std::string path = dir / "a.mp3";
    const std::string audio = PatternBytes(4000);
    WriteBytes(path, c.tagged ? audio + OldTag() : audio);

    const Ending ending = RunInChild(c, path, FileTimes::Update, false);

    ASSERT_TRUE(ending.ended);
    ASSERT_TRUE(WIFSIGNALED(ending.status)) << "status " << ending.status;
    EXPECT_EQ(WTERMSIG(ending.status), SIGTERM);
    EXPECT_FALSE(ending.seamCameBack) << "without kept times nothing holds the signal";
    EXPECT_TRUE(HoldsBytes(path, c.leavesRecord ? audio + RecordBytes() : audio)) << "the write was done";
}

INSTANTIATE_TEST_SUITE_P(Changes, TimesSignalTest, ::testing::Values(
    SignalledChange{"append", false, [](const std::string& p, FileTimes t) { (void)WriteTag(p, SampleRecord(), t); }, true},
    SignalledChange{"overwrite", true, [](const std::string& p, FileTimes t) { (void)WriteTag(p, SampleRecord(), t); }, true},
    SignalledChange{"append_alone", false, [](const std::string& p, FileTimes t) { (void)AppendTag(p, SampleRecord(), t); }, true},
    SignalledChange{"overwrite_alone", true, [](const std::string& p, FileTimes t) { (void)OverwriteTag(p, SampleRecord(), t); }, true},
    SignalledChange{"removal", true, [](const std::string& p, FileTimes t) { (void)RemoveTag(p, t); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark
