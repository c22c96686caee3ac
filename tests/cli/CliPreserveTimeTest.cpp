// SPDX-License-Identifier: MIT
// --preserve-time: a file that tag, edit or strip changed keeps its access and modification times,
// read back here with stat to the nanosecond; so does one that a run only read or failed to
// change. A file whose times its user may not set has failed, its change made, and the dry run
// says so first. On Windows the times are read and set to the FILETIME tick with the Win32 calls,
// and no file is another user's.
#include "cli/CliRunner.h"

#include "support/EndBlocks.h"
#include "support/NamedRows.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include "platform/HostSystem.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>
#ifdef _WIN32
#include <windows.h>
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
using testing::SmallFileSystem;
using testing::TempDir;
using testing::UnprivilegedChild;
using testing::WriteBytes;

const std::string kAudio = PatternBytes(1000);

// The finest step of a file's times: a nanosecond on Linux, a FILETIME tick on Windows.
#ifdef _WIN32
constexpr long long kTick = 100;
// FILETIME counts 100 ns ticks from 1601; these are the ticks from there to 1970.
constexpr long long kTicksTo1970 = 116444736000000000LL;
#else
constexpr long long kTick = 1;
#endif

// Access and modification times in nanoseconds since 1970, negative before it (Windows: to the
// tick, read by the Win32 call itself, which neither rounds nor opens the file).
std::pair<long long, long long> TimesOf(const std::string& path)
{
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!::GetFileAttributesExW(testing::HostPath(path).c_str(), GetFileExInfoStandard, &data))
        throw std::runtime_error("cannot stat " + path);
    const auto nanoseconds = [](const FILETIME& time) {
        const auto ticks = static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                                                  time.dwLowDateTime);
        return (ticks - kTicksTo1970) * 100;
    };
    return {nanoseconds(data.ftLastAccessTime), nanoseconds(data.ftLastWriteTime)};
#else
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throw std::runtime_error("cannot stat " + path);
    return {info.st_atim.tv_sec * 1000000000LL + info.st_atim.tv_nsec,
            info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
#endif
}

// Sets access and modification times given in nanoseconds since 1970 (Windows: whole ticks).
void SetTimesTo(const std::string& path, const std::pair<long long, long long>& times)
{
#ifdef _WIN32
    const auto fileTime = [](long long nanoseconds) {
        const auto ticks = static_cast<unsigned long long>(nanoseconds / 100 + kTicksTo1970);
        FILETIME time {};
        time.dwLowDateTime = static_cast<DWORD>(ticks);
        time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
        return time;
    };
    const HANDLE file = ::CreateFileW(testing::HostPath(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    const FILETIME accessed = fileTime(times.first), modified = fileTime(times.second);
    const bool set = file != INVALID_HANDLE_VALUE && ::SetFileTime(file, nullptr, &accessed, &modified);
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    if (!set)
        throw std::runtime_error("cannot set the times of " + path);
#else
    // Whole seconds rounded down, and the nanoseconds after them.
    const auto timespecOf = [](long long nanoseconds) {
        long long seconds = nanoseconds / 1000000000LL;
        if (nanoseconds % 1000000000LL < 0)
            --seconds;
        return timespec{static_cast<time_t>(seconds), static_cast<long>(nanoseconds - seconds * 1000000000LL)};
    };
    const struct timespec both[2] = {timespecOf(times.first), timespecOf(times.second)};
    if (::utimensat(AT_FDCWD, path.c_str(), both, 0) != 0)
        throw std::runtime_error("cannot set the times of " + path);
#endif
}

// Times far in the past, not on a whole second (Windows: a whole tick), so that neither "now" nor
// a rounding passes for them; the access before the modification, as relatime moves it then.
void SetOldTimes(const std::string& path)
{
    SetTimesTo(path, {1000000000LL * 1000000000LL + 123456700LL, 1100000000LL * 1000000000LL + 987654300LL});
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
        // Without a tag, tagged: the plan also asks whether the disk has room for the appended one.
        const bool appends = command[0] != "strip";
        const std::string bare = dir / "bare.mp3";
        for (const std::string& path : {kept, updated}) {
            WriteBytes(path, kAudio + OldTag());
            SetOldTimes(path);
        }
        WriteBytes(bare, kAudio);
        SetOldTimes(bare);
        std::vector<std::string> keep = command;
        keep.insert(keep.begin() + 1, "--preserve-time");
        keep.push_back(kept);
        if (appends)
            keep.push_back(bare);
        std::vector<std::string> update = command;
        update.push_back(updated);
        const auto before = TimesOf(kept);
        const auto bareBefore = TimesOf(bare);

        const CliRun keptRun = RunCli(keep);
        const CliRun updatedRun = RunCli(update);

        EXPECT_EQ(keptRun.status, 0) << keptRun.err;
        EXPECT_EQ(TimesOf(kept), before);  // before the test's own read moves the access time
        if (appends) {
            EXPECT_EQ(TimesOf(bare), bareBefore);
            EXPECT_EQ(ReadBytes(bare).size(), kAudio.size() + 128) << "the tag is appended";
        }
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
    SKIP_WITHOUT_UNPRIVILEGED_CHILD();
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
        {"strip", kAudio + OldTag(), kAudio.size(), ": would remove its tag", "ID3v1 tag removed",
         "2 file(s) were processed successfully! ID3 tags are removed."},
        {"strip", kAudio + testing::Lyrics3v2("Words") + OldTag(), kAudio.size(),
         ": would remove its tag and the Lyrics3v2 block of 49 bytes before it",
         "ID3v1 tag and the Lyrics3v2 block of 49 bytes before it removed",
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
                               ", times not kept: Operation not permitted\n" + "quillmark-cli: " + row.command +
                               ": 1 of 2 file(s) failed\n");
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
    SKIP_WITHOUT_UNPRIVILEGED_CHILD();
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
    EXPECT_EQ(run.err, "quillmark-cli: tag: " + shared + ": tagged, times not kept: Operation not permitted\n"
                       "quillmark-cli: tag: 1 of 1 file(s) failed\n");
    EXPECT_EQ(ReadBytes(shared).size(), kAudio.size() + 128);
}

// Root may set the times of any user's file: the dry run foresees no failure, and the rename
// --translit asks for follows, as the run then does it. The file stays the other user's.
TEST(CliPreserveTimeTest, RootKeepsTheTimesOfAnotherUsersFileAndRenamesIt)
{
    if (kWindowsHost)
        GTEST_SKIP() << "the Windows stage runs as one user, who owns every file";
    if (!testing::IsRoot())
        GTEST_SKIP() << "only root may set the times of another user's file";
    TempDir dir;
    const std::string theirs = dir / "Ночь.mp3";
    const std::string renamed = dir / "Noch'.mp3";
    WriteBytes(theirs, kAudio + OldTag());
    ASSERT_EQ(::chown(theirs.c_str(), UnprivilegedChild::kUser, UnprivilegedChild::kGroup), 0);
    SetOldTimes(theirs);
    const auto before = TimesOf(theirs);

    const CliRun dry = RunCli({"strip", "--dry-run", "--preserve-time", theirs});
    const CliRun dryTag = RunCli({"tag", "--dry-run", "--preserve-time", "--translit", "--artist", "A", theirs});
    EXPECT_EQ(TimesOf(theirs), before) << "a dry run changes nothing";
    const CliRun run = RunCli({"tag", "--preserve-time", "--translit", "--artist", "A", theirs});

    EXPECT_EQ(dry.status, 0) << dry.out << dry.err;
    EXPECT_EQ(dry.out, theirs + ": would remove its tag\n1 file(s) would be processed; nothing was changed.\n");
    EXPECT_EQ(dryTag.status, 0) << dryTag.out << dryTag.err;
    EXPECT_EQ(dryTag.out, theirs + ": would overwrite its tag (ID3v1): title \"\", artist \"A\", album \"\", "
                                   "no year, comment \"\", genre 255 (none), then rename it to \"Noch'.mp3\"\n"
                                   "1 file(s) would be processed; nothing was changed.\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1 file(s) were processed successfully!\n");
    EXPECT_EQ(run.err, "");
    ASSERT_TRUE(std::filesystem::exists(renamed)) << "renamed as the dry run said";
    EXPECT_FALSE(std::filesystem::exists(theirs));
    EXPECT_EQ(TimesOf(renamed), before);
    struct stat info {};
    ASSERT_EQ(::stat(renamed.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, static_cast<decltype(info.st_uid)>(UnprivilegedChild::kUser)) << "still the other user's file";
}

// A full disk fails an append that got part of the record in: the part is cut off again, and
// with it the times the attempt gave the file.
TEST(CliPreserveTimeTest, AnAppendThatFailsOnAFullDiskLeavesTheBytesAndTheTimes)
{
    SmallFileSystem disk(256 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    const std::string path = disk / "bare.mp3";
    // 50 bytes short of whole blocks: the first 50 of the record go in, the rest find no room.
    const std::string bare = PatternBytes(16 * 1024 - 50);
    WriteBytes(path, bare);
    SetOldTimes(path);
    const auto before = TimesOf(path);
    disk.FillUp();

    const CliRun run = RunCli({"tag", "--preserve-time", "--artist", "A", path});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quillmark-cli: tag: " + path + ": " + testing::NoSpaceText() +
                           "\nquillmark-cli: tag: 1 of 1 file(s) failed\n")
        << "the failure told is the write's";
    EXPECT_EQ(TimesOf(path), before);  // before the test's own read moves the access time
    EXPECT_TRUE(HoldsBytes(path, bare));
}

// A run that changes nothing in a file reads it all the same (the removal's tag test, the plan's
// look): with --preserve-time its access time stays too. The access time is set before the
// modification time, so that relatime would move it at the first read.
struct UnchangedCase {
    const char* name;
    std::string content;
    std::vector<std::string> words;  // the command line, the file's path added at its end
    int status;
};

class CliPreserveTimeUnchangedTest : public ::testing::TestWithParam<UnchangedCase> {};

TEST_P(CliPreserveTimeUnchangedTest, AFileThatIsOnlyReadKeepsItsAccessTime)
{
    const UnchangedCase& c = GetParam();
    TempDir dir;
    const std::string path = dir / "a.mp3";
    WriteBytes(path, c.content);
    SetOldTimes(path);
    const auto before = TimesOf(path);
    std::vector<std::string> words = c.words;
    words.push_back(path);

    const CliRun run = RunCli(words);

    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(TimesOf(path), before);
    EXPECT_EQ(ReadBytes(path), c.content);
}

INSTANTIATE_TEST_SUITE_P(Runs, CliPreserveTimeUnchangedTest, ::testing::Values(
    UnchangedCase{"strip_of_a_file_without_a_tag", kAudio, {"strip", "--preserve-time"}, 0},
    UnchangedCase{"strip_of_a_file_shorter_than_a_tag", "short", {"strip", "--preserve-time"}, 0},
    UnchangedCase{"dry_run_of_a_strip", kAudio + OldTag(), {"strip", "--preserve-time", "--dry-run"}, 0},
    UnchangedCase{"dry_run_of_a_tag", kAudio, {"tag", "--preserve-time", "--dry-run", "--artist", "A"}, 0},
    UnchangedCase{"edit_that_sets_the_title_the_tag_has", kAudio + OldTag(),
                  {"edit", "--preserve-time", "--title", std::string(30, 'o')}, 0},
    UnchangedCase{"tag_of_a_file_shorter_than_a_tag", "short", {"tag", "--preserve-time", "--artist", "A"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Times before 1970 with a fraction of a second, as tar and rsync restore them: Linux gives them
// as whole seconds rounded down and the nanoseconds after, which must never be negative.
struct TimeCase {
    const char* name;
    long long nanoseconds;  // since 1970, negative before
};

class CliPreserveTimeEarlyTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(CliPreserveTimeEarlyTest, TagAndStripGiveTheTimesBackToTheNanosecond)
{
    const TimeCase& c = GetParam();
    for (const std::string command : {"tag", "strip"}) {
        SCOPED_TRACE(command);
        TempDir dir;
        const std::string path = dir / "a.mp3";
        WriteBytes(path, kAudio + OldTag());
        // The access a second after the modification, so that neither stands in for the other.
        const std::pair<long long, long long> times{c.nanoseconds + 1000000000LL, c.nanoseconds};
        SetTimesTo(path, times);
        ASSERT_EQ(TimesOf(path), times) << "the file system holds the time";

        const CliRun run = command == "tag" ? RunCli({"tag", "--preserve-time", "--artist", "A", path})
                                            : RunCli({"strip", "--preserve-time", path});

        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(TimesOf(path), times);
        EXPECT_EQ(ReadBytes(path).size(), command == "tag" ? kAudio.size() + 128 : kAudio.size()) << "the change is made";
    }
}

INSTANTIATE_TEST_SUITE_P(Times, CliPreserveTimeEarlyTest, ::testing::Values(
    TimeCase{"one_and_a_half_seconds_before_1970", -1500000000LL},
    TimeCase{"one_tick_before_1970", -kTick},
    TimeCase{"the_moon_landing_and_a_half_second", -14182940LL * 1000000000LL + 500000000LL},
    TimeCase{"half_a_second_after_1970", 500000000LL},
    TimeCase{"one_of_today", 1700000000LL * 1000000000LL + 123456700LL}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark
