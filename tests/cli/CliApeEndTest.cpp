// SPDX-License-Identifier: MIT
// A file that ends in an APEv2 tag of exactly 131 bytes with its header, and no ID3v1 tag: the
// header's "APETAGEX" stands at -131, so the last 128 bytes begin with "TAGEX". No job may take
// them for an ID3v1 tag: tag and edit append one after the APE tag, strip leaves the file alone,
// show names the APE tag, and detect looks for LAME's mark where an untagged file has it.
#include "cli/CliRunner.h"

#include "support/Fixtures.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::CliRun;
using testing::ReadBytes;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

// Made by tests/tagstore/fixtures/make-end-fixtures.sh: LAME's 4178 bytes, then the APE tag.
std::string ApeFixture()
{
    return ReadBytes(testing::TagStoreFixturePath("ape-131.mp3"));
}

constexpr std::size_t kAudioSize = 4178;

struct JobRow {
    const char* fault;
    std::vector<std::string> arguments;  // the file's path follows
    bool appended;                       // a tag of title "T" after the APE tag; else unchanged
    std::string out;                     // what standard output holds
};

TEST(CliApeEndTest, NoJobTakesTheApeTagsLastBytesForATag)
{
    TempDir dir;
    const std::string original = ApeFixture();
    ASSERT_EQ(original.size(), kAudioSize + 131);
    ASSERT_EQ(original.substr(original.size() - 131, 8), "APETAGEX");
    const std::string success = "1 file(s) were processed successfully!\n";
    const JobRow rows[] = {
        {"tag writes over the APE tag's last 128 bytes", {"tag", "--title", "T"}, true, success},
        {"edit edits the APE tag's bytes as a tag", {"edit", "--title", "T"}, true, success},
        {"strip cuts the APE tag's last 128 bytes", {"strip"}, false,
         "1 file(s) were processed successfully! ID3 tags are removed.\n"},
        {"strip's dry run would cut them", {"strip", "--dry-run"}, false, "has no tag, unchanged\n"},
        {"tag's dry run would overwrite them", {"tag", "--dry-run", "--title", "T"}, false, "would append a tag"},
    };
    for (const JobRow& row : rows) {
        SCOPED_TRACE(row.fault);
        const std::string song = dir / "song.mp3";
        WriteBytes(song, original);
        std::vector<std::string> arguments = row.arguments;
        arguments.push_back(song);
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(row.out), std::string::npos) << run.out;
        const std::string after = ReadBytes(song);
        if (!row.appended) {
            EXPECT_EQ(after, original);
            continue;
        }
        ASSERT_EQ(after.size(), original.size() + 128);
        EXPECT_EQ(after.substr(0, original.size()), original) << "the APE tag is kept whole";
        EXPECT_EQ(after.substr(original.size(), 4), "TAGT");
    }
}

// An ID3v1 tag after the APE tag is cut, and the file then ends in the APE tag, not in a tag: the
// removal and its plan ask the one test at the new end too.
TEST(CliApeEndTest, StripCutsATagAfterTheApeTagAndKeepsTheApeTag)
{
    TempDir dir;
    const std::string original = ApeFixture();
    std::string tag(128, '\0');
    tag.replace(0, 4, "TAGx");
    const std::string song = dir / "song.mp3";
    WriteBytes(song, original + tag);
    const CliRun dry = RunCli({"strip", "--dry-run", song});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out.find("still ends in a tag"), std::string::npos) << dry.out;
    EXPECT_EQ(ReadBytes(song), original + tag);
    const CliRun run = RunCli({"strip", song});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1 file(s) were processed successfully! ID3 tags are removed.\n");
    EXPECT_EQ(ReadBytes(song), original);
}

TEST(CliApeEndTest, ShowNamesTheApeTagAndNoID3v1Tag)
{
    TempDir dir;
    const std::string song = dir / "song.mp3";
    WriteBytes(song, ApeFixture());
    const CliRun text = RunCli({"show", song});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, song + ": no ID3v1 tag\n"
                               "  Also:    APEv2 tag, 131 bytes at byte 4178, at the end of the file\n"
                               "    Title: A title that fills this APE tag to 131 bytes exactly!\n"
                               "  Audio:   MPEG-1 Layer III, 44100 Hz, joint stereo, CBR 128 kbps, 0:00, LAME3.100\n");
    const CliRun json = RunCli({"show", "--json", song});
    EXPECT_NE(json.out.find("\"tag\": null, \"audio\": {\"encoder\": \"LAME3.100\", \"mode\": \"CBR\", \"bitrate\": 128, "
                            "\"sampleRate\": 44100, \"channels\": 2, \"version\": \"1\", \"layer\": 3, \"duration\": 0.200}, "
                            "\"otherBlocks\": [{\"type\": \"APEv2\", \"offset\": 4178, \"size\": 131, "
                            "\"items\": [{\"key\": \"Title\", \"kind\": \"text\", \"size\": 53, "
                            "\"value\": \"A title that fills this APE tag to 131 bytes exactly!\"}]}]}"),
              std::string::npos)
        << json.out;
}

// LAME's mark of a constant bit rate stands 547 bytes before the end of an untagged file, and
// 128 further back behind a tag; a file ending in the APE tag is untagged.
TEST(CliApeEndTest, DetectLooksForTheMarkAsInAnUntaggedFile)
{
    TempDir dir;
    const std::string ape = ApeFixture().substr(kAudioSize);
    std::string audio(1000, '\0');
    audio.replace(audio.size() + ape.size() - 547, 4, "LAME");
    const std::string song = dir / "song.mp3";
    WriteBytes(song, audio + ape);
    const CliRun run = RunCli({"detect", song});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, song + "\tLame, CBR  (no MPEG audio found)\n");
}

} // namespace
} // namespace quillmark
