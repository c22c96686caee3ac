// SPDX-License-Identifier: MIT
// What show prints of the blocks at a file's end beyond their place: an APE tag's items, Lyrics3
// fields and time stamps, TAG+ fields, each in text and in JSON, on files the fixtures' writers
// made; a damaged block told on standard error and in JSON, the listing going on.
#include "cli/CliRunner.h"

#include "support/ApeTagBytes.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::LittleEndian;
using testing::CliRun;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

std::string Fixture(const std::string& name)
{
    return ReadBytes(testing::TagStoreFixturePath(name));
}

const std::string kTagLines = "  Tag:     ID3v1.1\n";
// The fixtures' audio, the same second of LAME's frames in each, told after their blocks.
const std::string kAudioLine = "  Audio:   MPEG-1 Layer III, 44100 Hz, joint stereo, CBR 128 kbps, 0:00, LAME3.100\n";

struct ShowRow {
    const char* fault;
    std::string fixture;
    std::string lines;  // the text from the first "Also:" line on
    std::string json;   // the otherBlocks array
};

TEST(CliShowEndBlocksTest, ContentsOfEachBlockInTextAndJson)
{
    TempDir dir;
    const ShowRow rows[] = {
        {"APE items unseen, Cyrillic text or binary items", "ape-mutagen.mp3",
         "  Also:    APEv2 tag, 777 bytes at byte 4178, before the ID3v1 tag\n"
         "    Artist: Artist One\n"
         "    MP3GAIN_MINMAX: 122,210\n"
         "    Title: Привет, мир\n"
         "    REPLAYGAIN_TRACK_GAIN: -6.54 dB\n"
         "    REPLAYGAIN_TRACK_PEAK: 0.988553\n"
         "    Cover Art (Front): binary, 522 bytes\n",
         R"([{"type": "APEv2", "offset": 4178, "size": 777, "items": [)"
         R"({"key": "Artist", "kind": "text", "size": 10, "value": "Artist One"}, )"
         R"({"key": "MP3GAIN_MINMAX", "kind": "text", "size": 7, "value": "122,210"}, )"
         R"({"key": "Title", "kind": "text", "size": 20, "value": "Привет, мир"}, )"
         R"({"key": "REPLAYGAIN_TRACK_GAIN", "kind": "text", "size": 8, "value": "-6.54 dB"}, )"
         R"({"key": "REPLAYGAIN_TRACK_PEAK", "kind": "text", "size": 8, "value": "0.988553"}, )"
         R"x({"key": "Cover Art (Front)", "kind": "binary", "size": 522}]}])x"},
        {"Lyrics3v2 fields or time stamps unseen", "lyrics3v2.mp3",
         "  Also:    Lyrics3v2 block, 123 bytes at byte 4178, before the ID3v1 tag\n"
         "    Time stamps: yes\n"
         "    IND: 2 bytes\n"
         "    LYR: 37 bytes\n"
         "    INF: Lyrics by hand\n"
         "    ETT: Lyrics title\n",
         R"([{"type": "Lyrics3v2", "offset": 4178, "size": 123, "timeStamps": true, "fields": [)"
         R"({"id": "IND", "value": "01"}, {"id": "LYR", "value": "[00:12]First line\u000d\u000a[00:15]Second line"}, )"
         R"({"id": "INF", "value": "Lyrics by hand"}, {"id": "ETT", "value": "Lyrics title"}]}])"},
        {"Lyrics3v1 not found", "lyrics3v1.mp3",
         "  Also:    Lyrics3v1 block, 48 bytes at byte 4178, before the ID3v1 tag\n"
         "    Time stamps: no\n"
         "    LYR: 28 bytes\n",
         R"([{"type": "Lyrics3v1", "offset": 4178, "size": 48, "timeStamps": false, "fields": [)"
         R"({"id": "LYR", "value": "Plain lyrics\u000d\u000awithout stamps"}]}])"},
        {"TAG+ not found, or a Lyrics3 block before it", "tagplus.mp3",
         "  Also:    Lyrics3v2 block, 58 bytes at byte 4178, before the TAG+ block\n"
         "    Time stamps: no\n"
         "    IND: 2 bytes\n"
         "    LYR: 14 bytes\n"
         "  Also:    TAG+ block, 227 bytes at byte 4236, before the ID3v1 tag\n"
         "    Title: A title longer than thirty bytes, in TAG+\n"
         "    Artist: Extended artist\n"
         "    Album: Extended album\n"
         "    Speed: 3\n"
         "    Genre: Psychedelic Trance\n"
         "    Start: 000:05\n"
         "    End: 004:01\n",
         R"([{"type": "Lyrics3v2", "offset": 4178, "size": 58, "timeStamps": false, "fields": [)"
         R"({"id": "IND", "value": "10"}, {"id": "LYR", "value": "No stamps here"}]}, )"
         R"({"type": "TAG+", "offset": 4236, "size": 227, "title": "A title longer than thirty bytes, in TAG+", )"
         R"("artist": "Extended artist", "album": "Extended album", "speed": 3, "genre": "Psychedelic Trance", )"
         R"("startTime": "000:05", "endTime": "004:01"}])"},
    };
    for (const ShowRow& row : rows) {
        SCOPED_TRACE(row.fault);
        const std::string song = dir / "song.mp3";
        WriteBytes(song, Fixture(row.fixture));
        const CliRun text = RunCli({"show", song});
        EXPECT_EQ(text.status, 0) << text.err;
        EXPECT_EQ(text.err, "");
        const std::size_t also = text.out.find("  Also:");
        ASSERT_NE(also, std::string::npos) << text.out;
        EXPECT_EQ(text.out.substr(also), row.lines + kAudioLine);
        const CliRun json = RunCli({"show", "--json", song});
        EXPECT_EQ(json.status, 0) << json.err;
        const std::string ending = ", \"otherBlocks\": " + row.json + "}\n]\n";
        EXPECT_EQ(json.out.substr(json.out.size() - std::min(json.out.size(), ending.size())), ending) << json.out;
    }
}

std::string ApeFooter(std::uint32_t size, std::uint32_t count)
{
    return "APETAGEX" + LittleEndian(2000) + LittleEndian(size) + LittleEndian(count) + LittleEndian(0) +
           std::string(8, '\0');
}

// An APE text that is not UTF-8, or holds controls, reaches neither the terminal nor the JSON raw.
TEST(CliShowEndBlocksTest, ApeTextThatIsNotUtf8IsShownEscaped)
{
    TempDir dir;
    const std::string value = "Bad \xff\xfe and \x1b[2J";
    const std::string item = LittleEndian(static_cast<std::uint32_t>(value.size())) + LittleEndian(0) + "Title" +
                             std::string(1, '\0') + value;
    const std::string song = dir / "song.mp3";
    WriteBytes(song, PatternBytes(1000) + item + ApeFooter(static_cast<std::uint32_t>(item.size() + 32), 1));
    const CliRun text = RunCli({"show", song});
    EXPECT_NE(text.out.find("\n    Title: Bad \\xff\\xfe and \\x1b[2J\n"), std::string::npos) << text.out;
    const CliRun json = RunCli({"show", "--json", song});
    EXPECT_NE(json.out.find(R"("value": "Bad \\xff\\xfe and \\x1b[2J")"), std::string::npos) << json.out;
}

// The blocks after a damaged one are shown; the damage is told on standard error and in JSON, and
// the file counts as read.
TEST(CliShowEndBlocksTest, ADamagedBlockIsToldAndTheListingGoesOn)
{
    TempDir dir;
    std::string tag(128, '\0');
    tag.replace(0, 3, "TAG");
    const std::string lyrics = "LYRICSBEGIN" + std::string("IND00002") + "11" + "000021" + "LYRICS200";
    const std::string song = dir / "song.mp3";
    WriteBytes(song, PatternBytes(100) + ApeFooter(5000, 1) + lyrics + tag);
    const CliRun text = RunCli({"show", song, song});
    EXPECT_EQ(text.status, 0) << text.err;
    const std::string damage = "damaged APEv2 tag: its size (5000 bytes) is larger than the file";
    EXPECT_EQ(text.err, "quillmark-cli: show: " + song + ": " + damage + "\nquillmark-cli: show: " + song + ": " +
                            damage + "\n");
    EXPECT_NE(text.out.find("  Also:    Lyrics3v2 block, 36 bytes at byte 132, before the ID3v1 tag\n"),
              std::string::npos) << text.out;
    const CliRun json = RunCli({"show", "--json", song});
    EXPECT_NE(json.out.find(", \"damage\": \"" + damage + "\", \"otherBlocks\": [{\"type\": \"Lyrics3v2\""),
              std::string::npos) << json.out;
}

} // namespace
} // namespace quillmark
