// SPDX-License-Identifier: MIT
// --preserve-time: a file that tag, edit or strip changed keeps its access and modification times,
// read back here with stat to the nanosecond; a file whose times its user may not set has failed,
// its change made, and the dry run says so first. On Windows the times are read and set to the
// second, through the C library's wide calls, and no file is another user's.
#include "cli/CliRunner.h"

#include "support/RealFaults.h"
#include "support/TempDir.h"

#include "platform/HostSystem.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <sys/utime.h>
#endif

namespace quillmark {
namespace {

using testing::CliRun;
using testing::OldTag;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::RunCli;
using testing::TempDir;
using testing::UnprivilegedChild;
using testing::WriteBytes;

const std::string kAudio = PatternBytes(1000);

// Access and modification times in nanoseconds (Windows: whole seconds).
std::pair<long long, long long> TimesOf(const std::string& path)
{
#ifdef _WIN32
    struct _stat64 info {};
    if (::_wstat64(testing::HostPath(path).c_str(), &info) != 0)
        throw std::runtime_error("cannot stat " + path);
    return {static_cast<long long>(info.st_atime) * 1000000000LL, static_cast<long long>(info.st_mtime) * 1000000000LL};
#else
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throw std::runtime_error("cannot stat " + path);
    return {info.st_atim.tv_sec * 1000000000LL + info.st_atim.tv_nsec,
            info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
#endif
}

// Times far in the past, with nanoseconds on Linux, so that neither "now" nor a rounding passes for them.
void SetOldTimes(const std::string& path)
{
#ifdef _WIN32
    struct __utimbuf64 times {1000000000, 1100000000};
    if (::_wutime64(testing::HostPath(path).c_str(), &times) != 0)
        throw std::runtime_error("cannot set the times of " + path);
#else
    const struct timespec times[2] = {{1000000000, 123456789}, {1100000000, 987654321}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::runtime_error("cannot set the times of " + path);
#endif
}

TEST(CliPreserveTimeTest, TagEditAndStripGiveTheTimesBack)
{
    const std::vector<std::vector<std::string>> commands = {
        {"tag", "--artist", "A"}, {"edit", "--title", "T"}, {"strip"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        TempDir dir;
        const std::string kept = dir / "kept.mp3";
        const std::string updated = dir / "updated.mp3";
        for (const std::string& path : {kept, updated}) {
            WriteBytes(path, kAudio + OldTag());
            SetOldTimes(path);
        }
        std::vector<std::string> keep = command;
        keep.insert(keep.begin() + 1, "--preserve-time");
        keep.push_back(kept);
        std::vector<std::string> update = command;
        update.push_back(updated);
        const auto before = TimesOf(kept);

        const CliRun keptRun = RunCli(keep);
        const CliRun updatedRun = RunCli(update);

        EXPECT_EQ(keptRun.status, 0) << keptRun.err;
        EXPECT_EQ(TimesOf(kept), before);  // before the test's own read moves the access time
        EXPECT_NE(ReadBytes(kept), kAudio + OldTag()) << "the change is made";
        EXPECT_EQ(updatedRun.status, 0) << updatedRun.err;
        EXPECT_NE(TimesOf(updated).second, before.second) << "without the option the time moves on";
    }
}

// The change is made and the file counts among the processed; only its times are not given back.
// The dry run says so in the run's words, with the run's count.
TEST(CliPreserveTimeTest, AnotherUsersFileIsDoneButForItsTimesAndTheDryRunSaysSo)
{
    if (kWindowsHost)
        GTEST_SKIP() << "the Windows stage runs as one user, who owns every file";
    if (const std::string why = UnprivilegedChild::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    struct Row {
        const char* command;
        std::string audio;       // what both files hold before
        std::size_t sizeAfter;   // what the other user's file holds after the run
        const char* planned;     // the dry run's line for that file begins so
        const char* done;        // the run's words for it
        const char* counted;     // the run's count line
    };
    const Row rows[] = {
        {"tag", kAudio, kAudio.size() + 128, ": would append a tag", "tagged",
         "2 file(s) were processed successfully!"},
        {"strip", kAudio + OldTag(), kAudio.size(), ": would remove its tag", "removed",
         "2 file(s) were processed successfully! ID3 tags are removed."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        const std::string theirs = dir / "theirs.mp3";
        const std::string mine = dir / "mine.mp3";
        WriteBytes(theirs, row.audio);
        ::chmod(theirs.c_str(), 0666);  // root's, but anybody may write it
        WriteBytes(mine, row.audio);
        ASSERT_EQ(::chown(mine.c_str(), UnprivilegedChild::kUser, UnprivilegedChild::kGroup), 0);
        const auto asNobody = [](std::vector<std::string> args) {
            args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", testing::CliForAnyUser()});
            return RunCli(args, "/usr/bin/setpriv");
        };

        const CliRun dry = asNobody({row.command, "--dry-run", "--preserve-time", theirs, mine});
        const CliRun run = asNobody({row.command, "--preserve-time", theirs, mine});

        EXPECT_EQ(dry.status, 1);
        EXPECT_NE(dry.out.find(theirs + row.planned), std::string::npos) << dry.out;
        EXPECT_NE(dry.out.find(", then would fail: times not kept: Operation not permitted\n"), std::string::npos)
            << dry.out;
        EXPECT_NE(dry.out.find("\n2 file(s) would be processed; nothing was changed.\n"), std::string::npos) << dry.out;
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "quillmark-cli: " + std::string(row.command) + ": " + theirs + ": " + row.done +
                               ", times not kept: Operation not permitted\n");
        EXPECT_EQ(run.out, std::string(row.counted) + "\n");
        EXPECT_EQ(ReadBytes(theirs).size(), row.sizeAfter) << "the change is made all the same";
    }
}

// Without its times given back a file keeps its name too, as the dry run says: the rename
// follows only a write that is done in full.
TEST(CliPreserveTimeTest, AFileWithoutItsTimesIsNotRenamed)
{
    if (kWindowsHost)
        GTEST_SKIP() << "the Windows stage runs as one user, who owns every file";
    if (const std::string why = UnprivilegedChild::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    const std::string shared = dir / "Ночь.mp3";
    WriteBytes(shared, kAudio);
    ::chmod(shared.c_str(), 0666);
    const auto asNobody = [](std::vector<std::string> args) {
        args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", testing::CliForAnyUser()});
        return RunCli(args, "/usr/bin/setpriv");
    };

    const CliRun dry = asNobody({"tag", "--dry-run", "--preserve-time", "--translit", shared});
    const CliRun run = asNobody({"tag", "--preserve-time", "--translit", shared});

    EXPECT_EQ(dry.out.find("rename it"), std::string::npos) << dry.out;
    EXPECT_EQ(run.err, "quillmark-cli: tag: " + shared + ": tagged, times not kept: Operation not permitted\n");
    EXPECT_EQ(ReadBytes(shared).size(), kAudio.size() + 128);
}

} // namespace
} // namespace quillmark
