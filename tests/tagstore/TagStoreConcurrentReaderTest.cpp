// SPDX-License-Identifier: MIT
// The tag store while another process reads the file: one reader keeps it open, one opens it
// afresh again and again, while the file is tagged and untagged. Neither may ever see the audio
// changed, nor a size other than the audio's with or without one tag. Linux only: the reader is a forked child that polls pipes.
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

using testing::FolderEntries;
using testing::HoldsBytes;
using testing::OldTag;
using testing::PatternBytes;
using testing::TempDir;
using testing::WriteBytes;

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
                // A read that overlaps the cut may get the last 128 bytes as the system drops
                // them (zeroed); the audio before them is never touched.
                const bool sizeOk = got == static_cast<ssize_t>(kAudioBytes) ||
                                    got == static_cast<ssize_t>(kAudioBytes + 128);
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
    EXPECT_EQ(report.bad, 0) << "a reader must see the whole audio, with or without one tag";
    EXPECT_EQ(report.heldBad, 0) << "a reader that keeps the file open must go on seeing the audio";
    EXPECT_TRUE(HoldsBytes(path, audio));
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"a.mp3"});
}

} // namespace
} // namespace quillmark
