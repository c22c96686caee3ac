// SPDX-License-Identifier: MIT
// The ID3v2 reader against real tags of several writers, each compared frame by frame with what
// mutagen, an independent reader, finds in the same file; crafted tags that break off in each
// way a size can lie; and a 10 MB picture that must cost no memory.
#include "LargestAllocation.h"
#include "support/NamedRows.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"
#include "tagstore/ID3v2Tag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace quillmark {
namespace {

using testing::TagStoreFixturePath;
using testing::PrintTo;
using namespace std::string_literals;

std::string Hex(const std::string& text)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : text) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return hex.empty() ? "-" : hex;
}

// A frame as mutagen-id3v2.py prints it: "ID LANGUAGE DESCRIPTION TEXT,TEXT", in hex, ID3v2.2 ids
// under their ID3v2.3 names as mutagen gives them.
std::string LineOf(const ID3v2Frame& frame, int major)
{
    const std::string id = major == 2 ? std::string(FrameIdOfVersion23(frame.id)) : frame.id;
    std::string texts;
    for (const std::string& text : frame.text)
        texts += (texts.empty() ? "" : ",") + Hex(text);
    return id + " " + Hex(frame.language) + " " + Hex(frame.description) + " " + (texts.empty() ? "-" : texts);
}

// mutagen's lines for the file, sorted; nothing where python3-mutagen is missing.
std::optional<std::vector<std::string>> MutagenLines(const std::string& path)
{
#ifdef _WIN32
    (void)path;
    return std::nullopt;
#else
    const auto Quoted = [](const std::string& text) {
        std::string quoted = "'";
        for (const char c : text)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    };
    if (std::system("/usr/bin/python3 -c 'import mutagen' 2>/dev/null") != 0)
        return std::nullopt;
    const std::string script = (std::filesystem::path(__FILE__).parent_path() / "mutagen-id3v2.py").string();
    FILE* pipe = ::popen(("timeout 60 /usr/bin/python3 " + Quoted(script) + " " + Quoted(path)).c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (std::size_t got; pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    EXPECT_EQ(pipe ? ::pclose(pipe) : -1, 0) << "mutagen failed on " << path;
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    std::sort(lines.begin(), lines.end());
    return lines;
#endif
}

std::optional<ID3v2Tag> ReadFixture(const std::string& name, int* reads = nullptr)
{
    File file = File::OpenForReading(TagStoreFixturePath(name));
    return ReadID3v2Tag(file.SizeWhenOpened(), [&](std::int64_t position, char* buffer, std::size_t count) {
        if (reads)
            ++*reads;
        file.ReadAt(position, buffer, count);
    });
}

struct WrittenTag {
    const char* name;
    std::string file;
    std::string version;
    std::string title;     // TIT2 (TT2)
    std::string artist;    // TPE1 (TP1), its strings joined by " / "
    int pictures;
};

class WrittenTagTest : public ::testing::TestWithParam<WrittenTag> {};

TEST_P(WrittenTagTest, ReadsWhatMutagenReads)
{
    const WrittenTag& row = GetParam();
    int reads = 0;
    const std::optional<ID3v2Tag> tag = ReadFixture(row.file, &reads);
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->damage, "");
    EXPECT_EQ(tag->Version(), row.version);
    EXPECT_EQ(reads, 1) << "a tag within the first 4 KiB takes one read";
    EXPECT_EQ(tag->Pictures(), row.pictures);
    const bool v22 = tag->major == 2;
    const ID3v2Frame* title = tag->Find(v22 ? "TT2" : "TIT2");
    const ID3v2Frame* artist = tag->Find(v22 ? "TP1" : "TPE1");
    ASSERT_TRUE(title && artist);
    EXPECT_EQ(title->text, std::vector<std::string>{row.title});
    std::string artists;
    for (const std::string& text : artist->text)
        artists += (artists.empty() ? "" : " / ") + text;
    EXPECT_EQ(artists, row.artist);

    const auto theirs = MutagenLines(TagStoreFixturePath(row.file));
    if (!theirs)
        GTEST_SKIP() << "python3-mutagen, the reader to compare with, is not installed";
    std::vector<std::string> ours;
    for (const ID3v2Frame& frame : tag->frames)
        ours.push_back(LineOf(frame, tag->major));
    // A compressed frame is named and skipped here; mutagen unpacks it.
    std::vector<std::string> expected;
    for (const std::string& line : *theirs) {
        const std::string id = line.substr(0, line.find(' '));
        const bool skipped = std::any_of(tag->otherFrames.begin(), tag->otherFrames.end(), [&](const ID3v2OtherFrame& f) {
            return (v22 ? std::string(FrameIdOfVersion23(f.id)) : f.id) == id && f.why == "compressed";
        });
        if (!skipped)
            expected.push_back(line);
    }
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(ours, expected);
    EXPECT_FALSE(ours.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Writers, WrittenTagTest,
    ::testing::Values(
        WrittenTag{"eyeD3 2.4 UTF-8", "id3v2-eyed3-v24-utf8.mp3", "2.4.0", "Группа крови", "Кино", 0},
        WrittenTag{"eyeD3 2.3 UTF-16", "id3v2-eyed3-v23-utf16.mp3", "2.3.0", "Группа крови", "Кино", 0},
        WrittenTag{"mid3v2 2.4", "id3v2-mid3v2-v24.mp3", "2.4.0", "Группа крови", "Кино", 0},
        WrittenTag{"id3v2 2.3 Latin-1", "id3v2-id3v2-v23-latin1.mp3", "2.3.0", "Jóga", "Björk", 0},
        WrittenTag{"kid3-cli 2.3 UTF-16", "id3v2-kid3-v23-utf16.mp3", "2.3.0", "Группа крови", "Кино", 0},
        WrittenTag{"kid3-cli 2.4 UTF-8 with a list", "id3v2-kid3-v24-utf8.mp3", "2.4.0", "Группа крови", "Кино", 0},
        WrittenTag{"ffmpeg 2.3", "id3v2-ffmpeg-v23.mp3", "2.3.0", "Группа крови", "Кино", 0},
        WrittenTag{"ffmpeg 2.4", "id3v2-ffmpeg-v24.mp3", "2.4.0", "Группа крови", "Кино", 0},
        WrittenTag{"lame Latin-1", "id3v2-lame-latin1.mp3", "2.3.0", "Bachelorette", "Bjork", 0},
        WrittenTag{"lame UTF-16", "id3v2-lame-utf16.mp3", "2.3.0", "Группа крови", "Кино", 0},
        WrittenTag{"ID3v2.2 three-letter frames", "id3v2-v22.mp3", "2.2.0", "Группа крови", "Björk", 1},
        WrittenTag{"2.3 unsynchronised as a whole", "id3v2-v23-unsync.mp3", "2.3.0", "Ÿÿ Группа крови", "Björk ÿ", 1},
        WrittenTag{"2.3 extended header", "id3v2-v23-extended.mp3", "2.3.0", "After the extended header", "Кино", 0},
        WrittenTag{"2.4 unsynchronised frames, list", "id3v2-v24-unsync.mp3", "2.4.0", "Ÿÿ Группа крови",
                   "Кино / Виктор Цой", 1},
        WrittenTag{"2.4 plain frame sizes", "id3v2-v24-plain-sizes.mp3", "2.4.0", "Группа крови", "Кино", 0},
        WrittenTag{"2.4 footer", "id3v2-v24-footer.mp3", "2.4.0", "С подвалом", "Footer", 0}));

TEST(ID3v2TagTest, CommentKeepsLanguageAndDescription)
{
    const std::optional<ID3v2Tag> tag = ReadFixture("id3v2-mid3v2-v24.mp3");
    ASSERT_TRUE(tag);
    const ID3v2Frame* comment = tag->Find("COMM");
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->language, "rus");
    EXPECT_EQ(comment->description, "Описание");
    EXPECT_EQ(comment->text, std::vector<std::string>{"Комментарий к песне"});
    EXPECT_EQ(tag->Find("TRCK")->text, std::vector<std::string>{"7/12"});
    EXPECT_EQ(tag->Find("TCON")->text, std::vector<std::string>{"(17)"});
    EXPECT_EQ(tag->Find("TORY")->text, std::vector<std::string>{"1987"});
}

TEST(ID3v2TagTest, Version22FramesAreFoundByTheir23NamesToo)
{
    const std::optional<ID3v2Tag> tag = ReadFixture("id3v2-v22.mp3");
    ASSERT_TRUE(tag);
    for (const char* id : {"TIT2", "TPE1", "TPE2", "TALB", "TYER", "TRCK", "TPOS", "TCON", "COMM"}) {
        ASSERT_TRUE(tag->Find(id)) << id;
        EXPECT_EQ(FrameIdOfVersion23(tag->Find(id)->id), id);
    }
    EXPECT_EQ(tag->Find("COMM")->language, "rus");
    EXPECT_EQ(tag->Find("TYER")->text, std::vector<std::string>{"1997"});
    // A 2.3 tag's frames are found only by their own names.
    const std::optional<ID3v2Tag> v23 = ReadFixture("id3v2-lame-latin1.mp3");
    ASSERT_TRUE(v23);
    EXPECT_TRUE(v23->Find("TIT2"));
    EXPECT_FALSE(v23->Find("TT2"));
}

TEST(ID3v2TagTest, FileWithoutTagHasNone)
{
    EXPECT_FALSE(ParseID3v2Tag(std::string(4000, '\xFF')));
    EXPECT_FALSE(ParseID3v2Tag("ID3\x03"));  // shorter than a header
    EXPECT_FALSE(ParseID3v2Tag(""));
    EXPECT_FALSE(ReadFixture("id3v2-writers.txt"));
}

// ---------------------------------------------------------------------------------------------
// Crafted tags.

std::string Syncsafe(std::uint32_t n)
{
    return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F), static_cast<char>((n >> 7) & 0x7F),
            static_cast<char>(n & 0x7F)};
}

std::string Plain(std::uint32_t n)
{
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}

std::string Header(int major, std::uint8_t flags, std::size_t size)
{
    return std::string("ID3") + static_cast<char>(major) + '\0' + static_cast<char>(flags) +
           Syncsafe(static_cast<std::uint32_t>(size));
}

std::string Tag(int major, std::uint8_t flags, const std::string& body) { return Header(major, flags, body.size()) + body; }

std::string Frame3(const std::string& id, const std::string& data, std::uint16_t flags = 0)
{
    return id + Plain(static_cast<std::uint32_t>(data.size())) + static_cast<char>(flags >> 8) + static_cast<char>(flags);
}

std::string Frame23(const std::string& id, const std::string& data, std::uint16_t flags = 0)
{
    return Frame3(id, data, flags) + data;
}

std::string Frame24(const std::string& id, const std::string& data, std::uint16_t flags = 0)
{
    return id + Syncsafe(static_cast<std::uint32_t>(data.size())) + static_cast<char>(flags >> 8) +
           static_cast<char>(flags) + data;
}

std::string Latin1(const std::string& text) { return std::string(1, '\0') + text; }
const std::string kAudio = "\xFF\xFB\x90\x64" + std::string(400, '\0');

struct CraftedTag {
    const char* name;
    std::string bytes;
    std::string damage;                   // a part of the reason, or empty for a sound tag
    std::vector<std::string> titles;      // TIT2's strings, empty where no TIT2 was read
    std::size_t frames;                   // text frames read
    std::vector<std::string> otherWhy;    // why each other frame was not loaded
};

class CraftedTagTest : public ::testing::TestWithParam<CraftedTag> {};

TEST_P(CraftedTagTest, ReadsWhatTheBytesHold)
{
    const CraftedTag& row = GetParam();
    const std::optional<ID3v2Tag> tag = ParseID3v2Tag(row.bytes);
    ASSERT_TRUE(tag);
    if (row.damage.empty())
        EXPECT_EQ(tag->damage, "");
    else
        EXPECT_EQ(tag->damage.rfind("damaged ID3v2 tag: ", 0), 0u) << tag->damage;
    EXPECT_NE(tag->damage.find(row.damage), std::string::npos) << tag->damage;
    const ID3v2Frame* title = tag->Find("TIT2");
    EXPECT_EQ(title ? title->text : std::vector<std::string>{}, row.titles);
    EXPECT_EQ(tag->frames.size(), row.frames);
    std::vector<std::string> why;
    for (const ID3v2OtherFrame& frame : tag->otherFrames)
        why.push_back(frame.why);
    EXPECT_EQ(why, row.otherWhy);
}

const std::string kTitle = Frame23("TIT2", Latin1("Title"));
const std::string kArtist = Frame23("TPE1", Latin1("Artist"));

INSTANTIATE_TEST_SUITE_P(
    Rows, CraftedTagTest,
    ::testing::Values(
        CraftedTag{"tag size past the file", Header(3, 0, 5000) + kTitle + kArtist, "past the end of the file (", {"Title"}, 2, {}},
        CraftedTag{"frame size past the tag", Tag(3, 0, kTitle + Frame3("TPE1", std::string(100, 'x')) + "short") + kAudio,
                   "frame TPE1 at byte 26 has 100 bytes, past the tag's end", {"Title"}, 1, {}},
        CraftedTag{"frame size of 4 GiB", Tag(3, 0, kTitle + "TALB\xFF\xFF\xFF\xFF" + std::string(2, '\0') + "x") + kAudio,
                   "frame TALB at byte 26 has 4294967295 bytes", {"Title"}, 1, {}},
        CraftedTag{"zero-size frame passed by", Tag(3, 0, Frame23("TPE1", "") + kTitle) + kAudio, "", {"Title"}, 1, {}},
        CraftedTag{"unsynchronised with a trailing 0xFF",
                   Tag(3, 0x80, Frame3("TIT2", Latin1("a\xFF\xE0" "b\xFF")) + Latin1("a\xFF") + '\0' + "\xE0" "b\xFF") + kAudio,
                   "", {"a\xC3\xBF\xC3\xA0" "b\xC3\xBF"}, 1, {}},
        // Each frame is read on its own, also after a longer one in an unsynchronised tag.
        CraftedTag{"unsynchronised, a short frame after a long one",
                   Tag(3, 0x80, Frame23("TPE1", Latin1("A longer artist")) + kTitle) + kAudio, "", {"Title"}, 2, {}},
        CraftedTag{"header size not syncsafe", Header(3, 0, 0).substr(0, 6) + "\x00\x00\x01\x80"s + kTitle + kAudio,
                   "its size is not a syncsafe integer", {}, 0, {}},
        CraftedTag{"unknown version", Tag(5, 0, kTitle) + kAudio, "its version 2.5.0 is not known", {}, 0, {}},
        CraftedTag{"frame header cut off", Tag(3, 0, kTitle + "TPE1\x00"s) + kAudio, "the frame header at byte 26 is cut off",
                   {"Title"}, 1, {}},
        CraftedTag{"garbage where a frame ID belongs", Tag(3, 0, kTitle + "ti t" + std::string(10, '\x01')) + kAudio,
                   "no frame ID at byte 26", {"Title"}, 1, {}},
        CraftedTag{"padding ends the frames", Tag(3, 0, kTitle + std::string(20, '\0') + kArtist) + kAudio, "", {"Title"}, 1, {}},
        CraftedTag{"2.3 extended header past the tag", Tag(3, 0x40, Plain(4000) + kTitle) + kAudio,
                   "extended header of 4004 bytes runs past the tag's end", {}, 0, {}},
        CraftedTag{"2.4 extended header not syncsafe", Tag(4, 0x40, "\x00\x00\x00\x86\x01\x00"s + Frame24("TIT2", Latin1("T"))) + kAudio,
                   "its extended header's size is not valid", {}, 0, {}},
        CraftedTag{"2.4 size bytes not syncsafe are plain",
                   Tag(4, 0, "TIT2" + Plain(0x81) + std::string(2, '\0') + Latin1(std::string(0x80, 'a')) + kTitle) + kAudio,
                   "", {std::string(0x80, 'a')}, 2, {}},
        CraftedTag{"2.4 plain size whose syncsafe reading lands in text",
                   Tag(4, 0, "COMM" + Plain(0x100) + std::string(2, '\0') + Latin1("eng" + std::string(0xFC, 'c')) +
                                 Frame24("TIT2", Latin1("After"))) + kAudio,
                   "", {"After"}, 2, {}},
        CraftedTag{"unknown text encoding named", Tag(3, 0, Frame23("TPE1", "\x07x") + kTitle) + kAudio, "", {"Title"}, 1,
                   {"unknown text encoding 7"}},
        CraftedTag{"2.4 encrypted and compressed frames named", Tag(4, 0, Frame24("TIT2", "\x80secret", 0x0004) +
                   Frame24("TPE1", Syncsafe(9) + "xyz", 0x0009) + Frame24("TALB", Latin1("Album"))) + kAudio,
                   "", {}, 1, {"encrypted", "compressed"}},
        CraftedTag{"binary frame counted", Tag(3, 0, Frame23("APIC", std::string(300, '\xFF')) + Frame23("WXXX", "\0u"s) + kTitle) + kAudio,
                   "", {"Title"}, 1, {"", ""}},
        CraftedTag{"comment shorter than its language", Tag(3, 0, Frame23("COMM", "\0en"s) + kTitle) + kAudio, "", {"Title"}, 1,
                   {"too short"}},
        CraftedTag{"UTF-16 of an odd length", Tag(3, 0, Frame23("TIT2", "\x01\xFF\xFE" "A\0B"s)) + kAudio, "",
                   {"A\xEF\xBF\xBD"}, 1, {}},
        CraftedTag{"2.3 zero padding is no list", Tag(3, 0, Frame23("TIT2", Latin1(std::string("One\0\0\0", 6)))) + kAudio, "",
                   {"One"}, 1, {}},
        CraftedTag{"2.3 strings split at zeros", Tag(3, 0, Frame23("TIT2", Latin1(std::string("One\0Two", 7)))) + kAudio, "",
                   {"One", "Two"}, 1, {}},
        CraftedTag{"2.4 list with an empty last string", Tag(4, 0, Frame24("TIT2", "\x03" + std::string("A\0\0", 3))) + kAudio, "",
                   {"A", ""}, 1, {}},
        CraftedTag{"2.4 unsynchronised tag flag covers each frame",
                   Tag(4, 0x80, Frame24("TIT2", Latin1(std::string("\xFF\0\xFF\0", 4)))) + kAudio, "", {"\xC3\xBF\xC3\xBF"}, 1, {}},
        CraftedTag{"2.2 compressed tag", Tag(2, 0x40, "TT2\0\0\2\0T") + kAudio, "ID3v2.2 never defined", {}, 0, {}}));

// ---------------------------------------------------------------------------------------------

// A picture of 10 MB before the title: the reader passes it by its size, reads no more than the
// frames around it, and never holds more than a few pages at once; so in an unsynchronised tag,
// which it must read through.
TEST(ID3v2TagTest, TenMegabytePictureCostsNoMemory)
{
    testing::TempDir folder;
    // 0xFF bytes that unsynchronisation leaves as they are, so that the same body serves both.
    const std::string body = Frame23("APIC", std::string("\0image/jpeg\0\x03\0", 14) + std::string(10 << 20, '\xFF')) + kTitle;
    for (const bool unsynchronised : {false, true}) {
        SCOPED_TRACE(unsynchronised ? "unsynchronised" : "plain");
        const std::string path = folder / "picture.mp3";
        testing::WriteBytes(path, Tag(3, unsynchronised ? 0x80 : 0, body) + kAudio);
        File file = File::OpenForReading(path);
        std::int64_t bytesRead = 0;
        testing::WatchAllocations();
        const std::optional<ID3v2Tag> tag =
            ReadID3v2Tag(file.SizeWhenOpened(), [&](std::int64_t position, char* buffer, std::size_t count) {
                bytesRead += static_cast<std::int64_t>(count);
                file.ReadAt(position, buffer, count);
            });
        const std::size_t largest = testing::LargestAllocationSinceWatched();
        ASSERT_TRUE(tag);
        EXPECT_EQ(tag->damage, "");
        EXPECT_EQ(tag->Pictures(), 1);
        ASSERT_TRUE(tag->Find("TIT2"));
        EXPECT_EQ(tag->Find("TIT2")->text, std::vector<std::string>{"Title"});
        EXPECT_LT(largest, 64u << 10) << "the largest allocation while reading";
        if (!unsynchronised) {
            EXPECT_LT(bytesRead, 64 << 10) << "the picture is passed by, not read";
        }
    }
}

} // namespace
} // namespace quillmark
