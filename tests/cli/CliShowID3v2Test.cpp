// SPDX-License-Identifier: MIT
// What show tells of the ID3v2 tag at a file's start, in text and JSON alike: its version and
// size, each text frame and comment, the pictures, the frames it could not read, and where a
// damaged tag breaks off. Tag texts reach the terminal only as Displayable makes them.
#include "cli/CliRunner.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using namespace std::string_literals;
using testing::CliRun;
using testing::PatternBytes;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

std::string BigEndian(std::uint32_t n)
{
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}

std::string Frame(const std::string& id, const std::string& data, std::uint16_t flags = 0)
{
    return id + BigEndian(static_cast<std::uint32_t>(data.size())) + static_cast<char>(flags >> 8) +
           static_cast<char>(flags) + data;
}

// A tag of the frames and ten bytes of padding; frame sizes below 128 read the same in 2.3 and 2.4.
std::string Tag(int major, const std::string& frames)
{
    const std::string body = frames + std::string(10, '\0');
    const auto size = static_cast<std::uint32_t>(body.size());
    const std::string syncsafe = {static_cast<char>((size >> 21) & 0x7F), static_cast<char>((size >> 14) & 0x7F),
                                  static_cast<char>((size >> 7) & 0x7F), static_cast<char>(size & 0x7F)};
    return "ID3"s + static_cast<char>(major) + '\0' + '\0' + syncsafe + body;
}

std::string Id3v1(const std::string& title)
{
    std::string tag(128, '\0');
    tag.replace(0, 3, "TAG");
    tag.replace(3, title.size(), title);
    tag[127] = 17;
    return tag;
}

const std::string kAudio = "\xFF\xFB\x90\x64"s + PatternBytes(1000);

TEST(CliShowID3v2Test, TagAtTheStartIsShownInTextAndJson)
{
    TempDir folder;
    const std::string song = folder / "song.mp3";
    const std::string utf16Title = "\x01\xFF\xFE\x13\x04\x40\x04\x43\x04\x3F\x04\x3F\x04\x30\x04"s;  // "Группа"
    WriteBytes(song, Tag(3, Frame("TIT2", utf16Title) + Frame("TPE1", "\x03Кино\0Цой"s) +
                                Frame("COMM", "\x00rus\xCE\xEF\xE8\xF1\0\xD2\xE5\xEA\xF1\xF2"s) + Frame("TXXX", "\x00mood\0sad"s) +
                                Frame("APIC", "\0image/png\0\x03\0PNG"s) + Frame("TIT3", "\0\0\0\x05xx"s, 0x0080)) +
                         kAudio + Id3v1("Song"));
    const CliRun text = RunCli({"show", song});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, song + "\n  Tag:     ID3v1\n  Title:   Song\n  Artist:\n  Album:\n  Year:\n  Comment:\n"
                               "  Genre:   17 (Rock)\n"
                               "  ID3v2:   2.3.0, 156 bytes, 1 picture\n"
                               "    TIT2:  Группа\n"
                               "    TPE1:  Кино / Цой\n"
                               "    COMM:  [rus] \xC3\x8E\xC3\xAF\xC3\xA8\xC3\xB1: \xC3\x92\xC3\xA5\xC3\xAA\xC3\xB1\xC3\xB2\n"
                               "    TXXX:  mood: sad\n"
                               "    TIT3:  (compressed, 6 bytes, not read)\n");
    const CliRun json = RunCli({"show", "--json", song});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find(
                  "\", \"id3v2\": {\"version\": \"2.3.0\", \"size\": 156, \"frames\": [{\"id\": \"TIT2\", \"text\": "
                  "[\"Группа\"]}, {\"id\": \"TPE1\", \"text\": [\"Кино\", \"Цой\"]}, {\"id\": \"COMM\", \"language\": "
                  "\"rus\", \"description\": \"\xC3\x8E\xC3\xAF\xC3\xA8\xC3\xB1\", \"text\": [\"\xC3\x92\xC3\xA5\xC3\xAA"
                  "\xC3\xB1\xC3\xB2\"]}, {\"id\": \"TXXX\", \"description\": \"mood\", \"text\": [\"sad\"]}], "
                  "\"pictures\": 1, \"skipped\": [{\"id\": \"TIT3\", \"size\": 6, \"reason\": \"compressed\"}], "
                  "\"damage\": null}, \"tag\": {\"version\": \"1\", \"title\": \"Song\""),
              std::string::npos)
        << json.out;
}

// A downloaded file's frames must not reach the terminal as controls, and a tag that breaks off
// says where, after what it read before.
TEST(CliShowID3v2Test, DamagedTagAndControlsAreShownSafely)
{
    TempDir folder;
    const std::string song = folder / "evil.mp3";
    // The artist's frame says 200 bytes, of which the tag holds its 4 and the padding.
    WriteBytes(song, Tag(4, Frame("TIT2", "\x03\x1B]0;owned\x07"s) + "TPE1\0\0\x01\x48\0\0\0Cut"s) + kAudio);
    const CliRun text = RunCli({"show", song});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, song + ": no ID3v1 tag\n"
                               "  ID3v2:   2.4.0, 55 bytes; damaged ID3v2 tag: frame TPE1 at byte 31 has 200 bytes, "
                               "past the tag's end\n"
                               "    TIT2:  \\x1b]0;owned\\x07\n");
    const CliRun json = RunCli({"show", "--json", song});
    EXPECT_NE(json.out.find("\"frames\": [{\"id\": \"TIT2\", \"text\": [\"\\u001b]0;owned\\u0007\"]}], \"pictures\": 0, "
                            "\"skipped\": [], \"damage\": \"damaged ID3v2 tag: frame TPE1 at byte 31 has 200 bytes, "
                            "past the tag's end\"}, \"tag\": null"),
              std::string::npos)
        << json.out;
}

} // namespace
} // namespace quillmark
