// The replacement of a file by a new one, under what can happen to it while the new file is being
// written: another program replaces, removes or writes the file (a signal: ReplaceAtomicallySignalTest).
#include "platform/FileAccess.h"
#include "platform/HostSystem.h"
#include "platform/IoError.h"

#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::FolderEntries;
using testing::HoldsBytes;
using testing::PatternBytes;
using testing::TempDir;
using testing::WriteBytes;

// The copy's name is the file's own path plus a suffix, so it lies in the same folder: attempt 0
// for "a.mp3" gives "a.mp3.0.copy". A copy left behind therefore shows up in the FolderEntries
// checks below.
ReplacementFile CopyBeside(const std::string& path)
{
    ReplacementFile copy;
    // The path is captured by value because the function object outlives this call, and with it
    // the reference.
    copy.nameFor = [path](int attempt) { return path + "." + std::to_string(attempt) + ".copy"; };
    copy.permissions = 0644;
    return copy;
}

// What another program does to the file while its copy is written, and what it leaves there.
struct Interference {
    const char* name;
    // A plain function pointer, so the lambdas in the table can capture nothing and must work from
    // the path alone.
    void (*act)(const std::string& path);
    const char* left;  // the bytes at the path afterwards; nullptr when no file is there
};

void PrintTo(const Interference& c, std::ostream* os)
{
    *os << c.name;
}

class ReplaceRaceTest : public ::testing::TestWithParam<Interference> {};

TEST_P(ReplaceRaceTest, CopyOfAFileThatChangedIsNotPutInPlace)
{
    if (kWindowsHost)
        GTEST_SKIP() << "Windows lets no other program replace or remove a file that is open without delete "
                        "sharing, as the original is while it is copied (the platform suite's share test)";
    TempDir dir;
    const std::string path = dir / "a.mp3";
    WriteBytes(path, PatternBytes(20000));
    File original = File::OpenExisting(path);
    ReplacementFile copy = CopyBeside(path);
    // Points at a local, so original must stay alive and in place until ReplaceAtomically returns.
    copy.standsInFor = &original;

    const Interference& c = GetParam();
    EXPECT_THROW((void)ReplaceAtomically(path, copy,
                                   [&](File& destination) {
                                       // Only half of the 20000 bytes are copied before the other
                                       // program acts, so the change falls after the writing began
                                       // and before the callback returns. On Linux the open
                                       // original still reads the old file, whatever now stands at
                                       // the path.
                                       original.CopyTo(destination, 10000);
                                       c.act(path);
                                   }),
                 IoError);

    if (c.left == nullptr)
        EXPECT_FALSE(std::filesystem::exists(path)) << "a removed file must not come back";
    else
        EXPECT_TRUE(HoldsBytes(path, c.left)) << "what the other program left must stay";
    const std::vector<std::string> expected = c.left == nullptr ? std::vector<std::string>{}
                                                                : std::vector<std::string>{"a.mp3"};
    // The whole folder is compared, so neither the copy nor the ".other" file, which the rename
    // used up, may remain.
    EXPECT_EQ(FolderEntries(dir.path()), expected) << "the copy must be deleted";
}

INSTANTIATE_TEST_SUITE_P(Races, ReplaceRaceTest, ::testing::Values(
    Interference{"replaced_by_a_new_file",
                 [](const std::string& path) {
                     WriteBytes(path + ".other", "the new file");
                     // The rename puts a different file under the old name in one step; the old
                     // one lives on only through the open handle.
                     std::rename((path + ".other").c_str(), path.c_str());
                 },
                 "the new file"},
    Interference{"removed", [](const std::string& path) { std::remove(path.c_str()); }, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Written to while it is copied: the copy would lose what was written.
TEST(ReplaceRaceTest, FileWrittenToWhileCopiedKeepsWhatWasWritten)
{
    TempDir dir;
    const std::string path = dir / "a.mp3";
    WriteBytes(path, PatternBytes(20000));
    File original = File::OpenExisting(path);
    ReplacementFile copy = CopyBeside(path);
    copy.standsInFor = &original;
    EXPECT_THROW((void)ReplaceAtomically(path, copy,
                                   [&](File& destination) {
                                       // All 20000 bytes are copied first, so the copy lacks just
                                       // the 4 bytes appended next. Unlike in the cases above, the
                                       // path still names the same file, which has merely grown to
                                       // 20004 bytes.
                                       original.CopyTo(destination, 20000);
                                       FILE* file = std::fopen(path.c_str(), "ab");
                                       std::fputs("more", file);
                                       // Closing flushes the buffered text, so the write reaches
                                       // the file before the callback returns.
                                       std::fclose(file);
                                   }),
                 IoError);
    EXPECT_TRUE(HoldsBytes(path, PatternBytes(20000) + "more"));
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"a.mp3"});
}

// The counterpart of the tests above: a replacement that threw every time would pass those and
// fail here. Copying 15000 of the 20000 bytes makes the new file differ from the old one, so its
// arrival can be seen.
TEST(ReplaceRaceTest, UnchangedFileIsReplaced)
{
    TempDir dir;
    const std::string path = dir / "a.mp3";
    WriteBytes(path, PatternBytes(20000));
    File original = File::OpenExisting(path);
    ReplacementFile copy = CopyBeside(path);
    copy.standsInFor = &original;
    EXPECT_TRUE(ReplaceAtomically(path, copy, [&](File& destination) { original.CopyTo(destination, 15000); }));
    EXPECT_TRUE(HoldsBytes(path, PatternBytes(15000)));
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"a.mp3"});
}

} // namespace
} // namespace quillmark
