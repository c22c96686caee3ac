// SPDX-License-Identifier: MIT
// A file of the new name that appears just before the rename, made by another program in the
// moment between any check and the rename itself. The rename must fail and both files keep their
// names, bytes and attributes. This program's own renameat2 and link stand in front of the C
// library's, so that the other file appears at exactly that moment, and so that a file system
// without RENAME_NOREPLACE (where the rename falls back to link and unlink) can be played.
// Linux only, left out of the Windows build: Windows' MoveFileExW cannot be stood in front of so.
#include "translit/Translit.h"

#include "support/NamedRows.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

enum class Injection { None, TargetBeforeRename, NoReplaceUnsupported, NoReplaceUnsupportedTargetBeforeLink };

Injection injection = Injection::None;
std::string appearingPath;
int renameCalls = 0;
int linkCalls = 0;

// Another program's file, made with calls that do not come back here.
void MakeTheOtherFile()
{
    const int fd = ::open(appearingPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        const ssize_t ignored = ::write(fd, "the other file", 14);
        (void)ignored;
        ::close(fd);
    }
}

} // namespace

extern "C" int renameat2(int oldDirectory, const char* oldPath, int newDirectory, const char* newPath,
                         unsigned int flags) noexcept
{
    ++renameCalls;
    if (injection == Injection::TargetBeforeRename)
        MakeTheOtherFile();
    if (injection == Injection::NoReplaceUnsupported || injection == Injection::NoReplaceUnsupportedTargetBeforeLink) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_renameat2, oldDirectory, oldPath, newDirectory, newPath, flags));
}

extern "C" int link(const char* from, const char* to) noexcept
{
    ++linkCalls;
    if (injection == Injection::NoReplaceUnsupportedTargetBeforeLink)
        MakeTheOtherFile();
    return static_cast<int>(::syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
}

namespace quillmark {
namespace {

using testing::HostMode;
using testing::ModeOf;
using testing::PrintTo;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

struct RaceCase {
    const char* name;
    Injection injection;
    bool otherFileAppears;
};

class RenameRaceTest : public ::testing::TestWithParam<RaceCase> {
protected:
    void TearDown() override { injection = Injection::None; }
};

TEST_P(RenameRaceTest, NeverReplacesAFileThatAppearedBeforeTheRename)
{
    const RaceCase& c = GetParam();
    TempDir dir;
    const std::string source = dir / "Ночь.mp3";
    const std::string target = dir / "Noch'.mp3";
    WriteBytes(source, "audio bytes");
    testing::SetMode(source, 0444);
    appearingPath = target;
    renameCalls = linkCalls = 0;
    injection = c.injection;
    const ChangeResult renamed = RenameTransliterated(source);
    injection = Injection::None;
    EXPECT_EQ(renamed.kind, c.otherFileAppears ? ChangeResult::Failed : ChangeResult::Done);
    EXPECT_EQ(renamed.failure, c.otherFileAppears ? "a file of that name exists" : "") << "a taken name told as such";

    ASSERT_GT(renameCalls, 0) << "the rename must have come through this test's renameat2";
    if (c.injection != Injection::TargetBeforeRename) {
        ASSERT_GT(linkCalls, 0) << "without RENAME_NOREPLACE the rename must fall back to link";
    }
    if (c.otherFileAppears) {
        EXPECT_EQ(ReadBytes(target), "the other file");
        EXPECT_EQ(ReadBytes(source), "audio bytes");
        EXPECT_EQ(ModeOf(source), 0444u) << "the file keeps its attributes under its old name";
    } else {
        EXPECT_FALSE(std::filesystem::exists(source));
        EXPECT_EQ(ReadBytes(target), "audio bytes");
        EXPECT_EQ(ModeOf(target), 0444u);
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, c.otherFileAppears ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Races, RenameRaceTest, ::testing::Values(
    RaceCase{"target_appears_just_before_the_rename", Injection::TargetBeforeRename, true},
    RaceCase{"no_rename_noreplace_target_appears_before_the_link", Injection::NoReplaceUnsupportedTargetBeforeLink, true},
    RaceCase{"no_rename_noreplace_nothing_in_the_way", Injection::NoReplaceUnsupported, false}));

} // namespace
} // namespace quillmark
