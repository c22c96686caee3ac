// SPDX-License-Identifier: MIT
// The removal's check under its open file, and its flush. Another program changes the file in the
// moment between the tag test and the cut: this program's own pread stands in front of the C
// library's, and the first read of a file (the tag test) changes the file right after it has read.
// Its own fdatasync and syncfs count the flushes and can fail them as a failing disk would.
// Linux only, left out of the Windows build: ReadFile and FlushFileBuffers cannot be stood in front of so.
#include "tagstore/ID3v1Tag.h"

#include "platform/FileAccess.h"
#include "tagstore/TagCut.h"

#include "support/EndBlocks.h"
#include "support/FileChecks.h"
#include "support/NamedRows.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Done once, right after the next read, then forgotten.
std::function<void()> afterNextRead;
int dataFlushes = 0;
int fileSystemFlushes = 0;
int flushError = 0;  // the errno a flush fails with; 0: flushes succeed

ssize_t ReadThenInterfere(int fd, void* buffer, std::size_t count, off_t offset)
{
    const auto got = static_cast<ssize_t>(::syscall(SYS_pread64, fd, buffer, count, offset));
    if (afterNextRead) {
        const std::function<void()> act = std::move(afterNextRead);
        afterNextRead = nullptr;
        act();
    }
    return got;
}

} // namespace

extern "C" ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset)
{
    return ReadThenInterfere(fd, buffer, count, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, std::size_t count, off_t offset)
{
    return ReadThenInterfere(fd, buffer, count, offset);
}

extern "C" int fdatasync(int fd)
{
    ++dataFlushes;
    if (flushError != 0) {
        errno = flushError;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

extern "C" int syncfs(int fd)
{
    ++fileSystemFlushes;
    if (flushError != 0) {
        errno = flushError;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_syncfs, fd));
}

namespace quillmark {
namespace {

using testing::HoldsBytes;
using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::TempDir;
using testing::WriteBytes;

// Another program's write, made with calls that do not come back here.
void WriteAt(const std::string& path, off_t at, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

class RemovalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        afterNextRead = nullptr;
        dataFlushes = fileSystemFlushes = flushError = 0;
    }
    void TearDown() override { SetUp(); }

    // The file a.mp3 of the test's folder, holding the bytes.
    std::string FileOf(const std::string& bytes)
    {
        const std::string path = dir_ / "a.mp3";
        WriteBytes(path, bytes);
        return path;
    }

    // The planned cut made through the open file that planned it, as a run makes it.
    static ChangeResult CutAsPlanned(File& file, const PlannedCut& planned)
    {
        TagRemovals removals;
        removals.Remove(file, planned);
        const std::vector<ChangeResult> results = removals.Finish();
        EXPECT_EQ(results.size(), 1u);
        return results.empty() ? ChangeResult{} : results[0];
    }

private:
    TempDir dir_;
};

struct Interference {
    const char* name;
    // What the other program does to the file (audio + tag) after the tag test; what it leaves.
    void (*act)(const std::string& path, std::size_t audio);
    std::string (*left)(const std::string& audio);
    ChangeResult::Kind outcome;
    const char* says;  // part of the failure
};

// The changes another program may make between the look at a file's end and the cut, for the
// removal of one path and for the run's planned cut alike.
const Interference kChanges[] = {
    Interference{"untouched", [](const std::string&, std::size_t) {},
                 [](const std::string& audio) { return audio; }, ChangeResult::Done, ""},
    Interference{"tag_written_over_with_TAx",
                 [](const std::string& path, std::size_t audio) { WriteAt(path, static_cast<off_t>(audio), "TAx"); },
                 [](const std::string& audio) { return audio + "TAx" + OldTag().substr(3); }, ChangeResult::Failed,
                 "no longer ends in a tag"},
    Interference{"file_grew",
                 [](const std::string& path, std::size_t audio) {
                     WriteAt(path, static_cast<off_t>(audio + 128), "more audio");
                 },
                 [](const std::string& audio) { return audio + OldTag() + "more audio"; }, ChangeResult::Failed,
                 "changed size"},
    Interference{"file_shrank_to_its_audio",
                 [](const std::string& path, std::size_t audio) {
                     ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(audio)), 0);
                 },
                 [](const std::string& audio) { return audio; }, ChangeResult::Failed, "changed size"},
    // A second tag written after the first: same size would be a new file, so it grew by one tag.
    Interference{"a_second_tag_appended",
                 [](const std::string& path, std::size_t audio) {
                     WriteAt(path, static_cast<off_t>(audio + 128), OldTag());
                 },
                 [](const std::string& audio) { return audio + OldTag() + OldTag(); }, ChangeResult::Failed,
                 "changed size"},
};

class RemovalRecheckTest : public RemovalTest, public ::testing::WithParamInterface<Interference> {};

TEST_P(RemovalRecheckTest, FileChangedAfterItsTagTestIsNotCut)
{
    const Interference& c = GetParam();
    const std::string audio = PatternBytes(5000);
    const std::string path = FileOf(audio + OldTag());
    afterNextRead = [&] { c.act(path, audio.size()); };

    const ChangeResult result = RemoveTag(path);

    EXPECT_FALSE(afterNextRead) << "the removal must have read the tag";
    EXPECT_EQ(result.kind, c.outcome) << result.failure;
    EXPECT_NE(result.failure.find(c.says), std::string::npos) << result.failure;
    EXPECT_TRUE(HoldsBytes(path, c.left(audio)));
}

INSTANTIATE_TEST_SUITE_P(Changes, RemovalRecheckTest, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

class PlannedCutRecheckTest : public RemovalTest, public ::testing::WithParamInterface<Interference> {};

// A run's plan reads the file's end through the open it leaves for the cut; the other program
// changes the file between that read and the cut, which checks again under the same open file.
TEST_P(PlannedCutRecheckTest, FileChangedSinceItsPlanReadItIsNotCut)
{
    const Interference& c = GetParam();
    const std::string audio = PatternBytes(5000);
    const std::string path = FileOf(audio + OldTag());
    File file = File::OpenExisting(path);
    const PlannedCut planned = PlanCut(file);
    ASSERT_EQ(planned.cut.bytes, 128);
    c.act(path, audio.size());

    const ChangeResult result = CutAsPlanned(file, planned);

    EXPECT_EQ(result.kind, c.outcome) << result.failure;
    EXPECT_NE(result.failure.find(c.says), std::string::npos) << result.failure;
    EXPECT_TRUE(HoldsBytes(path, c.left(audio)));
}

INSTANTIATE_TEST_SUITE_P(Changes, PlannedCutRecheckTest, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// The same for a cut that takes a Lyrics3v2 block with the tag: its markers are checked again too.
TEST_F(RemovalTest, PlannedCutOfABlockThatChangedSinceItsPlanIsNotMade)
{
    const std::string audio = PatternBytes(5000);
    const std::string lyrics = testing::Lyrics3v2("A line of the song");
    const std::size_t sizeDigits = audio.size() + lyrics.size() - 15;
    struct Row {
        const char* name;
        std::size_t at;        // where the other program writes, in the file
        std::string written;
        const char* says;      // part of the failure; empty: the cut is made
    };
    const Row rows[] = {
        {"untouched", 0, "", ""},
        {"its_begin_marker_gone", audio.size(), "lyricsbegin", "the blocks before its tag changed"},
        {"its_size_grown_into_the_audio", sizeDigits, "000100", "the blocks before its tag changed"},
        {"its_end_marker_gone", sizeDigits + 6, "LYRICS201", "the blocks before its tag changed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = FileOf(audio + lyrics + OldTag());
        File file = File::OpenExisting(path);
        const PlannedCut planned = PlanCut(file);
        ASSERT_EQ(planned.cut.bytes, static_cast<std::int64_t>(lyrics.size() + 128));
        if (!row.written.empty())
            WriteAt(path, static_cast<off_t>(row.at), row.written);
        const std::string left = testing::ReadBytes(path);

        const ChangeResult result = CutAsPlanned(file, planned);

        if (std::string(row.says).empty()) {
            EXPECT_EQ(result.kind, ChangeResult::Done) << result.failure;
            EXPECT_TRUE(HoldsBytes(path, audio));
        } else {
            EXPECT_EQ(result.kind, ChangeResult::Failed);
            EXPECT_NE(result.failure.find(row.says), std::string::npos) << result.failure;
            EXPECT_TRUE(HoldsBytes(path, left)) << "not cut";
        }
    }
}

TEST_F(RemovalTest, CutIsFlushedBeforeItIsTold)
{
    TempDir dir;
    WriteBytes(dir / "a.mp3", PatternBytes(3000) + OldTag());
    WriteBytes(dir / "b.mp3", PatternBytes(3000) + OldTag());
    WriteBytes(dir / "bare.mp3", PatternBytes(3000));

    EXPECT_TRUE(RemoveTag(dir / "a.mp3"));
    EXPECT_EQ(dataFlushes, 1);
    EXPECT_EQ(RemoveTag(dir / "bare.mp3").kind, ChangeResult::NothingToDo);
    EXPECT_EQ(dataFlushes, 1) << "a file that was not cut needs no flush";

    flushError = EIO;
    const ChangeResult failed = RemoveTag(dir / "b.mp3");
    EXPECT_EQ(failed.kind, ChangeResult::Failed);
    EXPECT_EQ(failed.failure, std::strerror(EIO));
    EXPECT_EQ(fileSystemFlushes, 0) << "one removal flushes its own file, not the whole file system";
}

// A batch flushes each file system once, after the last cut, and nothing is Done before that.
TEST_F(RemovalTest, BatchFlushesTheFileSystemOnceAndAFailedFlushFailsEveryCutThere)
{
    for (const int error : {0, EIO}) {
        SetUp();
        TempDir dir;
        WriteBytes(dir / "a.mp3", PatternBytes(3000) + OldTag());
        WriteBytes(dir / "b.mp3", PatternBytes(3000) + OldTag());
        WriteBytes(dir / "bare.mp3", PatternBytes(3000));
        flushError = error;

        TagRemovals removals;
        for (const char* name : {"a.mp3", "bare.mp3", "b.mp3"})
            removals.Remove(dir / name);
        EXPECT_EQ(fileSystemFlushes, 0) << "flushed before the last cut";
        const std::vector<ChangeResult> results = removals.Finish();

        EXPECT_EQ(fileSystemFlushes, 1);
        EXPECT_EQ(dataFlushes, 0) << "no file flushed on its own";
        ASSERT_EQ(results.size(), 3u);
        const ChangeResult::Kind cut = error == 0 ? ChangeResult::Done : ChangeResult::Failed;
        EXPECT_EQ(results[0].kind, cut) << error;
        EXPECT_EQ(results[1].kind, ChangeResult::NothingToDo) << error;
        EXPECT_EQ(results[2].kind, cut) << error;
        if (error != 0) {
            EXPECT_EQ(results[2].failure, std::string("not flushed to the disk: ") + std::strerror(error));
        }
        EXPECT_TRUE(HoldsBytes(dir / "a.mp3", PatternBytes(3000)));
    }
}

// Files on two file systems, named in turns: each file system is flushed once, those of the files
// told apart by the device each file was opened on.
TEST_F(RemovalTest, BatchOnTwoFileSystemsFlushesEachOnce)
{
    const testing::SmallFileSystem small(1 << 20);
    if (!small.available())
        GTEST_SKIP() << small.reason();
    TempDir dir;
    const std::vector<std::string> paths = {dir / "a.mp3", small / "b.mp3", dir / "c.mp3", small / "d.mp3"};
    for (const std::string& path : paths)
        WriteBytes(path, PatternBytes(3000) + OldTag());

    TagRemovals removals;
    for (const std::string& path : paths)
        removals.Remove(path);
    const std::vector<ChangeResult> results = removals.Finish();

    EXPECT_EQ(fileSystemFlushes, 2);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(results.at(i).kind, ChangeResult::Done) << paths[i];
        EXPECT_TRUE(HoldsBytes(paths[i], PatternBytes(3000))) << paths[i];
    }
}

} // namespace
} // namespace quillmark
