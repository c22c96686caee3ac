// SPDX-License-Identifier: MIT
#include "tagstore/ID3v1Tag.h"
#include "tagstore/FileEnd.h"

#include "platform/IoError.h"

#include "support/NamedRows.h"
#include "support/TempDir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

namespace quillmark {
namespace {

using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::TempDir;
using testing::WriteBytes;

// 128 bytes, written out by hand: "TAG", zeros, and the given texts at their offsets.
std::string Bytes(std::initializer_list<std::pair<std::size_t, std::string>> parts)
{
    std::string bytes(128, '\0');
    bytes.replace(0, 3, "TAG");
    // Each replace takes out as many bytes as it puts in, so the length stays 128 only while a
    // text ends by offset 128. A zero byte cannot be given as a literal, which would become an
    // empty text; zeros are left to the fill above.
    for (const auto& [offset, text] : parts)
        bytes.replace(offset, text.size(), text);
    return bytes;
}

// Copies as many bytes as the record holds without checking the string's length, so a shorter
// string would be read past its end. The letters TAG are not asked for; SetTextTest relies on
// that.
TagRecord RecordFrom(const std::string& bytes)
{
    TagRecord record;
    std::memcpy(record.bytes.data(), bytes.data(), record.bytes.size());
    return record;
}

// The length is passed along because records contain zero bytes; built from the pointer alone, the
// string would end at the first of them.
std::string BytesOf(const TagRecord& record)
{
    return std::string(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
}

// The two comments agree in their first 28 bytes, so cutting the longer gives the shorter. From
// offset 97 on, the y and z fall on 125 and 126, where ID3v1.1 has its marker and track.
const std::string kComment28(28, 'c');
const std::string kComment30 = std::string(28, 'c') + "yz";

// A record whose bytes are the fields' exact form: read, it gives the fields; made from the fields,
// it gives these bytes again.
struct FieldsCase {
    const char* name; // the fault the row catches
    std::string bytes;
    ID3v1Fields fields;
};

class ID3v1FieldsTest : public ::testing::TestWithParam<FieldsCase> {};

TEST_P(ID3v1FieldsTest, ReadAndMadeByteForByte)
{
    const FieldsCase& c = GetParam();
    EXPECT_EQ(FieldsOf(RecordFrom(c.bytes)), c.fields);
    EXPECT_EQ(BytesOf(RecordOf(c.fields)), c.bytes);
}

// Bytes 125 and 126 decide the form together: zero then 7 is track 7, zero then zero is a plain
// ID3v1 comment, and y then z is comment text although z is not zero. Bytes are read unsigned, so
// 0xFF is 255 as track and as genre.
INSTANTIATE_TEST_SUITE_P(Forms, ID3v1FieldsTest, ::testing::Values(
    FieldsCase{"texts_at_the_wrong_offsets",
               Bytes({{3, "Title"}, {33, "Artist"}, {63, "Album"}, {93, "1999"}, {97, "Comment"}, {127, "\x11"}}),
               {"Title", "Artist", "Album", "1999", "Comment", false, 0, 17}},
    FieldsCase{"a_full_field_read_past_its_width",
               Bytes({{3, std::string(30, 't')}, {33, std::string(30, 'a')}, {63, std::string(30, 'l')},
                      {93, "2004"}, {97, kComment30}, {127, "\xFF"}}),
               {std::string(30, 't'), std::string(30, 'a'), std::string(30, 'l'), "2004", kComment30, false, 0, 255}},
    FieldsCase{"v11_marker_and_track_not_read", Bytes({{97, kComment28}, {126, "\x07"}, {127, "\x02"}}),
               {"", "", "", "", kComment28, true, 7, 2}},
    FieldsCase{"track_255_taken_for_no_track", Bytes({{97, "Short"}, {126, "\xFF"}}),
               {"", "", "", "", "Short", true, 255, 0}},
    FieldsCase{"marker_not_zero_taken_for_v11", Bytes({{97, kComment30}}), {"", "", "", "", kComment30, false, 0, 0}},
    FieldsCase{"track_zero_taken_for_v11", Bytes({{97, kComment28}}), {"", "", "", "", kComment28, false, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordOfTest, CutsEachTextToItsWidthAndTheCommentToTheForm)
{
    // Each excess would show elsewhere: the 31st t at 33 in the empty artist, the fifth digit of
    // 19999 at 97 in the comment, the comment's y and z on marker and track.
    ID3v1Fields fields{std::string(31, 't'), "", "", "19999", kComment30, true, 9, 0};
    EXPECT_EQ(BytesOf(RecordOf(fields)),
              Bytes({{3, std::string(30, 't')}, {93, "1999"}, {97, kComment28}, {126, "\x09"}}))
        << "an ID3v1.1 comment keeps 28 bytes; the marker and the track follow";
    // The track in the fields is still 9; with the flag off it must not be written, and byte 126
    // holds the comment's z.
    fields.v11 = false;
    EXPECT_EQ(BytesOf(RecordOf(fields)), Bytes({{3, std::string(30, 't')}, {93, "1999"}, {97, kComment30}}))
        << "an ID3v1 comment has 30 bytes and no track";
}

TEST(SetFormTest, ChangesOnlyTheMarkerAndTheTrack)
{
    const std::string v1 = Bytes({{3, "T"}, {97, kComment30}, {127, "\x05"}});
    TagRecord record = RecordFrom(v1);
    // Marker and track replace the y and z at 125 and 126, so going back to ID3v1 below leaves
    // zeros there and does not bring the letters back.
    record.SetForm(true, 3);
    EXPECT_EQ(BytesOf(record), Bytes({{3, "T"}, {97, kComment28}, {126, "\x03"}, {127, "\x05"}}));
    record.SetForm(false);
    EXPECT_EQ(BytesOf(record), Bytes({{3, "T"}, {97, kComment28}, {127, "\x05"}})) << "the track goes";
    record = RecordFrom(v1);
    // Here byte 125 is y, so byte 126 is text and not a track to be wiped: what clearing does
    // depends on the form the record has.
    record.SetForm(false);
    EXPECT_EQ(BytesOf(record), v1) << "an ID3v1 record's comment bytes 125 and 126 stay";
}

// A text one byte wider than its field fills the field and leaves every byte around it alone: the
// next field, and for the ID3v1.1 comment's 28 bytes the marker. The record's other bytes are
// 0xEE, so that a spilled byte or a zero written past the field shows.
TEST(SetTextTest, ATextOneByteWiderThanItsFieldStaysInIt)
{
    struct Field {
        const char* name;
        std::size_t offset;
        std::size_t width;
    };
    const Field fields[] = {{"title into artist", TagRecord::kTitle, TagRecord::kTextWidth},
                            {"artist into album", TagRecord::kArtist, TagRecord::kTextWidth},
                            {"album into year", TagRecord::kAlbum, TagRecord::kTextWidth},
                            {"year into comment", TagRecord::kYear, TagRecord::kYearWidth},
                            {"ID3v1 comment into genre", TagRecord::kComment, TagRecord::CommentWidth(false)},
                            {"ID3v1.1 comment into the marker", TagRecord::kComment, TagRecord::CommentWidth(true)}};
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        const std::string before(128, '\xEE');
        TagRecord record = RecordFrom(before);
        record.SetText(field.offset, field.width, std::string(field.width + 1, 'x'));
        std::string expected = before;
        expected.replace(field.offset, field.width, std::string(field.width, 'x'));
        EXPECT_EQ(BytesOf(record), expected);
        // Starts from 0xEE again, so that this call has to write each padding zero itself: for the
        // four-byte year, one x and three zeros.
        record = RecordFrom(before);
        record.SetText(field.offset, field.width, "x");
        expected = before;
        expected.replace(field.offset, field.width, "x" + std::string(field.width - 1, '\0'));
        EXPECT_EQ(BytesOf(record), expected) << "a short text is padded with zeros to its field's end only";
    }
}

struct TrailingCase {
    const char* name; // the fault the row catches
    std::string bytes;
    bool tagged;
};

class FileEndTagTest : public ::testing::TestWithParam<TrailingCase> {};

TEST_P(FileEndTagTest, GivesTheLast128BytesWhenTheyBeginWithTag)
{
    TempDir dir;
    const TrailingCase& c = GetParam();
    WriteBytes(dir / "f.mp3", c.bytes);
    const std::optional<TagRecord> tag = ReadFileEnd(dir / "f.mp3").tag;
    // Stops on a mismatch, so the substr below runs only for rows with a tag; these hold at least
    // 128 bytes and its subtraction cannot wrap.
    ASSERT_EQ(tag.has_value(), c.tagged);
    if (tag) {
        EXPECT_EQ(BytesOf(*tag), c.bytes.substr(c.bytes.size() - 128));
    }
    // The same reading of bytes already read: the tag ending the tail, and none past its end.
    EXPECT_EQ(TagAt(c.bytes, c.bytes.size() >= 128 ? c.bytes.size() - 128 : 0).has_value(), c.tagged);
    // One byte later only 127 bytes are left. In the 103-byte row the unsigned subtraction wraps
    // to a huge offset, which must find nothing either.
    EXPECT_FALSE(TagAt(c.bytes, c.bytes.size() - 127).has_value()) << "fewer than 128 bytes are no tag";
}

// In the last row the file has 1003 bytes, so the tag is looked for at 875 and the TAG at 0 does
// not count.
INSTANTIATE_TEST_SUITE_P(Files, FileEndTagTest, ::testing::Values(
    TrailingCase{"tag_not_found_after_audio", PatternBytes(1000) + OldTag(), true},
    TrailingCase{"exactly_a_tag_not_found", OldTag(), true},
    TrailingCase{"small_letters_taken_for_a_tag", PatternBytes(1000) + "tag" + std::string(125, 'x'), false},
    TrailingCase{"last_letter_not_compared", PatternBytes(1000) + "TAx" + std::string(125, 'x'), false},
    TrailingCase{"first_letter_not_compared", PatternBytes(1000) + "xAG" + std::string(125, 'x'), false},
    TrailingCase{"shorter_file_taken_for_a_tag", "TAG" + std::string(100, 'x'), false},
    TrailingCase{"tag_too_early_taken", "TAG" + PatternBytes(1000), false}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file raises, whereas a file that is too short or untagged gives an empty tag, as the
// rows above show.
TEST(FileEndTagTest, MissingFileRaises)
{
    TempDir dir;
    EXPECT_THROW(ReadFileEnd(dir / "gone.mp3"), IoError);
}

} // namespace
} // namespace quillmark
