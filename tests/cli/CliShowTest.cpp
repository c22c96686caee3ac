// SPDX-License-Identifier: MIT
// What show tells of a file's end: every genre byte by a name, no line ending in a blank, and the
// blocks of other tag formats that stand around the ID3v1 tag, in text and in JSON alike.
#include "cli/CliRunner.h"

#include "support/ApeTagBytes.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::LittleEndian;
using testing::BytesEndInTag;
using testing::CliRun;
using testing::PatternBytes;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

const std::string kAudio = PatternBytes(1000);

std::string Id3v1(const std::string& title, unsigned char genre)
{
    std::string tag(128, '\0');
    tag.replace(0, 3, "TAG");
    tag.replace(3, title.size(), title);
    tag[127] = static_cast<char>(genre);
    return tag;
}

// An APE tag of one item: header (when asked), the item, footer. size counts item and footer.
std::string Ape(std::uint32_t version, bool withHeader, std::uint32_t sizeOverride = 0)
{
    const std::string item = LittleEndian(5) + LittleEndian(0) + "Title" + std::string(1, '\0') + "Hello";
    const std::uint32_t size = sizeOverride != 0 ? sizeOverride : static_cast<std::uint32_t>(item.size() + 32);
    const auto part = [&](std::uint32_t flags) {
        return "APETAGEX" + LittleEndian(version) + LittleEndian(size) + LittleEndian(1) + LittleEndian(flags) +
               std::string(8, '\0');
    };
    const std::uint32_t header = withHeader ? 1u << 31 : 0;
    return (withHeader ? part(header | 1u << 29) : "") + item + part(header);
}

// "LYRICSBEGIN", one field, the size of both in six digits, "LYRICS200".
std::string Lyrics(const std::string& sizeText = "")
{
    const std::string content = "LYRICSBEGIN" + std::string("IND00002") + "11";
    return content + (sizeText.empty() ? std::string(6 - 2, '0') + std::to_string(content.size()) : sizeText) +
           "LYRICS200";
}

TEST(CliShowTest, EveryGenreByteHasANameInTextAndJson)
{
    TempDir dir;
    struct Row {
        unsigned char genre;
        const char* name;
    };
    const Row rows[] = {{0, "Blues"}, {147, "SynthPop"}, {148, "unknown"}, {254, "unknown"}, {255, "none"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.genre);
        const std::string song = dir / "song.mp3";
        WriteBytes(song, kAudio + Id3v1("Song", row.genre));
        const std::string number = std::to_string(row.genre);
        const CliRun text = RunCli({"show", song});
        const CliRun json = RunCli({"show", "--json", song});
        EXPECT_EQ(text.status, 0) << text.err;
        EXPECT_NE(text.out.find("\n  Genre:   " + number + " (" + row.name + ")\n"), std::string::npos) << text.out;
        EXPECT_NE(json.out.find("\"genre\": " + number + ", \"genreName\": \"" + row.name + "\"}"),
                  std::string::npos) << json.out;
    }
}

// The track is a number only where the tag holds one: byte 125 zero and byte 126 not. An ID3v1
// tag's last comment bytes are no track, and a zero in both is no track either.
TEST(CliShowTest, TrackIsNullInAnId3v1TagAndItsNumberInAnId3v11Tag)
{
    TempDir dir;
    const auto withEnd = [](const std::string& commentEnd) {
        std::string tag = Id3v1("Song", 17);
        tag.replace(97, 28, std::string(28, 'c'));
        tag.replace(125, 2, commentEnd);
        return tag;
    };
    struct Row {
        const char* fault;
        std::string commentEnd;  // bytes 125 and 126
        std::string version;
        std::string comment;
        std::string track;
    };
    const Row rows[] = {
        {"an ID3v1 tag's comment end read as a track", "dd", "1", std::string(28, 'c') + "dd", "null"},
        {"a zero marker and a zero track read as track 0", std::string(2, '\0'), "1", std::string(28, 'c'), "null"},
        {"an ID3v1.1 track told as null", std::string("\0\x07", 2), "1.1", std::string(28, 'c'), "7"},
        {"track 255 read as a signed byte", std::string("\0\xff", 2), "1.1", std::string(28, 'c'), "255"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        const std::string song = dir / "song.mp3";
        WriteBytes(song, kAudio + withEnd(row.commentEnd));
        const CliRun json = RunCli({"show", "--json", song});
        EXPECT_EQ(json.status, 0) << json.err;
        EXPECT_NE(json.out.find("{\"version\": \"" + row.version + "\", \"title\": \"Song\""), std::string::npos)
            << json.out;
        EXPECT_NE(json.out.find(", \"comment\": \"" + row.comment + "\", \"track\": " + row.track + ", \"genre\": 17,"),
                  std::string::npos) << json.out;
        const CliRun text = RunCli({"show", song});
        if (row.track == "null")
            EXPECT_EQ(text.out.find("\n  Track:"), std::string::npos) << text.out;
        else
            EXPECT_NE(text.out.find("\n  Track:   " + row.track + "\n"), std::string::npos) << text.out;
    }
}

// Another tagger's blocks stay where they are when the ID3v1 tag is written or cut; show names
// them, so that a user sees why a player shows other texts than these.
TEST(CliShowTest, OtherTagBlocksAtTheEndAreNamedWhereTheyStand)
{
    TempDir dir;
    const std::string ape = Ape(2000, true);     // 83 bytes
    const std::string bare = Ape(2000, false);   // 51 bytes
    const std::string lyrics = Lyrics();         // 36 bytes
    const std::string tag = Id3v1("Padded   ", 255);
    struct Row {
        const char* fault;
        std::string bytes;
        std::string text;  // the lines after the path's
        std::string json;  // the otherBlocks array
    };
    const Row rows[] = {
        {"an APE tag before the ID3v1 tag is not seen", kAudio + ape + tag,
         "  Also:    APEv2 tag, 83 bytes at byte 1000, before the ID3v1 tag\n    Title: Hello\n",
         R"([{"type": "APEv2", "offset": 1000, "size": 83, "items": [{"key": "Title", "kind": "text", "size": 5, "value": "Hello"}]}])"},
        {"an APE tag without header at the end of a file without ID3v1 is not seen", kAudio + bare,
         "  Also:    APEv2 tag, 51 bytes at byte 1000, at the end of the file\n    Title: Hello\n",
         R"([{"type": "APEv2", "offset": 1000, "size": 51, "items": [{"key": "Title", "kind": "text", "size": 5, "value": "Hello"}]}])"},
        {"an APE tag of version 1000 is called APEv2 or not seen", kAudio + Ape(1000, false) + tag,
         "  Also:    APEv1 tag, 51 bytes at byte 1000, before the ID3v1 tag\n    Title: Hello\n",
         R"([{"type": "APEv1", "offset": 1000, "size": 51, "items": [{"key": "Title", "kind": "text", "size": 5, "value": "Hello"}]}])"},
        {"a Lyrics3v2 block before the tag is not seen", kAudio + lyrics + tag,
         "  Also:    Lyrics3v2 block, 36 bytes at byte 1000, before the ID3v1 tag\n"
         "    Time stamps: yes\n    IND: 2 bytes\n",
         R"([{"type": "Lyrics3v2", "offset": 1000, "size": 36, "timeStamps": true, "fields": [{"id": "IND", "value": "11"}]}])"},
        {"only the block next to the tag is seen", kAudio + ape + lyrics + tag,
         "  Also:    APEv2 tag, 83 bytes at byte 1000, before the Lyrics3v2 block\n    Title: Hello\n"
         "  Also:    Lyrics3v2 block, 36 bytes at byte 1083, before the ID3v1 tag\n"
         "    Time stamps: yes\n    IND: 2 bytes\n",
         R"([{"type": "APEv2", "offset": 1000, "size": 83, "items": [{"key": "Title", "kind": "text", "size": 5, "value": "Hello"}]}, )"
         R"({"type": "Lyrics3v2", "offset": 1083, "size": 36, "timeStamps": true, "fields": [{"id": "IND", "value": "11"}]}])"},
        {"an APE size past the file's start is believed", kAudio.substr(0, 10) + Ape(2000, false, 5000) + tag, "",
         "[]"},
        {"an APE header at the end is taken for a footer", kAudio + Ape(2000, true).substr(0, 32) + tag, "", "[]"},
        {"a Lyrics3v2 size that misses LYRICSBEGIN is believed", kAudio + Lyrics("000040") + tag, "", "[]"},
        {"an audio file's bytes are taken for a block", kAudio + tag, "", "[]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        const std::string song = dir / "song.mp3";
        WriteBytes(song, row.bytes);
        const bool tagged = BytesEndInTag(row.bytes);
        const std::string fields = tagged ? "\n  Tag:     ID3v1\n  Title:   Padded\n  Artist:\n  Album:\n  Year:\n"
                                            "  Comment:\n  Genre:   255 (none)\n"
                                          : ": no ID3v1 tag\n";
        const CliRun text = RunCli({"show", song});
        const CliRun json = RunCli({"show", "--json", song});
        EXPECT_EQ(text.status, 0) << text.err;
        EXPECT_EQ(text.out, song + fields + row.text);
        EXPECT_EQ(json.status, 0) << json.err;
        const std::string ending = ", \"otherBlocks\": " + row.json + "}\n]\n";
        EXPECT_EQ(json.out.substr(json.out.size() - std::min(json.out.size(), ending.size())), ending) << json.out;
    }
}

} // namespace
} // namespace quillmark
