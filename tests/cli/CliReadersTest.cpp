// SPDX-License-Identifier: MIT
// show and detect read a batch with several threads and tell it as one thread does: on a few
// hundred files of every kind (tags or none, ID3v2, blocks at the end, a damaged block, empty,
// dangling links, files the user may not read, a missing path that ends the command), standard
// output, standard error and the exit status are the same byte for byte with one reader
// (QUILLMARK_READERS=1) as with four, in text and in JSON, named and walked.
#include "cli/CliRunner.h"

#include "platform/HostSystem.h"
#include "support/ApeTagBytes.h"
#include "support/Environment.h"
#include "support/Fixtures.h"
#include "support/NamedRows.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace quillmark {
namespace {

using testing::CliRun;
using testing::LittleEndian;
using testing::PatternBytes;
using testing::PrintTo;
using testing::ReadBytes;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

constexpr int kFiles = 300;

// A file of each kind in turn; "private" is root's alone (0600), "link" a dangling link.
const std::vector<std::string> kKinds = {"bare", "tagged", "id3v2", "blocks", "damaged", "koi8", "empty", "private",
                                         "link"};

std::string DamagedEnd(int index)
{
    std::string tag(128, '\0');
    tag.replace(0, 3, "TAG");
    const std::string lyrics = "LYRICSBEGIN" + std::string("IND00002") + "11" + "000021" + "LYRICS200";
    const std::string apeFooter = "APETAGEX" + LittleEndian(2000) + LittleEndian(5000) + LittleEndian(1) +
                                  LittleEndian(0) + std::string(8, '\0');
    return PatternBytes(100 + static_cast<std::size_t>(index)) + apeFooter + lyrics + tag;
}

// The batch, in a folder every user may enter; its paths in order.
std::vector<std::string> MakeBatch(const TempDir& dir, bool links)
{
    const std::string bare = ReadBytes(testing::CodecFixturePath("lame-cbr.mp3"));
    const std::string tagged = ReadBytes(testing::CodecFixturePath("lame-cbr-tagged.mp3"));
    const std::string id3v2 = ReadBytes(testing::TagStoreFixturePath("id3v2-kid3-v23-utf16.mp3"));
    const std::string blocks = ReadBytes(testing::TagStoreFixturePath("ape-lyrics3v2-tagplus-id3v1.mp3"));
    const std::string koi8 = bare + ReadBytes(testing::TagStoreFixturePath("damaged/koi8r-veter.tag"));
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) {
        const std::string& kind = kKinds[static_cast<std::size_t>(i) % kKinds.size()];
        if (kind == "link" && !links)
            continue;
        char number[8];
        std::snprintf(number, sizeof number, "%03d", i);
        const std::string path = dir / (std::string(number) + "-" + kind + ".mp3");
        if (kind == "link") {
            std::filesystem::create_symlink(dir / "gone.mp3", path);
        } else {
            WriteBytes(path, kind == "bare"      ? bare
                             : kind == "tagged"  ? tagged
                             : kind == "id3v2"   ? id3v2
                             : kind == "blocks"  ? blocks
                             : kind == "damaged" ? DamagedEnd(i)
                             : kind == "koi8"    ? koi8
                             : kind == "private" ? tagged + PatternBytes(static_cast<std::size_t>(i))
                                                 : std::string());
            EXPECT_EQ(testing::SetMode(path, kind == "private" ? 0600 : 0644), 0);
        }
        paths.push_back(path);
    }
    return paths;
}

std::string NameOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// The run with QUILLMARK_READERS set to readers; program before the command's words where it is
// a wrapper (setpriv).
CliRun RunWithReaders(int readers, const std::vector<std::string>& words, const std::string& program)
{
    testing::SetVariable("QUILLMARK_READERS", std::to_string(readers));
    CliRun run = RunCli(words, program);
    testing::SetVariable("QUILLMARK_READERS", std::nullopt);
    return run;
}

struct ReadersRow {
    const char* name;
    std::vector<std::string> command;
};

class CliReadersTest : public ::testing::TestWithParam<ReadersRow> {
protected:
    void SetUp() override { ASSERT_EQ(testing::SetMode(dir.path(), 0755), 0); }

    // The same words with one reader and with four: everything the program gave is the same.
    // Gives the one reader's run, for the checks that it did the work.
    CliRun ExpectOneReaderAsFour(const std::vector<std::string>& words, const std::string& program = testing::DefaultCli())
    {
        const CliRun one = RunWithReaders(1, words, program);
        const CliRun four = RunWithReaders(4, words, program);
        EXPECT_EQ(four.status, one.status);
        EXPECT_EQ(four.err, one.err);
        EXPECT_TRUE(four.out == one.out) << "standard output differs; with one reader:\n"
                                         << one.out.substr(0, 2000) << "\nwith four:\n" << four.out.substr(0, 2000);
        return one;
    }

    std::vector<std::string> Words(const std::vector<std::string>& operands) const
    {
        std::vector<std::string> words = GetParam().command;
        words.insert(words.end(), operands.begin(), operands.end());
        return words;
    }

    TempDir dir;
};

// Every file is told, in order, the failures on standard error in order.
TEST_P(CliReadersTest, NamedFilesAreToldAsOneReaderTellsThem)
{
    const std::vector<std::string> paths = MakeBatch(dir, !kWindowsHost);
    const CliRun run = ExpectOneReaderAsFour(Words(paths));
    if (!kWindowsHost) {
        EXPECT_EQ(run.status, 1) << run.err;  // the dangling links
    }
    // By the files' names: a path is told in JSON with its separators escaped.
    std::size_t place = 0;
    for (const std::string& path : paths) {
        const std::string name = NameOf(path);
        if (path.ends_with("-link.mp3")) {
            EXPECT_NE(run.err.find(name + ": No such file or directory"), std::string::npos) << path;
            continue;
        }
        // detect tells a file without MPEG audio on standard error alone.
        const std::size_t at = run.out.find(name, place);
        if (at == std::string::npos) {
            EXPECT_NE(run.err.find(name + ": "), std::string::npos) << path << " not told, or out of order";
            continue;
        }
        place = at + name.size();
    }
}

// A missing path ends the command with its usage error where it stands: what was told of the
// files before it stays told, and nothing of those after it, however far the readers read ahead.
TEST_P(CliReadersTest, AMissingPathEndsTheCommandWhereItStands)
{
    std::vector<std::string> paths = MakeBatch(dir, false);
    const std::size_t missingAt = paths.size() - 30;
    const std::string missing = dir / "missing.mp3";
    // Tagged files, which both commands list on standard output.
    std::string before;
    std::string after;
    for (std::size_t i = 0; i < missingAt; ++i) {
        if (paths[i].ends_with("-tagged.mp3"))
            before = paths[i];
    }
    for (std::size_t i = missingAt; i < paths.size() && after.empty(); ++i) {
        if (paths[i].ends_with("-tagged.mp3"))
            after = paths[i];
    }
    ASSERT_FALSE(before.empty() || after.empty());
    paths.insert(paths.begin() + static_cast<std::ptrdiff_t>(missingAt), missing);
    const CliRun run = ExpectOneReaderAsFour(Words(paths));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("missing.mp3: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\nTry 'quillmark-cli --help'"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find(NameOf(before)), std::string::npos);
    EXPECT_EQ(run.out.find(NameOf(after)), std::string::npos);
}

TEST_P(CliReadersTest, AWalkedFolderIsToldAsOneReaderTellsIt)
{
    MakeBatch(dir, !kWindowsHost);
    const CliRun run = ExpectOneReaderAsFour(Words({"--recursive", dir.path()}));
    EXPECT_NE(run.out.find("298-tagged.mp3"), std::string::npos);
}

// As a user who may not read root's own files: each is a failure told in its place.
TEST_P(CliReadersTest, FilesTheUserMayNotReadAreToldAsOneReaderTellsThem)
{
    if (kWindowsHost)
        GTEST_SKIP() << "under Wine the stage runs as one user, who owns every file";
    if (!testing::IsRoot() || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "the run as another user needs root and setpriv";
    const std::vector<std::string> paths = MakeBatch(dir, true);
    std::vector<std::string> words{"--reuid=65534", "--regid=65534", "--clear-groups", testing::CliForAnyUser()};
    const std::vector<std::string> command = Words(paths);
    words.insert(words.end(), command.begin(), command.end());
    const CliRun run = ExpectOneReaderAsFour(words, "/usr/bin/setpriv");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(dir / "007-private.mp3: Permission denied"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("298-tagged.mp3"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Commands, CliReadersTest, ::testing::Values(
    ReadersRow{"show", {"show"}},
    ReadersRow{"show_json", {"show", "--json"}},
    ReadersRow{"show_looks_like", {"show", "--looks-like"}},
    ReadersRow{"detect", {"detect"}},
    ReadersRow{"detect_json", {"detect", "--json"}}),
    [](const ::testing::TestParamInfo<ReadersRow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark
