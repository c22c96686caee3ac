// SPDX-License-Identifier: MIT
// strip on files whose ends carry other blocks (tests/tagstore/fixtures/make-strip-fixtures.sh): a Lyrics3 or TAG+
// block before the ID3v1 tag goes with it, as readers find it only through the tag; an APE tag
// before them stays, and an independent reader (python3-mutagen) finds it at the file's end
// afterwards. The dry run tells each cut, and the run makes exactly it.
#include "cli/CliRunner.h"
#include "platform/HostSystem.h"

#include "support/NamedRows.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quillmark {
namespace {

using testing::CliRun;
using testing::CodecFixturePath;
using testing::PrintTo;
using testing::ReadBytes;
using testing::RunCli;
using testing::TagStoreFixturePath;
using testing::TempDir;
using testing::WriteBytes;

constexpr const char* kPython = "/usr/bin/python3";

// The APE tag's items as mutagen reads them, sorted; "none" where it finds no APE tag.
std::string ApeItems(const std::string& path)
{
    const CliRun run = RunCli({"-c",
                               "import sys, mutagen.apev2\n"
                               "try:\n"
                               "    tag = mutagen.apev2.APEv2(sys.argv[1])\n"
                               "except mutagen.apev2.APENoHeaderError:\n"
                               "    print('none'); sys.exit(0)\n"
                               "print(sorted((k, str(v)) for k, v in tag.items()))\n",
                               path},
                              kPython);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

constexpr std::size_t kApeBytes = 135;  // the APEv2 tag mutagen wrote: header, two items, footer
const std::string kApeItems = "[('REPLAYGAIN_TRACK_GAIN', '-6.48 dB'), ('Title', 'Kept in the APE tag')]\n";

struct BlocksCase {
    const char* name;
    const char* file;
    const char* planned;  // the dry run's words for the file
    bool ape;             // the audio is followed by an APE tag, which stays
};

class CliStripBlocksTest : public ::testing::TestWithParam<BlocksCase> {};

TEST_P(CliStripBlocksTest, TheBlocksOnlyTheTagMakesFindableGoWithItAndTheApeTagStays)
{
    // mutagen reads the APE tag back on Linux; the Windows program's files are checked by their
    // bytes, which the APE tag's own are among.
    const bool mutagen = !kWindowsHost && ::access(kPython, X_OK) == 0 &&
                         RunCli({"-c", "import mutagen.apev2"}, kPython).status == 0;
    if (!kWindowsHost && !mutagen)
        GTEST_SKIP() << "python3-mutagen is not installed (scripts/setup.sh installs it)";
    const BlocksCase& c = GetParam();
    TempDir dir;
    const std::string path = dir / c.file;
    const std::string before = ReadBytes(TagStoreFixturePath(c.file));
    WriteBytes(path, before);
    const std::string audio = ReadBytes(CodecFixturePath("lame-cbr.mp3"));
    ASSERT_EQ(before.substr(0, audio.size()), audio) << "the fixture begins with the audio it was made of";
    const std::size_t end = audio.size() + (c.ape ? kApeBytes : 0);

    const CliRun dry = RunCli({"strip", "--dry-run", path});
    const CliRun json = RunCli({"strip", "--dry-run", "--json", path});
    ASSERT_EQ(ReadBytes(path), before) << "the dry run changed the file";
    const CliRun run = RunCli({"strip", path});

    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, path + ": " + c.planned + "\n1 file(s) would be processed; nothing was changed.\n");
    EXPECT_NE(json.out.find("\"action\": \"remove\""), std::string::npos) << json.out;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "1 file(s) were processed successfully! ID3 tags are removed.\n");
    EXPECT_EQ(ReadBytes(path), before.substr(0, end)) << "the file ends where its audio, or its APE tag, ended";
    if (c.ape && mutagen) {
        EXPECT_EQ(ApeItems(path), kApeItems);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CliStripBlocksTest, ::testing::Values(
    BlocksCase{"ape_then_tag", "ape-id3v1.mp3", "would remove its tag", true},
    BlocksCase{"ape_lyrics3v2_tag", "ape-lyrics3v2-id3v1.mp3",
               "would remove its tag and the Lyrics3v2 block of 3838 bytes before it", true},
    BlocksCase{"ape_tagplus_tag", "ape-tagplus-id3v1.mp3",
               "would remove its tag and the TAG+ block of 227 bytes before it", true},
    BlocksCase{"ape_lyrics3v2_tagplus_tag", "ape-lyrics3v2-tagplus-id3v1.mp3",
               "would remove its tag and the TAG+ block of 227 bytes and the Lyrics3v2 block of 3838 bytes before it",
               true},
    BlocksCase{"lyrics3v1_tag", "lyrics3v1-id3v1.mp3",
               "would remove its tag and the Lyrics3v1 block of 50 bytes before it", false}),
    [](const ::testing::TestParamInfo<BlocksCase>& info) { return std::string(info.param.name); });

// The JSON plan lists the blocks the cut takes, and a plain removal's object keeps its fields.
TEST(CliStripBlocksJsonTest, ThePlanListsTheBlocksRemovedWithTheTag)
{
    TempDir dir;
    const std::string lyrics = dir / "lyrics.mp3";
    const std::string plain = dir / "plain.mp3";
    WriteBytes(lyrics, ReadBytes(TagStoreFixturePath("ape-lyrics3v2-tagplus-id3v1.mp3")));
    WriteBytes(plain, ReadBytes(TagStoreFixturePath("ape-id3v1.mp3")));

    const CliRun json = RunCli({"strip", "--dry-run", "--json", lyrics, plain});

    EXPECT_EQ(json.status, 0) << json.err;
    // Each object as the paths' own JSON spells them (a Windows path's backslashes escaped).
    const std::string lyricsObject = "\"action\": \"remove\", \"fails\": false, \"reason\": null, "
                                     "\"clearsReadOnly\": false, \"blocksRemoved\": [{\"type\": \"TAG+\", "
                                     "\"bytes\": 227}, {\"type\": \"Lyrics3v2\", \"bytes\": 3838}]},\n";
    const std::string plainObject =
        "\"action\": \"remove\", \"fails\": false, \"reason\": null, \"clearsReadOnly\": false}\n]\n";
    const std::size_t second = json.out.find("},\n  {");
    ASSERT_NE(second, std::string::npos) << json.out;
    EXPECT_TRUE(json.out.substr(0, second + 3).ends_with(lyricsObject)) << json.out;
    EXPECT_TRUE(json.out.ends_with(plainObject)) << json.out;
    EXPECT_EQ(json.out.find("blocksRemoved"), json.out.rfind("blocksRemoved")) << "only the cut that takes blocks";
}

} // namespace
} // namespace quillmark
