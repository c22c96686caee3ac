// SPDX-License-Identifier: MIT
#include "codecs/MP3Codecs.h"

#include "platform/IoError.h"

#include "support/NamedRows.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quillmark {
namespace {

using testing::CodecFixturePath;
using testing::With;
using testing::HostMode;
using testing::ModeOf;
using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

using Probe = bool (*)(const std::string&);

// size bytes of a pattern in which none of the signatures occurs.
std::string Bytes(std::size_t size)
{
    return PatternBytes(size);
}

enum class Outcome { False, True, Raises };

struct ProbeCase {
    const char* name;
    Probe probe;
    std::string bytes;
    Outcome outcome;
};

class ProbeEdgeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeEdgeTest, AnswersOrRaises)
{
    TempDir dir;
    const std::string path = dir / "probe.mp3";
    WriteBytes(path, GetParam().bytes);
    switch (GetParam().outcome) {
    case Outcome::Raises:
        EXPECT_THROW(GetParam().probe(path), IoError);
        break;
    case Outcome::True:
        EXPECT_TRUE(GetParam().probe(path));
        break;
    case Outcome::False:
        EXPECT_FALSE(GetParam().probe(path));
        break;
    }
    EXPECT_EQ(ReadBytes(path), GetParam().bytes) << "a probe never writes";
}

const std::string kFramePrefix = "\xFF\xFB";

INSTANTIATE_TEST_SUITE_P(LameCbr, ProbeEdgeTest, ::testing::Values(
    ProbeCase{"mark_547_from_the_end", IsLameCbr, With(Bytes(2000), 2000 - 547, "LAME"), Outcome::True},
    ProbeCase{"mark_one_byte_off", IsLameCbr, With(Bytes(2000), 2000 - 546, "LAME"), Outcome::False},
    ProbeCase{"mark_moves_back_with_an_appended_tag", IsLameCbr, With(Bytes(2000), 2000 - 547, "LAME") + OldTag(),
              Outcome::True},
    ProbeCase{"mark_547_from_the_end_of_a_tagged_file_is_not_looked_at", IsLameCbr,
              With(Bytes(2000) + OldTag(), 2128 - 547, "LAME"), Outcome::False},
    ProbeCase{"mark_in_small_letters", IsLameCbr, With(Bytes(2000), 2000 - 547, "lame"), Outcome::False},
    ProbeCase{"mark_with_its_last_letter_wrong", IsLameCbr, With(Bytes(2000), 2000 - 547, "LAMx"), Outcome::False},
    ProbeCase{"mark_with_its_first_letter_wrong", IsLameCbr, With(Bytes(2000), 2000 - 547, "xAME"), Outcome::False},
    ProbeCase{"exactly_547_bytes_compares_the_first_four", IsLameCbr, With(Bytes(547), 0, "LAME"), Outcome::True},
    ProbeCase{"exactly_675_tagged_bytes_compares_the_first_four", IsLameCbr, With(Bytes(547), 0, "LAME") + OldTag(),
              Outcome::True},
    ProbeCase{"500_bytes_position_before_the_start", IsLameCbr, Bytes(500), Outcome::Raises},
    ProbeCase{"546_bytes", IsLameCbr, With(Bytes(546), 0, "LAME"), Outcome::Raises},
    ProbeCase{"600_bytes_ending_in_a_tag", IsLameCbr, Bytes(472) + OldTag(), Outcome::Raises},
    ProbeCase{"100_bytes_too_short_for_the_tag_test", IsLameCbr, Bytes(100), Outcome::Raises}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(LameVbr, ProbeEdgeTest, ::testing::Values(
    ProbeCase{"xing_at_36_and_lame_at_156", IsLameVbr, With(With(Bytes(1000), 36, "Xing"), 156, "LAME"), Outcome::True},
    ProbeCase{"xing_without_lame", IsLameVbr, With(Bytes(1000), 36, "Xing"), Outcome::False},
    ProbeCase{"lame_without_xing", IsLameVbr, With(Bytes(1000), 156, "LAME"), Outcome::False},
    ProbeCase{"xing_with_its_last_letter_wrong", IsLameVbr, With(With(Bytes(1000), 36, "Xinx"), 156, "LAME"),
              Outcome::False},
    ProbeCase{"lame_with_its_last_letter_wrong", IsLameVbr, With(With(Bytes(1000), 36, "Xing"), 156, "LAMx"),
              Outcome::False},
    ProbeCase{"info_frame_instead_of_xing", IsLameVbr, With(With(Bytes(1000), 36, "Info"), 156, "LAME"), Outcome::False},
    ProbeCase{"xing_two_bytes_late_as_behind_a_crc", IsLameVbr, With(With(Bytes(1000), 38, "Xing"), 158, "LAME"),
              Outcome::False},
    ProbeCase{"exactly_160_bytes", IsLameVbr, With(With(Bytes(160), 36, "Xing"), 156, "LAME"), Outcome::True},
    ProbeCase{"159_bytes_with_xing", IsLameVbr, With(Bytes(159), 36, "Xing"), Outcome::Raises},
    ProbeCase{"100_bytes_without_xing_still_reads_both", IsLameVbr, Bytes(100), Outcome::Raises}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(XingCbr, ProbeEdgeTest, ::testing::Values(
    ProbeCase{"begins_with_ff_fb", IsXingCbr, With(Bytes(1000), 0, kFramePrefix), Outcome::True},
    ProbeCase{"crc_protected_ff_fa", IsXingCbr, With(Bytes(1000), 0, "\xFF\xFA"), Outcome::False},
    ProbeCase{"bytes_swapped", IsXingCbr, With(Bytes(1000), 0, "\xFB\xFF"), Outcome::False},
    ProbeCase{"first_byte_one_less", IsXingCbr, With(Bytes(1000), 0, "\xFE\xFB"), Outcome::False},
    ProbeCase{"ff_fb_not_at_the_start", IsXingCbr, With(Bytes(1000), 1, kFramePrefix), Outcome::False},
    ProbeCase{"exactly_2_bytes", IsXingCbr, kFramePrefix, Outcome::True},
    ProbeCase{"1_byte", IsXingCbr, "\xFF", Outcome::Raises},
    ProbeCase{"empty_file", IsXingCbr, "", Outcome::Raises}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(XingHeader, ProbeEdgeTest, ::testing::Values(
    ProbeCase{"xing_at_36", HasXingHeader, With(Bytes(1000), 36, "Xing"), Outcome::True},
    ProbeCase{"xing_in_small_letters", HasXingHeader, With(Bytes(1000), 36, "xing"), Outcome::False},
    ProbeCase{"xing_with_its_last_letter_wrong", HasXingHeader, With(Bytes(1000), 36, "Xinx"), Outcome::False},
    ProbeCase{"xing_at_37", HasXingHeader, With(Bytes(1000), 37, "Xing"), Outcome::False},
    ProbeCase{"info_frame", HasXingHeader, With(Bytes(1000), 36, "Info"), Outcome::False},
    ProbeCase{"exactly_40_bytes", HasXingHeader, With(Bytes(40), 36, "Xing"), Outcome::True},
    ProbeCase{"39_bytes", HasXingHeader, With(Bytes(39), 36, "Xin"), Outcome::Raises}),
    [](const auto& info) { return std::string(info.param.name); });

// Files longer than 835 bytes are read in two pieces, the first 160 bytes and the last 675:
// the signatures at the far edges of both pieces, at the first size that splits them.
INSTANTIATE_TEST_SUITE_P(AcrossTheTwoReads, ProbeEdgeTest, ::testing::Values(
    ProbeCase{"tagged_mark_675_from_the_end_of_836_bytes", IsLameCbr,
              With(Bytes(708), 708 - 547, "LAME") + OldTag(), Outcome::True},
    ProbeCase{"tagged_mark_675_from_the_end_of_835_bytes", IsLameCbr,
              With(Bytes(707), 707 - 547, "LAME") + OldTag(), Outcome::True},
    ProbeCase{"mark_547_from_the_end_of_836_bytes", IsLameCbr, With(Bytes(836), 836 - 547, "LAME"), Outcome::True},
    ProbeCase{"mark_right_behind_the_head_of_836_bytes_is_not_looked_at", IsLameCbr,
              With(Bytes(708), 160, "LAME") + OldTag(), Outcome::False},
    ProbeCase{"xing_and_lame_in_the_head_of_836_bytes", IsLameVbr, With(With(Bytes(836), 36, "Xing"), 156, "LAME"),
              Outcome::True},
    ProbeCase{"xing_and_lame_in_the_head_of_a_large_file", IsLameVbr,
              With(With(Bytes(100000), 36, "Xing"), 156, "LAME"), Outcome::True},
    ProbeCase{"tagged_mark_of_a_large_file", IsLameCbr, With(Bytes(100000), 100000 - 547, "LAME") + OldTag(),
              Outcome::True}),
    [](const auto& info) { return std::string(info.param.name); });

struct NamedProbe {
    const char* name;
    Probe probe;
};

const NamedProbe kProbes[] = {
    {"IsLameCbr", IsLameCbr}, {"IsLameVbr", IsLameVbr}, {"IsXingCbr", IsXingCbr}, {"HasXingHeader", HasXingHeader}};

// Bytes on which every probe answers true, so that a raise can only come from the open.
std::string AllSignatures()
{
    return With(With(With(With(Bytes(2000), 0, kFramePrefix), 36, "Xing"), 156, "LAME"), 2000 - 547, "LAME");
}

std::size_t OpenDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST(ProbeAccessTest, EveryProbeAnswersTrueOnAFileWithAllSignatures)
{
    TempDir dir;
    WriteBytes(dir / "all.mp3", AllSignatures());
    for (const NamedProbe& p : kProbes)
        EXPECT_TRUE(p.probe(dir / "all.mp3")) << p.name;
}

TEST(ProbeAccessTest, ReadOnlyFileIsRefusedByEveryProbeAlthoughNoneWrites)
{
    TempDir dir;
    const std::string path = dir / "locked.mp3";
    WriteBytes(path, AllSignatures());
    ASSERT_EQ(testing::SetMode(path, 0444), 0);
    for (const NamedProbe& p : kProbes)
        EXPECT_THROW(p.probe(path), IoError) << p.name;
    EXPECT_EQ(ModeOf(path), 0444u) << "a probe leaves the attribute alone";
    EXPECT_EQ(ReadBytes(path), AllSignatures());
}

TEST(ProbeAccessTest, MissingFileAndDirectoryRaise)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.mp3");
    for (const NamedProbe& p : kProbes) {
        EXPECT_THROW(p.probe(dir / "vanished.mp3"), IoError) << p.name;
        EXPECT_THROW(p.probe(dir / "folder.mp3"), IoError) << p.name;
    }
}

TEST(ProbeAccessTest, FileIsClosedAlsoWhenAReadRaises)
{
    TempDir dir;
    WriteBytes(dir / "short.mp3", "\xFF");
    WriteBytes(dir / "tagged-short.mp3", Bytes(472) + OldTag());
    const std::size_t before = OpenDescriptors();
    for (const NamedProbe& p : kProbes)
        EXPECT_THROW(p.probe(dir / "short.mp3"), IoError) << p.name;
    // The tag test passes and closes its file; the probe's own positioning then raises.
    EXPECT_THROW(IsLameCbr(dir / "tagged-short.mp3"), IoError);
    EXPECT_EQ(OpenDescriptors(), before);
}

// Every probe on the one read of a file gives what it gives on its own, for the sizes where the
// head and the tail overlap, meet and part.
TEST(FileProbeTest, OneReadAnswersEveryProbeAsItsOwnReadDoes)
{
    TempDir dir;
    const std::string path = dir / "probe.mp3";
    for (const std::size_t size : {834u, 835u, 836u, 837u, 2000u}) {
        for (const bool tagged : {false, true}) {
            std::string bytes = With(With(With(Bytes(size), 0, kFramePrefix), 36, "Xing"), 156, "LAME");
            bytes = tagged ? With(bytes, size - 547, "LAME") + OldTag() : With(bytes, size - 547, "LAME");
            WriteBytes(path, bytes);
            const FileProbe file = FileProbe::Read(path, ProbeAccess::ReadWrite);
            EXPECT_EQ(file.size(), static_cast<std::int64_t>(bytes.size()));
            for (const NamedProbe& p : kProbes)
                EXPECT_TRUE(p.probe(path)) << p.name << " on " << size << (tagged ? " tagged" : "");
            EXPECT_TRUE(IsLameCbr(file)) << size << (tagged ? " tagged" : "");
            EXPECT_TRUE(IsLameVbr(file)) << size;
            EXPECT_TRUE(IsXingCbr(file)) << size;
            EXPECT_TRUE(HasXingHeader(file)) << size;
        }
    }
}

// A file too short for a probe is read all the same: the probe that reads past its end raises,
// the others answer.
TEST(FileProbeTest, ShortFileIsReadAndOnlyTheProbesThatReadPastItsEndRaise)
{
    TempDir dir;
    const std::string path = dir / "short.mp3";
    WriteBytes(path, With(With(Bytes(100), 0, kFramePrefix), 36, "Xing"));
    const FileProbe file = FileProbe::Read(path, ProbeAccess::ReadOnly);
    EXPECT_TRUE(IsXingCbr(file));
    EXPECT_TRUE(HasXingHeader(file));
    EXPECT_THROW(IsLameVbr(file), IoError);
    EXPECT_THROW(IsLameCbr(file), IoError);
}

// The reasons are those of the reads each probe made for itself: the tag test's, the seek's
// before the start, the read's past the end.
TEST(FileProbeTest, FileTooShortForAProbeFailsWithTheReasonOfItsOwnRead)
{
    TempDir dir;
    const std::string path = dir / "short.mp3";
    const auto reason = [&](bool (*probe)(const FileProbe&), const std::string& bytes) {
        WriteBytes(path, bytes);
        try {
            probe(FileProbe::Read(path, ProbeAccess::ReadOnly));
        } catch (const IoError& error) {
            return error.operation() + ": " + error.reason();
        }
        return std::string("no failure");
    };
    EXPECT_EQ(reason(IsLameCbr, Bytes(100)), "read the tag of: shorter than a tag (100 bytes)");
    EXPECT_EQ(reason(IsLameCbr, Bytes(546)), "seek: position before the start of the file");
    EXPECT_EQ(reason(IsLameCbr, Bytes(546) + OldTag()), "seek: position before the start of the file");
    EXPECT_EQ(reason(IsLameVbr, Bytes(159)), "read: fewer bytes than requested");
    EXPECT_EQ(reason(HasXingHeader, Bytes(39)), "read: fewer bytes than requested");
    EXPECT_EQ(reason(IsXingCbr, "\xFF"), "read: fewer bytes than requested");
}

// Reading only, the probes answer for a file with the read-only attribute, which the tag store's
// open (and ProbeAccess::ReadWrite) refuses, even to root.
TEST(FileProbeTest, ReadOnlyAccessAnswersForAReadOnlyFile)
{
    TempDir dir;
    const std::string path = dir / "locked.mp3";
    WriteBytes(path, AllSignatures());
    ASSERT_EQ(testing::SetMode(path, 0444), 0);
    EXPECT_THROW(FileProbe::Read(path, ProbeAccess::ReadWrite), IoError);
    const FileProbe file = FileProbe::Read(path, ProbeAccess::ReadOnly);
    EXPECT_TRUE(IsLameCbr(file));
    EXPECT_TRUE(IsLameVbr(file));
    EXPECT_TRUE(IsXingCbr(file));
    EXPECT_TRUE(HasXingHeader(file));
    EXPECT_EQ(ModeOf(path), 0444u);
    EXPECT_EQ(ReadBytes(path), AllSignatures());
}

TEST(FileProbeTest, MissingFileAndDirectoryRaiseAlsoWhenOnlyRead)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.mp3");
    const std::size_t before = OpenDescriptors();
    for (const ProbeAccess access : {ProbeAccess::ReadWrite, ProbeAccess::ReadOnly}) {
        EXPECT_THROW(FileProbe::Read(dir / "vanished.mp3", access), IoError);
        EXPECT_THROW(FileProbe::Read(dir / "folder.mp3", access), IoError);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

// The real files next to this source, made once by fixtures/make-fixtures.sh from LAME 3.100 at
// 128 kbit/s stereo. What each probe finds in them:
// - LAME 3.100 writes its "LAME3.100" mark into the ancillary data of the last frame: 280 bytes
//   before the end of lame-cbr.mp3 (408 with the tag), 264 with CRC, 510 in the VBR file, never
//   547 (nor 675 with the tag): no real file has the CBR mark where it is looked for.
// - Its first frame is an "Info" frame for constant and a "Xing" frame for variable bit rate,
//   both at 36 with "LAME" at 156; only "Xing" is looked for.
// - With CRC protection the header is FF FA, yet LAME still puts "Info" at 36 (not at 38, behind
//   the two CRC bytes), which no probe looks for anyway.
struct RealFile {
    const char* name;
    bool lameCbr, lameVbr, xingCbr, xingHeader;
};

class RealFileTest : public ::testing::TestWithParam<RealFile> {};

TEST_P(RealFileTest, ProbesFindWhatTheEncoderWrote)
{
    TempDir dir;
    const std::string path = dir / GetParam().name;
    std::filesystem::copy_file(CodecFixturePath(GetParam().name), path);
    EXPECT_EQ(IsLameCbr(path), GetParam().lameCbr);
    EXPECT_EQ(IsLameVbr(path), GetParam().lameVbr);
    EXPECT_EQ(IsXingCbr(path), GetParam().xingCbr);
    EXPECT_EQ(HasXingHeader(path), GetParam().xingHeader);
    EXPECT_EQ(ReadBytes(path), ReadBytes(CodecFixturePath(GetParam().name)));
}

INSTANTIATE_TEST_SUITE_P(Lame3100, RealFileTest, ::testing::Values(
    RealFile{"lame-cbr.mp3", false, false, true, false},
    RealFile{"lame-cbr-tagged.mp3", false, false, true, false},
    RealFile{"lame-vbr.mp3", false, true, true, true},
    RealFile{"lame-cbr-crc.mp3", false, false, false, false}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == '-' || c == '.')
                c = '_';
        return name;
    });

} // namespace
} // namespace quillmark
