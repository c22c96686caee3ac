// SPDX-License-Identifier: MIT
// The end of a file read backwards: the one test of an ID3v1 tag, the blocks before it, crafted
// blocks whose sizes lie, the reads it makes, and files written by real writers (mutagen's APE
// tags, read back by mutagen itself as the oracle).
#include "tagstore/FileEnd.h"

#include "platform/IoError.h"

#include "support/NamedRows.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace quillmark {
namespace {

using testing::TagStoreFixturePath;
using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// A thousand bytes stand in for the audio, so whatever a row appends begins at byte 1000, and the
// fields after a LYRICSBEGIN there begin at 1011. The damage texts expected below quote these
// positions, so another length here would change them.
const std::string kAudio = PatternBytes(1000);

// Shifts the lowest byte out first, so the result does not depend on the byte order of the
// machine: 2000 (0x7D0) becomes D0 07 00 00.
std::string LittleEndian(std::uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Lays out one item: size and flags of 4 bytes each, the key, the zero that ends it, the value.
// The size counts the value alone, so "Title" with "Hello" says 5 and takes 8 + 5 + 1 + 5 = 19
// bytes. A sizeOverride of 0xFFFFFFFF means the true size and so cannot itself be written as a
// lie; the row for a huge item passes 0xFFFFFFFF - 1 instead.
std::string ApeItemBytes(const std::string& key, const std::string& value, std::uint32_t flags = 0,
                         std::uint32_t sizeOverride = 0xFFFFFFFF)
{
    const std::uint32_t size = sizeOverride != 0xFFFFFFFF ? sizeOverride : static_cast<std::uint32_t>(value.size());
    return LittleEndian(size) + LittleEndian(flags) + key + std::string(1, '\0') + value;
}

// An APE tag of these item bytes: header (when asked), items, footer. The footer's fields may be
// set to lie: size (items and footer), count, version, flags.
struct Ape {
    // The default item takes 19 bytes, which with the 32 of the footer gives the 51 bytes that the
    // row with a wrong item count expects in its message.
    std::string items = ApeItemBytes("Title", "Hello");
    // Not derived from items: a row that puts in another number of items must set it too, or the
    // tag is damaged by its count.
    std::uint32_t count = 1;
    std::uint32_t version = 2000;
    bool header = false;
    // Signed and 64 bits wide, so that a negative number can mean "not set" while 0xFFFFFFFF
    // remains a size that a row can write.
    std::int64_t size = -1;         // -1: the true size
    std::uint32_t extraFlags = 0;   // or-ed into the footer's flags
    bool headerMissing = false;     // the flags name a header, but its bytes are not one

    // Joins header, items and footer, the first and last of 32 bytes each. The size field leaves
    // the header out: the default tag says 51 whether it takes 51 bytes or, with a header, 83. A
    // size set to lie goes into the header and the footer alike, since one lambda writes both.
    std::string Bytes() const
    {
        const auto trueSize = static_cast<std::uint32_t>(items.size() + 32);
        const std::uint32_t fieldSize = size < 0 ? trueSize : static_cast<std::uint32_t>(size);
        // Bit 31 says that the tag has a header and stands in both parts. Bit 29 says that the
        // part carrying it is the header, so the footer gets it only when a row asks through
        // extraFlags.
        const std::uint32_t headerFlag = header ? 1u << 31 : 0;
        const auto part = [&](std::uint32_t flags) {
            return "APETAGEX" + LittleEndian(version) + LittleEndian(fieldSize) + LittleEndian(count) +
                   LittleEndian(flags) + std::string(8, '\0');
        };
        // The bytes that replace a missing header are 32 as well, so the tag keeps its length and
        // only the recognition of the header can fail. Without header set, headerMissing changes
        // nothing.
        std::string head;
        if (header)
            head = headerMissing ? std::string(32, 'h') : part(headerFlag | 1u << 29);
        return head + items + part(headerFlag | extraFlags);
    }
};

// The six digits before LYRICS200 count LYRICSBEGIN and the fields, but neither themselves nor the
// end mark. One IND field of 10 bytes makes 11 + 10 = 21, written "000021", in a block of 36
// bytes. A sizeText replaces the digits as it stands; an empty one keeps the true size.
std::string Lyrics3v2(const std::string& fields, const std::string& sizeText = "")
{
    const std::string content = "LYRICSBEGIN" + fields;
    std::string size = std::to_string(content.size());
    // Pads to six digits. The content must stay below 1,000,000 bytes: with a seventh digit the
    // unsigned subtraction would wrap and the string constructor would throw.
    size = std::string(6 - size.size(), '0') + size;
    return content + (sizeText.empty() ? size : sizeText) + "LYRICS200";
}

// Writes the ID, the value's size in five digits, then the value: "IND" with "01" becomes
// "IND0000201". A value over 99,999 bytes would wrap the padding count.
std::string Field(const std::string& id, const std::string& value)
{
    std::string size = std::to_string(value.size());
    return id + std::string(5 - size.size(), '0') + size + value;
}

// Brings the block to its fixed 227 bytes. Zeros fill the rest, so the fields after the title are
// empty, and a title too long would be cut.
std::string TagPlus(const std::string& title)
{
    std::string block = "TAG+" + title;
    block.resize(227, '\0');
    return block;
}

// An appended ID3v2.4 tag of body bytes: header, body, footer "3DI".
std::string ID3v24(std::size_t body, bool withHeader = true, std::uint32_t sizeOverride = 0)
{
    // Zero stands for the true size, so an override can only lie with another number.
    const auto size = static_cast<std::uint32_t>(sizeOverride != 0 ? sizeOverride : body);
    std::string syncsafe;
    // Seven bits go into each of four bytes, the highest first, which leaves the top bit of each
    // byte clear. A body of 40 becomes 00 00 00 28, and 0x0FFFFFFF, the largest size that fits,
    // becomes 7F 7F 7F 7F.
    for (int shift = 21; shift >= 0; shift -= 7)
        syncsafe += static_cast<char>((size >> shift) & 0x7F);
    // Version 4, revision 0, the flag that announces a footer, and the size. Header and footer
    // share these seven bytes and differ only in their three letters.
    const std::string tail = std::string(1, '\x04') + std::string(1, '\0') + std::string(1, '\x10') + syncsafe;
    // The ten bytes in place of a header keep the block's length, so the reader looks for the
    // header at the right byte and finds something else there.
    return (withHeader ? "ID3" + tail : std::string(10, 'x')) + std::string(body, 'b') + "3DI" + tail;
}

std::vector<std::string> TypesOf(const FileEnd& end)
{
    std::vector<std::string> types;
    for (const EndBlock& block : end.blocks)
        types.push_back(block.Type());
    return types;
}

// The last min(160, size) bytes, as the test is handed them.
bool EndsInTag(const std::string& bytes)
{
    // Never more than the file holds, so the subtraction below cannot wrap for short or empty
    // input. The whole size is passed beside the view, which does not tell by itself how many
    // bytes stand before it.
    const std::size_t look = std::min(bytes.size(), kID3v1TestBytes);
    return EndsInID3v1Tag(std::string_view(bytes).substr(bytes.size() - look), static_cast<std::int64_t>(bytes.size()));
}

struct TagTestRow {
    const char* name;
    std::string bytes;
    bool tagged;
};

class EndsInID3v1TagTest : public ::testing::TestWithParam<TagTestRow> {};

// Asks twice, with the tail alone and with the whole file, and expects the same answer, so the
// function must count its positions from the end of the view and not from its start.
TEST_P(EndsInID3v1TagTest, IsATagOnlyWhereNoApeTagHoldsTheBytes)
{
    EXPECT_EQ(EndsInTag(GetParam().bytes), GetParam().tagged);
    // Given more bytes than it needs, it looks at their end alone.
    EXPECT_EQ(EndsInID3v1Tag(GetParam().bytes, static_cast<std::int64_t>(GetParam().bytes.size())),
              GetParam().tagged);
}

std::string ApeWithTagAtMinus128()
{
    // One item whose value puts "TAG" 128 bytes before the end of the footer-only tag.
    std::string value(200, 'v');
    // The footer's 32 bytes follow the value, so 128 bytes before the end of the tag is 96 before
    // the end of the value: index 200 - 96 = 104.
    value.replace(value.size() - (128 - 32), 3, "TAG");
    Ape ape;
    ape.items = ApeItemBytes("Comment", value);
    return ape.Bytes();
}

// The header takes 32 bytes, the item 8 + 5 + 1 + 53 = 67 and the footer 32, which makes 131. The
// header's APETAGEX then begins at -131, and the TAG inside that word, three letters on, falls
// exactly at -128, where an ID3v1 tag would begin.
std::string ApeOfSize131()
{
    Ape ape;
    ape.header = true;
    ape.items = ApeItemBytes("Title", std::string(53, 't'));
    return ape.Bytes();
}

// The last column is the answer expected. It is false where the TAG at -128 belongs to an APE item
// or to the word APETAGEX, even with no valid footer behind that word. It is true where an APE
// footer is too broken to claim the bytes, and where a real ID3v1 tag follows a whole APE tag. The
// tests are named by index because the row names hold spaces, which GoogleTest does not accept in
// a test's name.
INSTANTIATE_TEST_SUITE_P(Files, EndsInID3v1TagTest, ::testing::Values(
    TagTestRow{"a tag after audio", kAudio + OldTag(), true},
    TagTestRow{"a file that is a tag", OldTag(), true},
    TagTestRow{"a file shorter than a tag", OldTag().substr(0, 127), false},
    TagTestRow{"no tag", kAudio, false},
    TagTestRow{"TAG one byte too early", kAudio + OldTag() + "x", false},
    TagTestRow{"the 131-byte APE tag's header is taken for a tag", kAudio + ApeOfSize131(), false},
    TagTestRow{"the 131-byte APE tag at the very start of a file", ApeOfSize131(), false},
    TagTestRow{"an APE item's TAG at -128 is taken for a tag", kAudio + ApeWithTagAtMinus128(), false},
    TagTestRow{"APETAGEX at -131 without a valid footer after it is taken for a tag",
               kAudio + "APETAGEX" + std::string(123, 'x'), false},
    TagTestRow{"an APE tag before the ID3v1 tag hides it", kAudio + ApeOfSize131() + OldTag(), true},
    TagTestRow{"an APE footer of a version unknown makes no APE tag", [] {
                   Ape ape;
                   ape.version = 3000;
                   // With the footer's 32 bytes these 96 make a tag of 128, so the TAG written
                   // below lands on the first item byte. Only the unknown version keeps the footer
                   // from claiming it.
                   ape.items = std::string(96, 'i');
                   std::string bytes = kAudio + ape.Bytes();
                   bytes.replace(bytes.size() - 128, 3, "TAG");
                   return bytes;
               }(), true},
    TagTestRow{"an APE footer whose size is past the file makes no APE tag", [] {
                   Ape ape;
                   // Far beyond the 1128 bytes of the whole file, so the footer cannot say where
                   // its tag begins and the TAG at -128 counts.
                   ape.size = 100000;
                   ape.items = std::string(96, 'i');
                   std::string bytes = kAudio + ape.Bytes();
                   bytes.replace(bytes.size() - 128, 3, "TAG");
                   return bytes;
               }(), true},
    TagTestRow{"a tag in a file of 130 bytes, too short for APETAGEX at -131", "xx" + OldTag(), true}),
    [](const auto& info) { return std::to_string(info.index); });

// What the reader must report for the bytes. In the rows with a damage text the types are empty,
// while tagged still follows the ID3v1 tag at the end: damage in front of that tag does not hide
// it.
struct CraftedRow {
    const char* name;
    std::string bytes;
    bool tagged;
    std::vector<std::string> types;  // the blocks found, in file order
    std::string damage;
};

class CraftedBlockTest : public ::testing::TestWithParam<CraftedRow> {};

// Every read the reader makes stays inside the file (FileEndOf raises for one that does not), and
// what it finds is the row's.
TEST_P(CraftedBlockTest, FindsTheBlocksOrSaysWhyNot)
{
    const CraftedRow& row = GetParam();
    const FileEnd end = FileEndOf(row.bytes);
    EXPECT_EQ(end.tag.has_value(), row.tagged);
    EXPECT_EQ(TypesOf(end), row.types);
    EXPECT_EQ(end.damage, row.damage);
    // Blocks stand one after the other up to the tag or the end of the file.
    std::int64_t at = end.blocks.empty() ? 0 : end.blocks.front().offset;
    for (const EndBlock& block : end.blocks) {
        EXPECT_EQ(block.offset, at) << block.Type();
        // A block of no bytes would leave the running position where it is and slip through the
        // offset check of the next one.
        EXPECT_GT(block.size, 0);
        at += block.size;
    }
    // The last block must end where the tag begins, or at the end of the file without one, so no
    // bytes are left unexplained between them. With no blocks the position is still 0 and says
    // nothing.
    if (!end.blocks.empty()) {
        EXPECT_EQ(at, static_cast<std::int64_t>(row.bytes.size()) - (end.tag ? 128 : 0));
    }
}

const std::string kTag = OldTag();
// The fields take 10 and 19 bytes, so the size says 11 + 29 = 40 and the whole block is 55 bytes
// long.
const std::string kLyrics = Lyrics3v2(Field("IND", "01") + Field("LYR", "[00:12]line"));

// Starts from a tag that is whole, so a row names only what it breaks. Bytes() works out the size
// afterwards, which means that changed items still get a true size unless the row sets one.
Ape ApeWith(const std::function<void(Ape&)>& change)
{
    Ape ape;
    change(ape);
    return ape;
}

// The sizes are picked to reach one check each. In a file of 10 + 51 + 128 = 189 bytes, an APE
// size of 5000 exceeds the file, while 100 fits the file but not the 61 bytes before the tag's
// end. 0xFFFFFFFF plus a header of 32 would wrap to 31 in 32 bits and look harmless. Six spare
// zeros are too few for the 8 bytes of a second item's size and flags. The Lyrics3 content ends at
// 1021, so a size of 40 points at byte 981 instead of 1000.
INSTANTIATE_TEST_SUITE_P(Blocks, CraftedBlockTest, ::testing::Values(
    CraftedRow{"an APE tag with header before the tag", kAudio + ApeWith([](Ape& a) { a.header = true; }).Bytes() + kTag,
               true, {"APEv2"}, ""},
    CraftedRow{"every kind in a row", kAudio + ID3v24(40) + Ape().Bytes() + kLyrics + TagPlus("t") + kTag, true,
               {"ID3v2.4", "APEv2", "Lyrics3v2", "TAG+"}, ""},
    CraftedRow{"a Lyrics3v1 block before the tag",
               kAudio + "LYRICSBEGIN" + "some lyrics" + "LYRICSEND" + kTag, true, {"Lyrics3v1"}, ""},
    CraftedRow{"a Lyrics3v1 block without a tag is not found", kAudio + "LYRICSBEGIN" + "lyrics" + "LYRICSEND",
               false, {}, ""},
    CraftedRow{"TAG+ without a tag after it is not found", kAudio + TagPlus("t"), false, {}, ""},
    CraftedRow{"TAG+ in a file of exactly TAG+ and a tag", TagPlus("t") + kTag, true, {"TAG+"}, ""},
    CraftedRow{"a zero-size APE item is an empty text",
               kAudio + ApeWith([](Ape& a) { a.items = ApeItemBytes("Empty", ""); }).Bytes(), false, {"APEv2"}, ""},
    CraftedRow{"an APE size past the file",
               kAudio.substr(0, 10) + ApeWith([](Ape& a) { a.size = 5000; }).Bytes() + kTag, true, {},
               "damaged APEv2 tag: its size (5000 bytes) is larger than the file"},
    CraftedRow{"an APE size past the bytes before it",
               kAudio.substr(0, 10) + ApeWith([](Ape& a) { a.size = 100; }).Bytes() + kTag, true, {},
               "damaged APEv2 tag: its size (100 bytes) is larger than the 61 bytes before its end"},
    CraftedRow{"an APE size that overflows 32 bits with its header",
               kAudio + ApeWith([](Ape& a) { a.size = 0xFFFFFFFF; a.header = true; }).Bytes(), false, {},
               "damaged APEv2 tag: its size (4294967295 bytes) is larger than the file"},
    CraftedRow{"an APE size smaller than its footer", kAudio + ApeWith([](Ape& a) { a.size = 10; }).Bytes() + kTag,
               true, {}, "damaged APEv2 tag: its size (10 bytes) is smaller than its footer"},
    CraftedRow{"an APE version unknown", kAudio + ApeWith([](Ape& a) { a.version = 3000; }).Bytes() + kTag, true, {},
               "damaged APE tag: its version (3000) is neither 1000 nor 2000"},
    CraftedRow{"an APE header where the footer stands",
               kAudio + ApeWith([](Ape& a) { a.extraFlags = 1u << 29; }).Bytes() + kTag, true, {},
               "damaged APEv2 tag: a header stands where its footer should"},
    CraftedRow{"an APE header named but missing",
               kAudio + ApeWith([](Ape& a) { a.header = true; a.headerMissing = true; }).Bytes() + kTag, true, {},
               "damaged APEv2 tag: its header is missing at byte 1000"},
    CraftedRow{"an APE item count too large", kAudio + ApeWith([](Ape& a) { a.count = 1000; }).Bytes() + kTag, true,
               {}, "damaged APEv2 tag: its item count (1000) does not fit its size (51 bytes)"},
    CraftedRow{"an APE item count larger than the items",
               kAudio + ApeWith([](Ape& a) { a.count = 2; a.items += std::string(6, '\0'); }).Bytes() + kTag, true,
               {}, "damaged APEv2 tag: item 2 runs past the tag"},
    CraftedRow{"an APE item's size past the tag",
               kAudio + ApeWith([](Ape& a) { a.items = ApeItemBytes("Title", "Hello", 0, 1000); }).Bytes() + kTag,
               true, {}, "damaged APEv2 tag: item 1 (Title, 1000 bytes) runs past the tag"},
    CraftedRow{"an APE item's size of 2^32-1",
               kAudio + ApeWith([](Ape& a) { a.items = ApeItemBytes("Title", "Hello", 0, 0xFFFFFFFF - 1); }).Bytes(),
               false, {}, "damaged APEv2 tag: item 1 (Title, 4294967294 bytes) runs past the tag"},
    CraftedRow{"an APE key without its zero",
               kAudio + ApeWith([](Ape& a) { a.items = LittleEndian(0) + LittleEndian(0) + "KeyWithoutEnd"; })
                            .Bytes() + kTag,
               true, {}, "damaged APEv2 tag: item 1's key has no end"},
    CraftedRow{"an empty APE key", kAudio + ApeWith([](Ape& a) { a.items = ApeItemBytes("", "Hello"); }).Bytes(),
               false, {}, "damaged APEv2 tag: item 1 has an empty key"},
    CraftedRow{"a Lyrics3 size of 999999", kAudio + Lyrics3v2(Field("IND", "00"), "999999") + kTag, true, {},
               "damaged Lyrics3v2 block: its size (999999 bytes) is larger than the file"},
    CraftedRow{"a Lyrics3 size that is no number", kAudio + Lyrics3v2(Field("IND", "00"), "00a040") + kTag, true, {},
               "damaged Lyrics3v2 block: its size \"00a040\" is not six digits"},
    CraftedRow{"a Lyrics3 size too small for LYRICSBEGIN", kAudio + Lyrics3v2("", "000005") + kTag, true, {},
               "damaged Lyrics3v2 block: its size (5 bytes) leaves no room for LYRICSBEGIN"},
    CraftedRow{"a Lyrics3 size that misses LYRICSBEGIN", kAudio + Lyrics3v2(Field("IND", "00"), "000040") + kTag,
               true, {}, "damaged Lyrics3v2 block: no LYRICSBEGIN at byte 981"},
    CraftedRow{"a Lyrics3 field past the block", kAudio + Lyrics3v2("LYR99999abc") + kTag, true, {},
               "damaged Lyrics3v2 block: its field LYR (99999 bytes) runs past the block"},
    CraftedRow{"a Lyrics3 field without ID and size", kAudio + Lyrics3v2("lyr00003abc") + kTag, true, {},
               "damaged Lyrics3v2 block: no field ID and five-digit size at byte 1011"},
    CraftedRow{"a Lyrics3v1 end without its beginning", kAudio + "lyrics" + "LYRICSEND" + kTag, true, {},
               "damaged Lyrics3v1 block: no LYRICSBEGIN within 5100 bytes before LYRICSEND"},
    CraftedRow{"Lyrics3v1 lyrics longer than 5100 bytes",
               "LYRICSBEGIN" + std::string(5101, 'l') + "LYRICSEND" + kTag, true, {},
               "damaged Lyrics3v1 block: no LYRICSBEGIN within 5100 bytes before LYRICSEND"},
    CraftedRow{"an ID3v2.4 footer whose size is past the file", kAudio + ID3v24(10, true, 0x0FFFFFFF), false, {},
               "damaged ID3v2.4 tag: its size (268435455 bytes) is larger than the file"},
    CraftedRow{"an ID3v2.4 footer without its header", kAudio + ID3v24(10, false) + kTag, true, {},
               "damaged ID3v2.4 tag: its header is missing at byte 1000"},
    CraftedRow{"3DI in audio is no footer", kAudio + "3DI" + std::string(7, '\xff'), false, {}, ""},
    CraftedRow{"blocks without end are read up to a limit", [] {
                   // Twenty whole blocks are more than the reader takes. It stops at kMostBlocks
                   // without calling that damage, and since the test wants the blocks found to
                   // reach up to the tag, they must be the last ones of the file.
                   std::string bytes = kAudio;
                   for (int i = 0; i < 20; ++i)
                       bytes += kLyrics;
                   return bytes + kTag;
               }(), true, std::vector<std::string>(kMostBlocks, "Lyrics3v2"), ""}),
    [](const auto& info) { return std::to_string(info.index); });

// What the reads of a file hand back, and how many bytes they asked for.
struct CountedReads {
    std::string bytes;
    int reads = 0;
    std::int64_t read = 0;
    std::int64_t firstAt = -1;
    // Serves the reader from memory and counts what it asks for. A request outside the bytes
    // throws, so a size that lies cannot lead to a wrong read unnoticed. The counters add up over
    // calls; a fresh object is needed for a fresh count.
    FileEnd Read()
    {
        return ReadFileEnd(static_cast<std::int64_t>(bytes.size()), [this](std::int64_t at, char* buffer, std::size_t count) {
            if (at < 0 || at + static_cast<std::int64_t>(count) > static_cast<std::int64_t>(bytes.size()))
                throw std::logic_error("a read outside the file");
            if (firstAt < 0)
                firstAt = at;
            ++reads;
            read += static_cast<std::int64_t>(count);
            std::memcpy(buffer, bytes.data() + at, count);
        });
    }
};

TEST(FileEndReadsTest, OneReadOfTheLastBytesAnswersAFileWithoutBlocks)
{
    // Besides files with and without a tag, the rows hold an empty file and one of 5 bytes. The
    // empty one needs no read at all, hence at most one read below, and the bytes read must be the
    // smaller of the file's size and kFirstReadBytes.
    for (const std::string& bytes : {kAudio + kTag, kAudio, std::string(), kTag.substr(0, 5)}) {
        CountedReads file{bytes};
        const FileEnd end = file.Read();
        EXPECT_TRUE(end.blocks.empty());
        EXPECT_LE(file.reads, 1) << bytes.size();
        EXPECT_EQ(file.read, std::min<std::int64_t>(static_cast<std::int64_t>(bytes.size()), kFirstReadBytes));
    }
}

// A text value over 64 KiB, and a binary one, are named with their size and never read.
TEST(FileEndReadsTest, LargeAndBinaryValuesAreNotLoaded)
{
    Ape ape;
    // Must match the three items below, or the tag is reported as damaged before any value is
    // looked at.
    ape.count = 3;
    ape.items = ApeItemBytes("Lyrics", std::string(200000, 'L')) + ApeItemBytes("Cover Art (Front)",
                                                                                 std::string(300000, 'C'), 1u << 1) +
                ApeItemBytes("Title", "Small");
    CountedReads file{kAudio + ape.Bytes() + kTag};
    const FileEnd end = file.Read();
    ASSERT_EQ(TypesOf(end), std::vector<std::string>{"APEv2"}) << end.damage;
    const std::vector<ApeItem>& items = end.blocks[0].ape->items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].key, "Lyrics");
    EXPECT_EQ(items[0].size, 200000u);
    EXPECT_FALSE(items[0].loaded);
    EXPECT_TRUE(items[0].value.empty());
    EXPECT_EQ(items[1].kind, ApeItem::Binary);
    EXPECT_EQ(items[1].size, 300000u);
    EXPECT_FALSE(items[1].loaded);
    // The small text after the two skipped values shows that the reader steps over them by their
    // sizes and still finds the next item.
    EXPECT_EQ(items[2].value, "Small");
    EXPECT_TRUE(items[2].loaded);
    // The bound is 262,144 bytes, less than the 300,000 of the cover, so reading that value even
    // once would break it.
    EXPECT_LT(file.read, 4 * 64 * 1024) << "the values skipped are not read";
}

// The blocks that the script beside the fixtures wrote as their formats lay them out, read through
// the open file.
TEST(FileEndFixtureTest, LyricsAndTagPlusBlocksAreReadFieldByField)
{
    const FileEnd lyrics = ReadFileEnd(TagStoreFixturePath("lyrics3v2.mp3"));
    ASSERT_TRUE(lyrics.tag.has_value());
    EXPECT_EQ(FieldsOf(*lyrics.tag).title, "With lyrics");
    ASSERT_EQ(TypesOf(lyrics), std::vector<std::string>{"Lyrics3v2"}) << lyrics.damage;
    EXPECT_EQ(lyrics.blocks[0].offset, 4178);
    // LYRICSBEGIN takes 11 bytes, the fields 10 + 45 + 22 + 20, the six digits and LYRICS200 15:
    // together 123.
    EXPECT_EQ(lyrics.blocks[0].size, 123);
    const Lyrics3Block& v2 = *lyrics.blocks[0].lyrics;
    EXPECT_TRUE(v2.hasTimeStamps);
    ASSERT_EQ(v2.fields.size(), 4u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"IND", "01"}, {"LYR", "[00:12]First line\r\n[00:15]Second line"}, {"INF", "Lyrics by hand"},
        {"ETT", "Lyrics title"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(v2.fields[i].id, expected[i].first);
        EXPECT_EQ(v2.fields[i].value, expected[i].second);
    }

    const FileEnd old = ReadFileEnd(TagStoreFixturePath("lyrics3v1.mp3"));
    ASSERT_EQ(TypesOf(old), std::vector<std::string>{"Lyrics3v1"}) << old.damage;
    EXPECT_EQ(old.blocks[0].offset, 4178);
    // LYRICSBEGIN, the lyrics with their line break, and LYRICSEND. The old form stores no size,
    // so the block's extent comes from finding both marks.
    EXPECT_EQ(old.blocks[0].size, 11 + 28 + 9);
    EXPECT_FALSE(old.blocks[0].lyrics->hasTimeStamps);
    ASSERT_EQ(old.blocks[0].lyrics->fields.size(), 1u);
    EXPECT_EQ(old.blocks[0].lyrics->fields[0].value, "Plain lyrics\r\nwithout stamps");

    const FileEnd plus = ReadFileEnd(TagStoreFixturePath("tagplus.mp3"));
    ASSERT_EQ(TypesOf(plus), (std::vector<std::string>{"Lyrics3v2", "TAG+"})) << plus.damage;
    EXPECT_FALSE(plus.blocks[0].lyrics->hasTimeStamps) << "IND's second flag is 0, LYR has no [mm:ss]";
    // The Lyrics3v2 block in front takes 58 bytes, and TAG+ begins right behind it.
    EXPECT_EQ(plus.blocks[1].offset, 4178 + 58);
    const ExtendedTag& extended = *plus.blocks[1].extended;
    EXPECT_EQ(extended.title, "A title longer than thirty bytes, in TAG+");
    EXPECT_EQ(extended.artist, "Extended artist");
    EXPECT_EQ(extended.album, "Extended album");
    EXPECT_EQ(extended.speed, 3);
    EXPECT_EQ(extended.genre, "Psychedelic Trance");
    EXPECT_EQ(extended.startTime, "000:05");
    EXPECT_EQ(extended.endTime, "004:01");
}

// Runs the command and gives what it printed.
std::string Output(const std::string& command)
{
    // The pipe is closed on each way out, also when an append throws. The command's exit status is
    // dropped, so a failure can be seen only in what was printed.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string out;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        out.append(buffer, got);
    return out;
}

// Gives lower-case digits, as Python's hex() does, so that both sides compare as plain text and a
// tab or line break in a value cannot upset the lines.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        // Where char is signed, 0xC3 is -61 and shifting it would give -4, an index before the
        // table; the cast makes it 195 and the digit 12, "c".
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

struct ApeFixture {
    const char* name;
    bool tagged;
    std::string someItem;  // a line mutagen must print, so that an empty answer does not pass
};

class ApeFixtureTest : public ::testing::TestWithParam<ApeFixture> {};

// Our items equal mutagen's, key for key: texts as their UTF-8 bytes, binary values by size (ours
// are not loaded).
TEST_P(ApeFixtureTest, ItemsAreThoseMutagenReads)
{
#ifdef _WIN32
    GTEST_SKIP() << "mutagen, the oracle, runs on Linux";
#else
    const std::string path = TagStoreFixturePath(GetParam().name);
    const FileEnd end = ReadFileEnd(path);
    EXPECT_EQ(end.tag.has_value(), GetParam().tagged);
    ASSERT_EQ(TypesOf(end), std::vector<std::string>{"APEv2"}) << end.damage;
    std::vector<ApeItem> items = end.blocks[0].ape->items;
    // Sorted by key as the script sorts its own, since the order in the file is not what is
    // compared.
    std::sort(items.begin(), items.end(), [](const ApeItem& a, const ApeItem& b) { return a.key < b.key; });
    std::string ours;
    // One line per item: key, kind as a number, then the value in hex or its size. It must match
    // the script's print character for character, so a change to either format needs the same
    // change in the other.
    for (const ApeItem& item : items)
        ours += item.key + "\t" + std::to_string(static_cast<int>(item.kind)) + "\t" +
                (item.kind == ApeItem::Text ? Hex(item.value) : std::to_string(item.size)) + "\n";
    std::string theirs;
    const std::string script =
        "import sys, mutagen.apev2 as a\n"
        "t = a.APEv2(sys.argv[1])\n"
        "for k in sorted(t.keys()):\n"
        "    v = t[k]\n"
        "    data = v.value.hex() if v.kind == a.BINARY else v.value.encode('utf-8').hex()\n"
        "    print(k, v.kind, len(v.value) if v.kind == a.BINARY else data, sep='\\t')\n";
    ::setenv("QUILLMARK_SCRIPT", script.c_str(), 1);
    // The shell expands the variable inside double quotes without parsing the result again, so the
    // script's own quotes and line breaks reach Python unchanged. The path stands in single quotes
    // and must not contain one. Errors are sent to the same output, so a missing mutagen fails the
    // comparison and shows its message.
    theirs = Output("/usr/bin/python3 -c \"$QUILLMARK_SCRIPT\" '" + path + "' 2>&1");
    ::unsetenv("QUILLMARK_SCRIPT");
    EXPECT_EQ(ours, theirs);
    EXPECT_NE(theirs.find(GetParam().someItem), std::string::npos) << theirs;
#endif
}

// Texts are expected in hex and the cover by its size, 522 bytes. The last title is 53 bytes long,
// like the one in ApeOfSize131, so this file puts the same 131-byte case through a tag that
// mutagen can read.
INSTANTIATE_TEST_SUITE_P(Writers, ApeFixtureTest, ::testing::Values(
    ApeFixture{"ape-mutagen.mp3", true, "REPLAYGAIN_TRACK_GAIN\t0\t" + Hex("-6.54 dB") + "\n"},
    ApeFixture{"ape-mutagen-untagged.mp3", false, "Cover Art (Front)\t1\t522\n"},
    ApeFixture{"ape-131.mp3", false, "Title\t0\t" + Hex("A title that fills this APE tag to 131 bytes exactly!") + "\n"}),
    [](const auto& info) { return std::to_string(info.index); });

} // namespace
} // namespace quillmark
