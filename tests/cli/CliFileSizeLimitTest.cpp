// SPDX-License-Identifier: MIT
// quillmark-cli under a file size limit (ulimit -f): SIGXFSZ must not end the program.
#include "cli/CliRunner.h"
#include "support/FileChecks.h"
#include "support/TempDir.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::PatternBytes;
using testing::TempDir;

// ulimit -f below the file's size: the tag's append fails with EFBIG, and the program tells that
// file as failed instead of being killed by SIGXFSZ before it could say anything.
TEST(CliFileSizeLimitTest, AWritePastTheLimitIsAFailedFileWithItsReason)
{
    TempDir dir;
    const std::string path = dir / "song.mp3";
    const std::string audio = PatternBytes(4096);
    testing::WriteBytes(path, audio);

    const testing::CliRun run = testing::RunCli(
        {"-c", "ulimit -f 2 && exec \"$0\" tag --no-journal --artist A \"$1\"", QUILLMARK_CLI_PATH, path}, "/bin/sh");

    EXPECT_EQ(run.status, 1) << "a program killed by SIGXFSZ shows -1 here; err: " << run.err;
    EXPECT_EQ(run.err, "quillmark-cli: tag: " + path + ": " + std::strerror(EFBIG) +
                           "\nquillmark-cli: tag: 1 of 1 file(s) failed\n");
    EXPECT_TRUE(testing::HoldsBytes(path, audio));
}

} // namespace
} // namespace quillmark
