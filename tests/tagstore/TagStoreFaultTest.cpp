// The tag store under real faults of the operating system: a disk that fills up during the
// removal's copy or the append, a folder that refuses the copy, and another process reading the
// file while it is tagged and untagged. None of them may lose or corrupt a byte of the audio.
#include "tagstore/ID3v1Tag.h"

#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillmark {
namespace {

using testing::HoldsBytes;
using testing::HostMode;
using testing::ModeOf;
using testing::OldTag;
using testing::PatternBytes;
using testing::SmallFileSystem;
using testing::TempDir;
using testing::UnprivilegedChild;
using testing::WriteBytes;

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TagRecord NewRecord()
{
    TagRecord record = TagRecord::Empty();
    record.SetText(TagRecord::kTitle, TagRecord::kTextWidth, "Written while the disk was full");
    return record;
}

struct DiskFullCase {
    const char* name;
    std::size_t diskBytes;
    std::size_t audioBytes;
    bool fillFirst;  // fill the disk before the operation, so that it fails at its first block
};

void PrintTo(const DiskFullCase& c, std::ostream* os)
{
    *os << c.name;
}

class RemoveTagDiskFullTest : public ::testing::TestWithParam<DiskFullCase> {};

TEST_P(RemoveTagDiskFullTest, OriginalStaysByteForByteAndNoCopyIsLeft)
{
    const DiskFullCase& c = GetParam();
    SmallFileSystem disk(c.diskBytes);
    if (!disk.available())
        GTEST_SKIP() << "a full disk needs a tmpfs of the test's own: " << disk.reason();
    const std::string original = PatternBytes(c.audioBytes) + OldTag();
    WriteBytes(disk / "a.mp3", original);
    testing::SetMode((disk / "a.mp3"), 0640);
    if (c.fillFirst)
        disk.FillUp();

    EXPECT_FALSE(RemoveTag(disk / "a.mp3"));
    EXPECT_TRUE(HoldsBytes(disk / "a.mp3", original));
    EXPECT_EQ(ModeOf(disk / "a.mp3"), 0640u);
    const std::vector<std::string> expected =
        c.fillFirst ? std::vector<std::string>{"a.mp3", "filler"} : std::vector<std::string>{"a.mp3"};
    EXPECT_EQ(Entries(disk.path()), expected) << "the copy must be deleted";
}

INSTANTIATE_TEST_SUITE_P(Disks, RemoveTagDiskFullTest, ::testing::Values(
    DiskFullCase{"disk_already_full", 256 * 1024, 100 * 1024, true},
    DiskFullCase{"copy_runs_out_halfway", 256 * 1024, 160 * 1024, false},
    DiskFullCase{"copy_runs_out_past_its_first_MiB", 3 * 1024 * 1024, 1600 * 1024, false}));

class AppendTagDiskFullTest : public ::testing::TestWithParam<DiskFullCase> {};

// On a disk with room for part of the record the write is short; what it put must not stay
// behind the audio, where the next tagging would leave it for good.
TEST_P(AppendTagDiskFullTest, FileKeepsItsSizeAndBytes)
{
    const DiskFullCase& c = GetParam();
    SmallFileSystem disk(c.diskBytes);
    if (!disk.available())
        GTEST_SKIP() << "a full disk needs a tmpfs of the test's own: " << disk.reason();
    const std::string audio = PatternBytes(c.audioBytes);
    WriteBytes(disk / "a.mp3", audio);
    disk.FillUp();

    EXPECT_FALSE(AppendTag(disk / "a.mp3", NewRecord()));
    EXPECT_TRUE(HoldsBytes(disk / "a.mp3", audio));
}

INSTANTIATE_TEST_SUITE_P(Disks, AppendTagDiskFullTest, ::testing::Values(
    DiskFullCase{"room_for_half_the_record_in_the_last_block", 64 * 1024, 64 * 1024 - 64, true},
    DiskFullCase{"no_room_at_all", 64 * 1024, 64 * 1024, true}));

TEST(OverwriteTagDiskFullTest, ReplacingATagNeedsNoNewSpace)
{
    SmallFileSystem disk(64 * 1024);
    if (!disk.available())
        GTEST_SKIP() << "a full disk needs a tmpfs of the test's own: " << disk.reason();
    const std::string audio = PatternBytes(64 * 1024 - 128);
    WriteBytes(disk / "a.mp3", audio + OldTag());
    disk.FillUp();

    const TagRecord record = NewRecord();
    EXPECT_TRUE(OverwriteTag(disk / "a.mp3", record));
    EXPECT_TRUE(HoldsBytes(disk / "a.mp3", audio + std::string(record.bytes.begin(), record.bytes.end())));
}

// Root may create files in any folder, so the folder's refusal is shown to an ordinary user: the
// file is the user's own and writable, its folder is not.
TEST(RemoveTagFolderTest, FolderThatRefusesTheCopyLeavesTheFileAsItWas)
{
    if (const std::string why = UnprivilegedChild::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    TempDir dir;
    testing::SetMode(dir.path(), 0755);
    const std::string original = PatternBytes(5000) + OldTag();
    WriteBytes(dir / "a.mp3", original);
    ASSERT_EQ(::chown((dir / "a.mp3").c_str(), UnprivilegedChild::kUser, UnprivilegedChild::kGroup), 0);

    const std::string answer = UnprivilegedChild::Run([&] {
        const bool removed = RemoveTag(dir / "a.mp3");
        const bool tagged = AppendTag(dir / "a.mp3", NewRecord()) && OverwriteTag(dir / "a.mp3", NewRecord());
        return std::string(removed ? "removed" : "kept") + (tagged ? " writable" : " unwritable");
    });
    // The file itself takes writes (so the folder is what refused), and the removal changed nothing.
    EXPECT_EQ(answer, "kept writable");
    const TagRecord record = NewRecord();
    EXPECT_TRUE(HoldsBytes(dir / "a.mp3", original + std::string(record.bytes.begin(), record.bytes.end())));
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"a.mp3"});
}

// A reader in another process: one that keeps the file open, and one that opens it afresh by
// its path, read it all the time while this process tags, retags and untags it.
class ConcurrentReaderTest : public ::testing::Test {
protected:
    static constexpr std::size_t kAudioBytes = 300 * 1000;

    struct Report {
        long reads = 0;
        long missing = 0;    // the path named no file for a moment
        long bad = 0;        // a size other than audio or audio and one tag, or audio bytes changed
        long heldBad = 0;    // the file kept open showed changed audio bytes
    };

    // Reads until the stop pipe closes; then writes its report to the result pipe.
    [[noreturn]] static void ReaderLoop(const std::string& path, const std::string& audio, int stop, int result,
                                        int ready)
    {
        Report report;
        const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::string buffer(kAudioBytes + 256, '\0');
        bool toldReady = false;
        for (;;) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                ++report.missing;
            } else {
                const ssize_t got = ::read(fd, buffer.data(), buffer.size());
                ::close(fd);
                const bool sizeOk = got == static_cast<ssize_t>(kAudioBytes) ||
                                    (got == static_cast<ssize_t>(kAudioBytes + 128) &&
                                     buffer.compare(kAudioBytes, 3, "TAG") == 0);
                if (!sizeOk || buffer.compare(0, kAudioBytes, audio) != 0)
                    ++report.bad;
            }
            if (held >= 0) {
                const ssize_t got = ::pread(held, buffer.data(), kAudioBytes, 0);
                if (got != static_cast<ssize_t>(kAudioBytes) || buffer.compare(0, kAudioBytes, audio) != 0)
                    ++report.heldBad;
            }
            ++report.reads;
            if (!toldReady) {
                const ssize_t ignored = ::write(ready, "r", 1);
                (void)ignored;
                toldReady = true;
            }
            pollfd pending{stop, POLLIN, 0};
            if (::poll(&pending, 1, 0) > 0)
                break;
        }
        const ssize_t ignored = ::write(result, &report, sizeof report);
        (void)ignored;
        ::_exit(0);
    }
};

TEST_F(ConcurrentReaderTest, ReadersNeverSeeAHalfWrittenFileAndTaggingIsNotBlocked)
{
    TempDir dir;
    const std::string path = dir / "a.mp3";
    const std::string audio = PatternBytes(kAudioBytes);
    WriteBytes(path, audio);

    int stop[2], result[2], ready[2];
    ASSERT_EQ(::pipe(stop), 0);
    ASSERT_EQ(::pipe(result), 0);
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        ::close(stop[1]);
        ::close(result[0]);
        ::close(ready[0]);
        ReaderLoop(path, audio, stop[0], result[1], ready[1]);
    }
    ::close(stop[0]);
    ::close(result[1]);
    ::close(ready[1]);
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1) << "the reader must have started";

    int failures = 0;
    for (int cycle = 0; cycle < 60; ++cycle) {
        TagRecord record = TagRecord::Empty();
        record.bytes[TagRecord::kGenre] = static_cast<std::uint8_t>(cycle);
        failures += AppendTag(path, record) ? 0 : 1;
        record.bytes[TagRecord::kTrack] = 1;
        failures += OverwriteTag(path, record) ? 0 : 1;
        failures += RemoveTag(path) ? 0 : 1;
    }
    ::close(stop[1]);
    Report report;
    ASSERT_EQ(::read(result[0], &report, sizeof report), static_cast<ssize_t>(sizeof report));
    int status = 0;
    ::waitpid(reader, &status, 0);
    ::close(result[0]);
    ::close(ready[0]);

    EXPECT_EQ(failures, 0) << "a reader must not keep the file from being tagged";
    EXPECT_GT(report.reads, 0);
    EXPECT_EQ(report.missing, 0) << "the file must never vanish from its path";
    EXPECT_EQ(report.bad, 0) << "a reader must see the whole audio, with or without one whole tag";
    EXPECT_EQ(report.heldBad, 0) << "a reader that keeps the file open must go on seeing the audio";
    EXPECT_TRUE(HoldsBytes(path, audio));
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"a.mp3"});
}

} // namespace
} // namespace quillmark
