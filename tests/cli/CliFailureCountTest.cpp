// SPDX-License-Identifier: MIT
// The last line of a batch with failures: how many of the files worked on failed, through the
// built program and real failures (a FIFO, an immutable file, a name taken).
#include "cli/CliRunner.h"

#include "platform/HostSystem.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>

namespace quillmark {
namespace {

using testing::CliRun;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

const std::string kAudio = PatternBytes(1500);

// The last of lines that each end in '\n'.
std::string LastLine(const std::string& text)
{
    if (text.size() < 2)
        return text;
    const std::size_t start = text.rfind('\n', text.size() - 2);
    return text.substr(start == std::string::npos ? 0 : start + 1);
}

// A file that fails, one tagged but not renamed, one done and one skipped: the two failures are
// counted among the three worked on; the skipped file is in neither number.
TEST(CliFailureCountTest, CountsEveryFileToldAmongTheFilesWorkedOn)
{
    if (kWindowsHost)
        GTEST_SKIP() << "Windows keeps no FIFO in a folder";
    TempDir dir;
    const std::string done = dir / "ok.mp3", pipe = dir / "pipe.mp3", notes = dir / "notes.txt",
                      cyrillic = dir / "Ночь.mp3";
    WriteBytes(done, kAudio);
    WriteBytes(notes, kAudio);
    WriteBytes(cyrillic, kAudio);
    WriteBytes(dir / "Noch'.mp3", "taken");
    ASSERT_TRUE(testing::MakeFifo(pipe));

    const CliRun dry = RunCli({"tag", "--dry-run", "--translit", done, pipe, notes, cyrillic});
    const CliRun run = RunCli({"tag", "--translit", done, pipe, notes, cyrillic});

    EXPECT_EQ(dry.status, 1);
    EXPECT_EQ(dry.err, "") << "a dry run tells its failures in the plan";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "2 file(s) were processed successfully!\n");
    EXPECT_EQ(run.err, "quillmark-cli: tag: " + notes + ": skipped, its name does not end in \".mp3\"\n"
                       "quillmark-cli: tag: " + pipe + ": not a regular file\n"
                       "quillmark-cli: tag: " + cyrillic + ": tagged, not renamed: a file of that name exists\n"
                       "quillmark-cli: tag: 2 of 3 file(s) failed\n");
}

// In a walk the count comes after the walk's own line, and counts only what the walk took.
TEST(CliFailureCountTest, ComesAfterTheWalksLine)
{
    TempDir dir;
    const std::string a = dir / "a.mp3", b = dir / "b.mp3", c = dir / "c.mp3";
    for (const std::string& path : {a, b, c})
        WriteBytes(path, kAudio);
    WriteBytes(dir / "cover.jpg", "jpeg");
    const testing::InodeFlagSet immutable(b, testing::InodeFlagSet::Immutable);
    if (!immutable.set())
        GTEST_SKIP() << immutable.reason();

    const CliRun tag = RunCli({"tag", "-r", "-a", "A", dir.path()});
    const CliRun strip = RunCli({"strip", "-r", dir.path()});

    EXPECT_EQ(tag.status, 1);
    EXPECT_EQ(tag.out, "2 file(s) were processed successfully!\n");
    EXPECT_EQ(tag.err, "quillmark-cli: tag: " + b + ": Operation not permitted\n"
                       "quillmark-cli: tag: the walk skipped 1 file(s): 1 not ending in \".mp3\"\n"
                       "quillmark-cli: tag: 1 of 3 file(s) failed\n");
    EXPECT_EQ(strip.status, 1);
    EXPECT_EQ(LastLine(strip.err), "quillmark-cli: strip: 1 of 3 file(s) failed\n") << strip.err;
    EXPECT_EQ(ReadBytes(b), kAudio);
}

} // namespace
} // namespace quillmark
