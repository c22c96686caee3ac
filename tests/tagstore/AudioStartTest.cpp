// SPDX-License-Identifier: MIT
// Where the audio begins and what its first frame says: frame headers decoded by the table of the
// format, crafted files that hide, cut or fake a frame, and real files made by LAME, read by the
// reader and (on Linux) by mutagen, an independent one, whose answers must agree.
#include "tagstore/AudioStart.h"
#include "tagstore/ID3v2Tag.h"

#include "support/NamedRows.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace quillmark {
namespace {

using testing::TagStoreFixturePath;
using testing::PrintTo;
using testing::ReadBytes;

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

// A frame of the header's length: its 4 bytes, then zeros, with text written at offset.
std::string Frame(const std::string& header, const std::string& text = {}, std::size_t offset = 36)
{
    const std::optional<MpegFrameHeader> parsed = ParseFrameHeader(header);
    if (!parsed)
        throw std::logic_error("not a frame header");
    std::string frame = header + std::string(static_cast<std::size_t>(parsed->Length()) - 4, '\0');
    frame.replace(offset, text.size(), text);
    return frame;
}

std::string BigEndian(std::uint32_t value)
{
    return Bytes({static_cast<int>(value >> 24), static_cast<int>((value >> 16) & 0xFF),
                  static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF)});
}

// MPEG-1 Layer III, 128 kbit/s, 44100 Hz, stereo, no padding: 417 bytes a frame.
const std::string kHeader128 = Bytes({0xFF, 0xFB, 0x90, 0x00});

std::string Frames128(int count)
{
    std::string frames;
    for (int i = 0; i < count; ++i)
        frames += Frame(kHeader128);
    return frames;
}

// An ID3v2 header of the version and flags, for size bytes after it (syncsafe).
std::string Id3v2Header(int major, int flags, std::uint32_t size)
{
    return "ID3" + Bytes({major, 0, flags, static_cast<int>((size >> 21) & 0x7F), static_cast<int>((size >> 14) & 0x7F),
                          static_cast<int>((size >> 7) & 0x7F), static_cast<int>(size & 0x7F)});
}

struct HeaderCase {
    const char* name;
    std::string bytes;
    bool valid;
    MpegVersion version = MpegVersion::Mpeg1;
    int layer = 0, kbps = 0, rate = 0, length = 0, samples = 0;
    ChannelMode mode = ChannelMode::Stereo;
};

class FrameHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(FrameHeaderTest, DecodesEachFieldByTheFormatsTables)
{
    const HeaderCase& row = GetParam();
    const std::optional<MpegFrameHeader> header = ParseFrameHeader(row.bytes);
    ASSERT_EQ(header.has_value(), row.valid);
    if (!row.valid)
        return;
    EXPECT_EQ(header->version, row.version);
    EXPECT_EQ(header->layer, row.layer);
    EXPECT_EQ(header->bitrateKbps, row.kbps);
    EXPECT_EQ(header->sampleRate, row.rate);
    EXPECT_EQ(header->Length(), row.length);
    EXPECT_EQ(header->SamplesPerFrame(), row.samples);
    EXPECT_EQ(header->channelMode, row.mode);
}

using MV = MpegVersion;
using CM = ChannelMode;
INSTANTIATE_TEST_SUITE_P(Headers, FrameHeaderTest, ::testing::Values(
    HeaderCase{"mpeg1_layer3_128", kHeader128, true, MV::Mpeg1, 3, 128, 44100, 417, 1152, CM::Stereo},
    HeaderCase{"padding_adds_a_byte", Bytes({0xFF, 0xFB, 0x92, 0x40}), true, MV::Mpeg1, 3, 128, 44100, 418, 1152,
               CM::JointStereo},
    HeaderCase{"mpeg1_layer3_320_at_48000_mono", Bytes({0xFF, 0xFB, 0xE4, 0xC0}), true, MV::Mpeg1, 3, 320, 48000, 960,
               1152, CM::Mono},
    HeaderCase{"mpeg2_layer3_80_at_22050", Bytes({0xFF, 0xF3, 0x90, 0x80}), true, MV::Mpeg2, 3, 80, 22050, 261, 576,
               CM::DualChannel},
    HeaderCase{"mpeg25_layer3_8_at_8000", Bytes({0xFF, 0xE3, 0x18, 0xC0}), true, MV::Mpeg25, 3, 8, 8000, 72, 576,
               CM::Mono},
    HeaderCase{"layer2_160", Bytes({0xFF, 0xFD, 0x90, 0x00}), true, MV::Mpeg1, 2, 160, 44100, 522, 1152, CM::Stereo},
    HeaderCase{"layer1_288_in_slots_of_4", Bytes({0xFF, 0xFF, 0x90, 0x00}), true, MV::Mpeg1, 1, 288, 44100, 312, 384,
               CM::Stereo},
    HeaderCase{"mpeg2_layer1_table", Bytes({0xFF, 0xF7, 0x90, 0x00}), true, MV::Mpeg2, 1, 144, 22050, 312, 384,
               CM::Stereo},
    HeaderCase{"reserved_version", Bytes({0xFF, 0xEB, 0x90, 0x00}), false},
    HeaderCase{"reserved_layer", Bytes({0xFF, 0xF9, 0x90, 0x00}), false},
    HeaderCase{"bitrate_index_15", Bytes({0xFF, 0xFB, 0xF0, 0x00}), false},
    HeaderCase{"free_format_bitrate", Bytes({0xFF, 0xFB, 0x00, 0x00}), false},
    HeaderCase{"reserved_sample_rate", Bytes({0xFF, 0xFB, 0x9C, 0x00}), false},
    HeaderCase{"sync_of_10_bits", Bytes({0xFF, 0xDB, 0x90, 0x00}), false},
    HeaderCase{"three_bytes", Bytes({0xFF, 0xFB, 0x90}), false}));

// A file's bytes, where the audio ends, and what the reader must find there.
struct CraftedCase {
    const char* name;
    std::string bytes;
    std::int64_t trailing;  // bytes after the audio (an ID3v1 tag)
    std::int64_t audioStart;
    int id3v2Tags;
    std::optional<std::int64_t> frameOffset;
    std::string damage;  // the start of the reason; empty for none
};

class CraftedFileTest : public ::testing::TestWithParam<CraftedCase> {};

TEST_P(CraftedFileTest, FindsTheFirstFrameThatTheNextOneConfirms)
{
    const CraftedCase& row = GetParam();
    const auto end = static_cast<std::int64_t>(row.bytes.size()) - row.trailing;
    const AudioStart audio = ReadAudioStart(row.bytes, end);
    EXPECT_EQ(audio.audioStart, row.audioStart);
    EXPECT_EQ(audio.id3v2Tags, row.id3v2Tags);
    EXPECT_EQ(audio.frameOffset, row.frameOffset);
    EXPECT_EQ(audio.frame.has_value(), row.frameOffset.has_value());
    EXPECT_EQ(audio.damage.substr(0, row.damage.size()), row.damage) << audio.damage;
    EXPECT_EQ(audio.damage.empty(), row.damage.empty()) << audio.damage;

    // The same bytes through a file: the same answer from the file's reads.
    testing::TempDir dir;
    const std::string path = dir / "crafted.mp3";
    testing::WriteBytes(path, row.bytes);
    File file = File::OpenForReading(path);
    const AudioStart read = ReadAudioStart(file, end);
    EXPECT_EQ(read.frameOffset, audio.frameOffset);
    EXPECT_EQ(read.audioStart, audio.audioStart);
    EXPECT_EQ(read.damage, audio.damage);
}

std::string Tagged(const std::string& audio)
{
    return audio + "TAG" + std::string(125, 'x');
}

INSTANTIATE_TEST_SUITE_P(Files, CraftedFileTest, ::testing::Values(
    CraftedCase{"a_file_of_zeros", std::string(10000, '\0'), 0, 0, 0, std::nullopt, ""},
    CraftedCase{"an_empty_file", "", 0, 0, 0, std::nullopt, ""},
    CraftedCase{"frames_from_the_first_byte", Frames128(3), 0, 0, 0, 0, ""},
    // A header whose frame's end holds no header of the same stream is junk, however valid it is.
    CraftedCase{"a_false_sync_in_junk", std::string(100, 'j') + kHeader128 + std::string(900, 'j') + Frames128(3), 0, 0,
                0, 1004, ""},
    CraftedCase{"a_sync_followed_by_another_stream",
                Frame(kHeader128) + Frame(Bytes({0xFF, 0xF3, 0x90, 0x80})) + std::string(500, '\0') + Frames128(2), 0,
                0, 0, 417 + 261 + 500, ""},
    CraftedCase{"one_frame_that_ends_the_audio", Tagged(Frame(kHeader128)), 128, 0, 0, 0, ""},
    CraftedCase{"a_truncated_frame", std::string(7, '\0') + Frame(kHeader128).substr(0, 300), 0, 0, 0, std::nullopt,
                "damaged MPEG audio: the frame at byte 7 is cut short"},
    // Only the first header met tells of a cut: one after a sync in junk may be junk too.
    CraftedCase{"a_cut_header_after_a_false_sync", std::string(100, 'j') + kHeader128 + std::string(900, 'j') +
                                                        Frame(kHeader128).substr(0, 300),
                0, 0, 0, std::nullopt, ""},
    CraftedCase{"the_audio_end_cuts_the_frame", Tagged(Frame(kHeader128).substr(0, 400)), 128, 0, 0, std::nullopt,
                "damaged MPEG audio: the frame at byte 0 is cut short"},
    CraftedCase{"an_id3v2_tag_in_front", Id3v2Header(3, 0, 50) + std::string(50, '\0') + Frames128(2), 0, 60, 1, 60,
                ""},
    CraftedCase{"a_2_4_footer_counts_10_more", Id3v2Header(4, 0x10, 40) + std::string(40, '\0') + "3DI" +
                                                   std::string(7, '\0') + Frames128(2),
                0, 60, 1, 60, ""},
    CraftedCase{"the_footer_flag_of_2_3_is_none", Id3v2Header(3, 0x10, 40) + std::string(40, '\0') + Frames128(2), 0,
                50, 1, 50, ""},
    CraftedCase{"a_second_tag_right_after_the_first", Id3v2Header(3, 0, 20) + std::string(20, '\0') +
                                                           Id3v2Header(4, 0, 5) + std::string(5, '\0') + Frames128(2),
                0, 45, 2, 45, ""},
    CraftedCase{"zero_padding_after_the_tag", Id3v2Header(3, 0, 20) + std::string(20 + 700, '\0') + Frames128(2), 0,
                30, 1, 730, ""},
    // The tag's size beyond the 4 KiB read first: the audio's head is read from its own start.
    CraftedCase{"a_tag_longer_than_the_head", Id3v2Header(3, 0, 9000) + std::string(9000, '\0') + Frames128(2), 0,
                9010, 1, 9010, ""},
    CraftedCase{"a_second_tag_past_the_head", Id3v2Header(3, 0, 5000) + std::string(5000, '\0') +
                                                   Id3v2Header(3, 0, 10) + std::string(10, '\0') + Frames128(2),
                0, 5030, 2, 5030, ""},
    // The second tag's header across the end of the head: read again from its start.
    CraftedCase{"a_second_header_across_the_heads_end", Id3v2Header(3, 0, 4080) + std::string(4080, '\0') +
                                                             Id3v2Header(3, 0, 10) + std::string(10, '\0') + Frames128(2),
                0, 4110, 2, 4110, ""},
    CraftedCase{"frames_after_10_kib_of_zeros", std::string(10240, '\0') + Frames128(2), 0, 0, 0, 10240, ""},
    CraftedCase{"frames_past_the_search_distance", std::string(66000, '\0') + Frames128(2), 0, 0, 0, std::nullopt, ""},
    CraftedCase{"a_tag_size_past_the_file", Id3v2Header(3, 0, 5000) + Frames128(2), 0, 0, 0, std::nullopt,
                "damaged ID3v2 tag: it ends at byte 5010, past the end of the file"},
    CraftedCase{"a_size_that_is_not_syncsafe", "ID3" + Bytes({3, 0, 0, 0, 0, 0x80, 0}) + Frames128(2), 0, 0, 0,
                std::nullopt, "damaged ID3v2 tag: its size is not a syncsafe integer"},
    CraftedCase{"an_unknown_version", "ID3" + Bytes({9, 0, 0, 0, 0, 0, 0}) + Frames128(2), 0, 0, 0, std::nullopt,
                "damaged ID3v2 tag: its version 2.9"}));

// The audio's step over the ID3v2 tags reads their headers as the tag's reader does: the damage of
// the tag the file begins with is the reader's, word for word, and marked as that tag's, so that
// show tells it once; a second tag's is not marked, since no listing shows that tag.
TEST(AudioStartTest, TheFirstTagsDamageIsTheTagReadersOwn)
{
    const std::pair<const char*, std::string> rows[] = {
        {"a tag past the end", Id3v2Header(3, 0, 5000) + Frames128(2)},
        {"a size that is not syncsafe", "ID3" + Bytes({3, 0, 0, 0, 0, 0x80, 0}) + Frames128(2)},
        {"version 2.9", "ID3" + Bytes({9, 0, 0, 0, 0, 0, 0}) + Frames128(2)},
        {"revision 255", "ID3" + Bytes({3, 0xFF, 0, 0, 0, 0, 0}) + Frames128(2)},
    };
    for (const auto& [name, bytes] : rows) {
        const AudioStart audio = ReadAudioStart(bytes, static_cast<std::int64_t>(bytes.size()));
        const std::optional<ID3v2Tag> tag = ParseID3v2Tag(bytes);
        ASSERT_TRUE(tag.has_value()) << name;
        EXPECT_FALSE(tag->damage.empty()) << name;
        EXPECT_EQ(audio.damage, tag->damage) << name;
        EXPECT_TRUE(audio.damageOfFirstID3v2Tag) << name;
    }
    const std::string second = Id3v2Header(3, 0, 10) + std::string(10, '\0') + Id3v2Header(3, 0, 5000) + Frames128(2);
    const AudioStart audio = ReadAudioStart(second, static_cast<std::int64_t>(second.size()));
    EXPECT_EQ(audio.damage, "damaged ID3v2 tag: it ends at byte 5030, past the end of the file (" +
                                std::to_string(second.size()) + " bytes)");
    EXPECT_FALSE(audio.damageOfFirstID3v2Tag);
    EXPECT_TRUE(ParseID3v2Tag(second)->damage.empty()) << "the first tag is whole";
}

// A Xing/Info frame: the flags, then each field its flag names, then LAME's extension.
std::string XingFrame(const char* id, std::uint32_t flags, std::uint32_t frames, std::uint32_t bytes,
                      const std::string& lame = {})
{
    std::string header = std::string(id) + BigEndian(flags);
    if (flags & 1)
        header += BigEndian(frames);
    if (flags & 2)
        header += BigEndian(bytes);
    return Frame(kHeader128, header + lame);
}

// LAME's extension: the encoder, the method's nibble, the low-pass, peak and gains, flags, the ABR
// byte, and delay 576 and padding 1000 in 12 bits each.
std::string LameExtension(const std::string& encoder, int method, int abr)
{
    return encoder + Bytes({0x00 | method, 160}) + std::string(9, '\0') + Bytes({abr, 0x24, 0x03, 0xE8});
}

struct HeaderRowCase {
    const char* name;
    std::string frame;
    BitrateMode mode;
    std::optional<int> kbps;
    std::optional<double> seconds;
    std::string encoder;
};

class EncoderHeaderTest : public ::testing::TestWithParam<HeaderRowCase> {};

TEST_P(EncoderHeaderTest, ModeBitrateAndDurationComeFromTheHeader)
{
    const HeaderRowCase& row = GetParam();
    const std::string bytes = row.frame + Frames128(10);
    const AudioStart audio = ReadAudioStart(bytes, static_cast<std::int64_t>(bytes.size()));
    ASSERT_TRUE(audio.frame);
    EXPECT_EQ(audio.Mode(), row.mode);
    EXPECT_EQ(audio.BitrateKbps(), row.kbps);
    ASSERT_EQ(audio.DurationSeconds().has_value(), row.seconds.has_value());
    if (row.seconds) {
        EXPECT_NEAR(*audio.DurationSeconds(), *row.seconds, 1e-9);
    }
    EXPECT_EQ(audio.Encoder(), row.encoder);
}

std::string VbriFrame()
{
    // "VBRI", version 1, delay, quality, then 400,000 bytes in 1000 frames (26.1 s, 122.5 kbit/s).
    return Frame(kHeader128, "VBRI" + Bytes({0, 1, 0, 0, 0, 75}) + BigEndian(400000) + BigEndian(1000));
}

constexpr double kFrameSeconds = 1152.0 / 44100;

INSTANTIATE_TEST_SUITE_P(Headers, EncoderHeaderTest, ::testing::Values(
    // Eleven frames of 417 bytes at 128 kbit/s, from the first frame on.
    HeaderRowCase{"no_header_is_cbr_by_the_audio_size", Frame(kHeader128), BitrateMode::CBR, 128,
                  11 * 417 * 8 / 128000.0, ""},
    HeaderRowCase{"info_is_cbr", XingFrame("Info", 1, 100, 0), BitrateMode::CBR, 128, 100 * kFrameSeconds, ""},
    // 100 frames of 1152 samples at 44100 Hz; the bytes count the Xing frame's 417 too.
    HeaderRowCase{"xing_is_vbr_with_its_average", XingFrame("Xing", 3, 100, 417 + 500000), BitrateMode::VBR,
                  static_cast<int>(std::lround(500000 * 8 / (100 * kFrameSeconds) / 1000)), 100 * kFrameSeconds, ""},
    HeaderRowCase{"xing_frame_count_of_zero", XingFrame("Xing", 3, 0, 417), BitrateMode::VBR, std::nullopt, 0.0, ""},
    HeaderRowCase{"xing_without_counts", XingFrame("Xing", 0, 0, 0), BitrateMode::VBR, std::nullopt, std::nullopt, ""},
    HeaderRowCase{"lame_cbr_cuts_delay_and_padding", XingFrame("Info", 3, 100, 417 * 101, LameExtension("LAME3.100", 1, 128)),
                  BitrateMode::CBR, 128, (100 * 1152 - 576 - 1000) / 44100.0, "LAME3.100"},
    HeaderRowCase{"lame_abr_gives_its_target", XingFrame("Xing", 3, 100, 417 * 101, LameExtension("LAME3.100", 2, 96)),
                  BitrateMode::ABR, 96, (100 * 1152 - 576 - 1000) / 44100.0, "LAME3.100"},
    HeaderRowCase{"lame_2_pass_abr", XingFrame("Xing", 3, 100, 417 * 101, LameExtension("LAME3.99r", 9, 96)),
                  BitrateMode::ABR, 96, (100 * 1152 - 576 - 1000) / 44100.0, "LAME3.99r"},
    HeaderRowCase{"lame_vbr_mtrh_under_an_info_name", XingFrame("Info", 3, 100, 417 + 500000, LameExtension("LAME3.100", 4, 0)),
                  BitrateMode::VBR, static_cast<int>(std::lround(500000 * 8 / (100 * kFrameSeconds) / 1000)),
                  (100 * 1152 - 576 - 1000) / 44100.0, "LAME3.100"},
    HeaderRowCase{"an_encoder_string_of_controls_is_none", XingFrame("Xing", 3, 100, 417 + 500000, LameExtension("\x01\x02LAME3.1", 1, 0)),
                  BitrateMode::VBR, static_cast<int>(std::lround(500000 * 8 / (100 * kFrameSeconds) / 1000)),
                  100 * kFrameSeconds, ""},
    HeaderRowCase{"vbri", VbriFrame(), BitrateMode::VBR, static_cast<int>(std::lround(400000 * 8 / (1000 * kFrameSeconds) / 1000)),
                  1000 * kFrameSeconds, "FhG"}));

TEST(AudioStartTest, AXingHeaderWhoseFieldsRunPastItsFrameIsDamaged)
{
    // Every flag of a mono MPEG-2.5 frame of 72 bytes: 100 bytes of table do not fit.
    const std::string header = Bytes({0xFF, 0xE3, 0x18, 0xC0});
    std::string bytes = Frame(header, "Xing" + BigEndian(15), 13) + Frame(header) + Frame(header);
    const AudioStart audio = ReadAudioStart(bytes, static_cast<std::int64_t>(bytes.size()));
    ASSERT_TRUE(audio.frame);
    EXPECT_FALSE(audio.xing);
    EXPECT_EQ(audio.damage, "damaged MPEG audio: the Xing header runs past its frame");
}

TEST(AudioStartTest, NamesAreThoseOfTheFormat)
{
    EXPECT_EQ(MpegVersionName(MpegVersion::Mpeg1), "MPEG-1");
    EXPECT_EQ(MpegVersionName(MpegVersion::Mpeg25), "MPEG-2.5");
    EXPECT_EQ(ChannelModeName(ChannelMode::JointStereo), "joint stereo");
    EXPECT_EQ(ChannelModeName(ChannelMode::DualChannel), "dual channel");
    EXPECT_EQ(BitrateModeName(BitrateMode::ABR), "ABR");
}

// The real files of fixtures/make-audio.sh, made by LAME 3.100, and what is known of each beyond
// what mutagen reads: the nominal bit rate of ABR, whether an ID3v1 tag ends it.
struct RealFile {
    const char* name;
    int id3v2Tags;
    std::optional<int> nominalKbps;  // where the bit rate is not mutagen's average
};

const RealFile kRealFiles[] = {
    {"cbr-32.mp3", 0, {}},      {"cbr-64.mp3", 0, {}},         {"cbr-128.mp3", 0, {}},
    {"cbr-320.mp3", 0, {}},     {"mono-64.mp3", 0, {}},        {"vbr-v2.mp3", 0, {}},
    {"abr-96.mp3", 0, 96},      {"mpeg2-22050.mp3", 0, {}},    {"mpeg25-8000.mp3", 0, {}},
    {"no-info-128.mp3", 0, {}}, {"lame-id3v2.mp3", 1, {}},     {"big-id3v2.mp3", 1, {}},
};

// The audio's end as the command line takes it until the file's end is read block by block.
std::int64_t AudioEnd(const std::string& bytes)
{
    const auto size = static_cast<std::int64_t>(bytes.size());
    return size >= 128 && bytes.compare(bytes.size() - 128, 3, "TAG") == 0 ? size - 128 : size;
}

#ifndef _WIN32
// What mutagen reads in each file: "name|version|layer|rate|channels|bitrate|length|encoder|mode".
std::map<std::string, std::vector<std::string>> MutagenReadings()
{
    std::string command = "/usr/bin/python3 -c '"
                          "import sys, mutagen.mp3\n"
                          "for p in sys.argv[1:]:\n"
                          "    i = mutagen.mp3.MP3(p).info\n"
                          "    print(\"|\".join(str(v) for v in (p.rsplit(\"/\", 1)[-1], i.version, i.layer, i.sample_rate,"
                          " i.channels, i.bitrate, i.length, i.encoder_info, str(i.bitrate_mode).split(\".\")[-1])))\n"
                          "'";
    for (const RealFile& file : kRealFiles)
        command += " '" + TagStoreFixturePath(file.name) + "'";
    std::map<std::string, std::vector<std::string>> readings;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return readings;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::vector<std::string> fields;
        std::stringstream in(std::string(line, std::strlen(line) - 1));
        for (std::string field; std::getline(in, field, '|');)
            fields.push_back(field);
        readings[fields.at(0)] = fields;
    }
    ::pclose(pipe);
    return readings;
}

TEST(AudioStartTest, RealFilesAreReadAsMutagenReadsThem)
{
    const auto readings = MutagenReadings();
    ASSERT_EQ(readings.size(), std::size(kRealFiles)) << "mutagen must read every fixture (python3-mutagen)";
    for (const RealFile& row : kRealFiles) {
        SCOPED_TRACE(row.name);
        const std::vector<std::string>& m = readings.at(row.name);
        const std::string bytes = ReadBytes(TagStoreFixturePath(row.name));
        File file = File::OpenForReading(TagStoreFixturePath(row.name));
        const AudioStart audio = ReadAudioStart(file, AudioEnd(bytes));
        ASSERT_TRUE(audio.frame) << audio.damage;
        EXPECT_EQ(audio.damage, "");
        EXPECT_EQ(audio.id3v2Tags, row.id3v2Tags);
        const MpegFrameHeader& frame = *audio.frame;
        EXPECT_EQ(MpegVersionNumber(frame.version), m[1] == "1" ? "1" : m[1] == "2" ? "2" : m[1]);
        EXPECT_EQ(std::to_string(frame.layer), m[2]);
        EXPECT_EQ(std::to_string(frame.sampleRate), m[3]);
        EXPECT_EQ(std::to_string(frame.Channels()), m[4]);
        const int theirKbps = static_cast<int>(std::lround(std::stod(m[5]) / 1000));
        ASSERT_TRUE(audio.BitrateKbps());
        EXPECT_EQ(*audio.BitrateKbps(), row.nominalKbps.value_or(theirKbps));
        // Within one frame.
        ASSERT_TRUE(audio.DurationSeconds());
        EXPECT_NEAR(*audio.DurationSeconds(), std::stod(m[6]),
                    static_cast<double>(frame.SamplesPerFrame()) / frame.sampleRate);
        // mutagen writes "LAME 3.100.0+": its own reading of the string and the bytes after it.
        std::string theirEncoder = m[7];
        if (theirEncoder.rfind("LAME ", 0) == 0)
            theirEncoder.erase(4, 1);
        EXPECT_EQ(audio.Encoder().empty(), theirEncoder.empty());
        EXPECT_EQ(theirEncoder.substr(0, audio.Encoder().size()), audio.Encoder());
        // mutagen cannot tell a file without a header; it is taken as CBR here.
        EXPECT_EQ(BitrateModeName(audio.Mode()), m[8] == "UNKNOWN" ? "CBR" : m[8]);
    }
}
#endif

TEST(AudioStartTest, RealFilesNameTheirEncoderAndMode)
{
    const std::map<std::string, std::pair<std::string, BitrateMode>> expected{
        {"cbr-320.mp3", {"LAME3.100", BitrateMode::CBR}}, {"vbr-v2.mp3", {"LAME3.100", BitrateMode::VBR}},
        {"abr-96.mp3", {"LAME3.100", BitrateMode::ABR}},  {"no-info-128.mp3", {"", BitrateMode::CBR}},
        {"big-id3v2.mp3", {"LAME3.100", BitrateMode::VBR}},
    };
    for (const auto& [name, what] : expected) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadBytes(TagStoreFixturePath(name));
        const AudioStart audio = ReadAudioStart(bytes, AudioEnd(bytes));
        EXPECT_EQ(audio.Encoder(), what.first);
        EXPECT_EQ(audio.Mode(), what.second);
        EXPECT_EQ(audio.xing.has_value(), name != "no-info-128.mp3");
    }
}

} // namespace
} // namespace quillmark
