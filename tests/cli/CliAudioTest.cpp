// SPDX-License-Identifier: MIT
// What detect and show say of a file's audio: the built program run on real files that LAME made
// (tests/tagstore/fixtures) and on crafted ones, in text and in JSON; and the summary's words.
#include "cli/CliRunner.h"

#include "cli/ShowAudio.h"
#include "support/ApeTagBytes.h"
#include "support/NamedRows.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::LittleEndian;
using testing::CliRun;
using testing::PrintTo;
using testing::ReadBytes;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

// The parameter lists below call this too, so those fixtures are read while googletest builds its
// parameters, before any test body runs.
std::string FixtureBytes(const std::string& name)
{
    return ReadBytes(testing::TagStoreFixturePath(name));
}

// An APEv2 tag of one item, "Title" = "T", with its footer and no header: 47 bytes.
std::string ApeTag()
{
    // The item is value size, flags, key with its NUL, then value: 4 + 4 + 6 + 1 = 15 bytes. The
    // explicit length 6 keeps the NUL, which a plain literal would lose on conversion to
    // std::string.
    const std::string item = LittleEndian(1) + LittleEndian(0) + std::string("Title\0", 6) + "T";
    // The size field counts the items and the 32-byte footer, here 15 + 32 = 47. With no header in
    // front, that is also the whole length of the tag.
    const auto size = static_cast<std::uint32_t>(item.size() + 32);
    return item + "APETAGEX" + LittleEndian(2000) + LittleEndian(size) + LittleEndian(1) + LittleEndian(0) +
           std::string(8, '\0');
}

// 3 + 125 makes the fixed 128 bytes of an ID3v1 tag. The zeros leave each text field empty but
// still give a genre: byte 0, which show prints as "0 (Blues)".
std::string Id3v1Tag()
{
    return "TAG" + std::string(125, '\0');
}

// An ID3v2.3 header that claims 5000 bytes after it, in front of 1000 bytes.
const std::string kTagPastTheFile = std::string("ID3\x03\0\0\0\0\x27\x08", 10) + std::string(1000, '\0');

// The test body never reads name, and the suite is instantiated without a name generator, so
// googletest numbers the cases by position: a row inserted in the middle renumbers those after it.
struct DetectCase {
    const char* name;
    std::string bytes;
    std::string line;  // after the path and the tab
};

class CliDetectAudioTest : public ::testing::TestWithParam<DetectCase> {};

// Standard output is compared whole, so the two spaces before the bracket count. Standard error
// must stay empty and the status 0 even for rows without readable audio or with a damaged tag.
TEST_P(CliDetectAudioTest, PrintsTheGuessAndBesideItWhatTheFirstFrameSays)
{
    TempDir dir;
    const std::string path = dir / "song.mp3";
    WriteBytes(path, GetParam().bytes);
    const CliRun run = RunCli({"detect", path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, path + "\t" + GetParam().line + "\n");
    EXPECT_EQ(run.err, "");
}

// The guess and the bracket may disagree, and the rows pin both: the 320 kbps file is guessed as
// "Xing, CBR" beside the encoder name LAME3.100. In the last row the ID3v2 size bytes 0x27 0x08
// carry seven bits each: 39 * 128 + 8 = 5000, plus the 10-byte header gives 5010, while the file
// holds 10 + 1000 bytes.
INSTANTIATE_TEST_SUITE_P(Files, CliDetectAudioTest, ::testing::Values(
    DetectCase{"cbr_320", FixtureBytes("cbr-320.mp3"), "Xing, CBR  (LAME3.100, CBR 320 kbps)"},
    DetectCase{"cbr_128", FixtureBytes("cbr-128.mp3"), "Lame, CBR  (LAME3.100, CBR 128 kbps)"},
    DetectCase{"mono_64", FixtureBytes("mono-64.mp3"), "Xing, CBR  (LAME3.100, CBR 64 kbps)"},
    DetectCase{"vbr_average_of_the_header", FixtureBytes("vbr-v2.mp3"), "Lame, VBR  (LAME3.100, VBR 182 kbps)"},
    DetectCase{"abr_target", FixtureBytes("abr-96.mp3"), "Lame, VBR  (LAME3.100, ABR 96 kbps)"},
    DetectCase{"mpeg2", FixtureBytes("mpeg2-22050.mp3"), "Unknown (Fraunhofer IIS?)  (LAME3.100, CBR 64 kbps)"},
    DetectCase{"without_info_header", FixtureBytes("no-info-128.mp3"), "Lame, CBR  (no encoder header, CBR 128 kbps)"},
    DetectCase{"behind_an_id3v2_tag_of_6_kb", FixtureBytes("big-id3v2.mp3"),
               "Unknown (Fraunhofer IIS?)  (LAME3.100, VBR 180 kbps)"},
    DetectCase{"zeros", std::string(1000, '\0'), "Unknown (Fraunhofer IIS?)  (no MPEG audio found)"},
    DetectCase{"an_id3v2_tag_past_the_file", kTagPastTheFile,
               "Unknown (Fraunhofer IIS?)  (damaged ID3v2 tag: it ends at byte 5010, past the end of the file (1010 bytes))"}));

// One run gets all four paths, so this also checks that the objects come in argument order and
// that a file without audio neither stops the run nor changes its status.
TEST(CliAudioJsonTest, DetectJsonGivesOneObjectALinePerFile)
{
    TempDir dir;
    const std::string cbr = dir / "cbr.mp3";
    const std::string bare = dir / "bare.mp3";
    const std::string zeros = dir / "zeros.mp3";
    WriteBytes(cbr, FixtureBytes("cbr-320.mp3"));
    WriteBytes(bare, FixtureBytes("no-info-128.mp3"));
    WriteBytes(zeros, std::string(1000, '\0'));
    // The same audio with an ID3v1 tag: the tag is no audio, and the duration stays.
    const std::string tagged = dir / "tagged.mp3";
    WriteBytes(tagged, FixtureBytes("no-info-128.mp3") + Id3v1Tag());
    const CliRun run = RunCli({"detect", "--json", cbr, bare, zeros, tagged});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string expected;
    // Appends to expected through the reference capture, so the calls below must stand in the
    // order of the paths given to RunCli.
    const auto line = [&](const std::string& path, const std::string& rest) {
        std::string json;
        // Doubles backslashes, as JSON needs for Windows paths. Nothing else is escaped, so the
        // temporary path must hold no quotes or control characters.
        for (const char c : path)
            json += c == '\\' ? std::string("\\\\") : std::string(1, c);
        expected += "{\"file\": \"" + json + "\", " + rest + "}\n";
    };
    line(cbr, "\"guess\": \"Xing, CBR\", \"encoder\": \"LAME3.100\", \"mode\": \"CBR\", \"bitrate\": 320, "
              "\"sampleRate\": 44100, \"channels\": 2, \"version\": \"1\", \"layer\": 3, \"duration\": 0.500");
    // The encoder is null because the file has no encoder header, although the guess still names
    // one. The duration comes from the size: 8777 bytes * 8 / 128000 bit/s = 0.549 s.
    line(bare, "\"guess\": \"Lame, CBR\", \"encoder\": null, \"mode\": \"CBR\", \"bitrate\": 128, "
               "\"sampleRate\": 44100, \"channels\": 2, \"version\": \"1\", \"layer\": 3, \"duration\": 0.549");
    // Without a frame the keys all stay and their values turn null; only the guess remains a
    // string.
    line(zeros, "\"guess\": \"Unknown (Fraunhofer IIS?)\", \"encoder\": null, \"mode\": null, \"bitrate\": null, "
                "\"sampleRate\": null, \"channels\": null, \"version\": null, \"layer\": null, \"duration\": null");
    // Counting the tag's 128 bytes as audio would give 8905 * 8 / 128000 = 0.557 instead of 0.549.
    line(tagged, "\"guess\": \"Lame, CBR\", \"encoder\": null, \"mode\": \"CBR\", \"bitrate\": 128, "
                 "\"sampleRate\": 44100, \"channels\": 2, \"version\": \"1\", \"layer\": 3, \"duration\": 0.549");
    EXPECT_EQ(run.out, expected);
}

struct ShowCase {
    const char* name;
    std::string bytes;
    std::string text;   // after the path
    std::string audio;  // the JSON "audio" value
};

class CliShowAudioTest : public ::testing::TestWithParam<ShowCase> {};

// The text form is compared whole, the JSON form only around its "audio" member, so a change
// elsewhere in the JSON does not fail these rows.
TEST_P(CliShowAudioTest, ShowsTheAudioLineAndTheAudioObject)
{
    TempDir dir;
    const std::string path = dir / "song.mp3";
    WriteBytes(path, GetParam().bytes);
    const CliRun text = RunCli({"show", path});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, path + GetParam().text);
    const CliRun json = RunCli({"show", "--json", path});
    EXPECT_EQ(json.status, 0) << json.err;
    // The neighbouring ", " and "otherBlocks" anchor the value at both ends: it must match
    // completely, and the order of the keys is fixed too.
    EXPECT_NE(json.out.find(", \"audio\": " + GetParam().audio + ", \"otherBlocks\": "), std::string::npos) << json.out;
}

// Starts with a line break because a tagged file's path stands alone on its line, whereas an
// untagged one continues with ": no ID3v1 tag". Empty fields end at the colon, with no trailing
// space.
const std::string kLameId3v1 = "\n  Tag:     ID3v1\n  Title:   Tone\n  Artist:  Quillmark\n  Album:\n  Year:\n"
                               "  Comment:\n  Genre:   255 (none)\n";

// Text rounds the duration to whole seconds while JSON keeps three decimals: 0.500 shows as 0:01
// and 1.500 as 0:02. In the last row the text still describes the damaged ID3v2 tag although the
// audio is null.
INSTANTIATE_TEST_SUITE_P(Files, CliShowAudioTest, ::testing::Values(
    // LAME's own ID3v2 tag in front and its ID3v1 tag at the end.
    ShowCase{"lame_with_both_tags", FixtureBytes("lame-id3v2.mp3"),
             kLameId3v1 +
                 "  ID3v2:   2.3.0, 133 bytes\n    TSSE:  LAME 64bits version 3.100 (http://lame.sf.net)\n"
                 "    TIT2:  Tone\n    TPE1:  Quillmark\n    TLEN:  500\n"
                 "  Audio:   MPEG-1 Layer III, 44100 Hz, joint stereo, CBR 128 kbps, 0:01, LAME3.100\n",
             "{\"encoder\": \"LAME3.100\", \"mode\": \"CBR\", \"bitrate\": 128, \"sampleRate\": 44100, \"channels\": 2, "
             "\"version\": \"1\", \"layer\": 3, \"duration\": 0.500}"},
    ShowCase{"mpeg25_mono", FixtureBytes("mpeg25-8000.mp3"),
             ": no ID3v1 tag\n  Audio:   MPEG-2.5 Layer III, 8000 Hz, mono, CBR 32 kbps, 0:02, LAME3.100\n",
             "{\"encoder\": \"LAME3.100\", \"mode\": \"CBR\", \"bitrate\": 32, \"sampleRate\": 8000, \"channels\": 1, "
             "\"version\": \"2.5\", \"layer\": 3, \"duration\": 1.500}"},
    // Without a frame count, the duration is the audio's bytes (8777) at 128 kbit/s: neither the
    // APE tag nor the ID3v1 tag after it counts.
    ShowCase{"cbr_without_header_before_ape_and_id3v1", FixtureBytes("no-info-128.mp3") + ApeTag() + Id3v1Tag(),
             "\n  Tag:     ID3v1\n  Title:\n  Artist:\n  Album:\n  Year:\n  Comment:\n  Genre:   0 (Blues)\n"
             "  Also:    APEv2 tag, 47 bytes at byte 8777, before the ID3v1 tag\n"
             "    Title: T\n"
             "  Audio:   MPEG-1 Layer III, 44100 Hz, joint stereo, CBR 128 kbps, 0:01\n",
             "{\"encoder\": null, \"mode\": \"CBR\", \"bitrate\": 128, \"sampleRate\": 44100, \"channels\": 2, "
             "\"version\": \"1\", \"layer\": 3, \"duration\": 0.549}"},
    // Bytes that hold no frame are shown as before, and JSON says there is no audio.
    ShowCase{"zeros", std::string(1000, '\0'), ": no ID3v1 tag\n", "null"},
    ShowCase{"an_id3v2_tag_past_the_file", kTagPastTheFile,
             ": no ID3v1 tag\n"
             "  ID3v2:   2.3.0, 5010 bytes; damaged ID3v2 tag: it ends at byte 5010, past the end of the file (1010 bytes)\n",
             "null"}));

// A Xing frame whose count of 1152-sample frames at 44100 Hz lasts the seconds given, at least.
AudioStart LastingAtLeast(double seconds)
{
    AudioStart audio;
    audio.frameOffset = 0;
    // These four bytes decode to MPEG-1 Layer III, 128 kbps, 44100 Hz, joint stereo, which gives
    // the fixed start of the summary expected below.
    audio.frame = ParseFrameHeader(std::string("\xFF\xFB\x90\x40", 4));
    // Rounding up to whole frames keeps the duration from falling short: 245 s is 9378.9 frames,
    // so 9379 are stored, lasting 245.002 s.
    audio.xing = XingHeader{false, static_cast<std::uint32_t>(std::ceil(seconds * 44100 / 1152)), std::nullopt, {}};
    return audio;
}

// Calls the summary function directly on a built AudioStart, so durations over an hour need no
// file of that length.
TEST(CliAudioSummaryTest, DurationIsMinutesAndSecondsAndHoursFromAnHour)
{
    const struct {
        double seconds;
        const char* shown;
    } rows[] = {{245, "4:05"}, {59.6, "1:00"}, {3725, "1:02:05"}, {0.2, "0:00"}};
    // 59.6 must carry into the minute, not read "0:60", and 0.2 rounds down to "0:00". 3725 is
    // 3600 + 2 * 60 + 5: once hours appear, the minutes are padded to two digits, as "4:05" does
    // not need.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shown);
        const std::string summary = cli::AudioSummary(LastingAtLeast(row.seconds));
        EXPECT_EQ(summary, std::string("MPEG-1 Layer III, 44100 Hz, joint stereo, VBR, ") + row.shown);
    }
}

} // namespace
} // namespace quillmark
