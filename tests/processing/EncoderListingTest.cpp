// SPDX-License-Identifier: MIT
#include "processing/Quillmark_Processing.h"

#include "platform/IoError.h"

#include "RecordingFileList.h"
#include "support/NamedRows.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace quillmark {
namespace {

using testing::CodecFixturePath;
using testing::With;
using testing::ListedFile;
using testing::HostMode;
using testing::ModeOf;
using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::ReadBytes;
using testing::RecordingFileList;
using testing::TempDir;
using testing::WriteBytes;

const std::string kLameCbr = "Lame, CBR";
const std::string kLameVbr = "Lame, VBR";
const std::string kXingCbr = "Xing, CBR";
const std::string kUnknown = "Unknown (Fraunhofer IIS?)";

// A file of 2000 bytes with the chosen signatures, in a pattern that holds none by itself.
std::string Crafted(bool frameHeader, bool xing, bool lameAt156, bool lameNearEnd)
{
    std::string bytes = PatternBytes(2000);
    // The four signatures occupy bytes 0-1, 36-39, 156-159 and 1453-1456. None overlaps another,
    // so any combination of flags can be planted in one file.
    if (frameHeader)
        bytes = With(bytes, 0, "\xFF\xFB");
    if (xing)
        bytes = With(bytes, 36, "Xing");
    if (lameAt156)
        bytes = With(bytes, 156, "LAME");
    // The mark is found by its distance from the end: 2000 - 547 = 1453. With a 128-byte tag
    // appended the file has 2128 bytes and the same mark lies 675 before the end.
    if (lameNearEnd)
        bytes = With(bytes, 2000 - 547, "LAME");
    return bytes;
}

struct LabelCase {
    const char* name;
    std::string bytes;
    std::string label;
};

class DetectEncoderTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(DetectEncoderTest, FirstProbeThatAnswersYesDecides)
{
    TempDir dir;
    WriteBytes(dir / "a.mp3", GetParam().bytes);
    EXPECT_EQ(DetectEncoder(dir / "a.mp3"), GetParam().label);
}

// The rows pin the order of the probes: the mark near the end, then Xing together with LAME at
// 156, then FF FB at the start, then Xing alone, then the unknown label. With both FF FB and Xing
// present, for example, the answer is "Xing, CBR", and only adding LAME at 156 turns it into
// "Lame, VBR". FF FA does not count as the frame header, so that row falls through to the Xing
// probe.
INSTANTIATE_TEST_SUITE_P(Order, DetectEncoderTest, ::testing::Values(
    LabelCase{"lame_cbr_mark_beats_all_others", Crafted(true, true, true, true), kLameCbr},
    LabelCase{"lame_cbr_mark_alone", Crafted(false, false, false, true), kLameCbr},
    LabelCase{"lame_cbr_mark_before_a_tag", With(PatternBytes(2000), 2000 - 547, "LAME") + OldTag(), kLameCbr},
    LabelCase{"xing_and_lame_beat_the_frame_header", Crafted(true, true, true, false), kLameVbr},
    LabelCase{"frame_header_beats_a_bare_xing_header", Crafted(true, true, false, false), kXingCbr},
    LabelCase{"frame_header_alone", Crafted(true, false, false, false), kXingCbr},
    LabelCase{"bare_xing_header_is_lame_vbr_too", Crafted(false, true, false, false), kLameVbr},
    LabelCase{"crc_header_with_xing", With(Crafted(false, true, false, false), 0, "\xFF\xFA"), kLameVbr},
    LabelCase{"lame_at_156_without_xing", Crafted(false, false, true, false), kUnknown},
    LabelCase{"no_signature", Crafted(false, false, false, false), kUnknown}),
    [](const auto& info) { return std::string(info.param.name); });

struct RealCase {
    const char* name;
    const char* file;
    std::string label;
};

class RealFileLabelTest : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealFileLabelTest, LabelOfAFileFromLame3100)
{
    TempDir dir;
    const std::string path = dir / GetParam().file;
    std::filesystem::copy_file(CodecFixturePath(GetParam().file), path);
    EXPECT_EQ(DetectEncoder(path), GetParam().label);
}

// LAME 3.100 puts its mark 264 to 510 bytes before the end of these files, never 547 (675 with
// the tag), so none of them is seen as "Lame, CBR": the constant-bit-rate ones start with FF FB and their
// "Info" frame is no "Xing" header, which makes them "Xing, CBR". The CRC-protected one starts
// with FF FA and is left to the last row.
INSTANTIATE_TEST_SUITE_P(Lame3100, RealFileLabelTest, ::testing::Values(
    RealCase{"cbr_128_is_taken_for_xing", "lame-cbr.mp3", kXingCbr},
    RealCase{"cbr_128_with_tag_is_taken_for_xing", "lame-cbr-tagged.mp3", kXingCbr},
    RealCase{"vbr_with_xing_frame", "lame-vbr.mp3", kLameVbr},
    RealCase{"cbr_with_crc_is_unknown", "lame-cbr-crc.mp3", kUnknown}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListEncodersTest, ListsEveryLowerCaseMp3WithItsFileNameAndLabel)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    WriteBytes(dir / "vbr.mp3", Crafted(false, true, true, false));
    WriteBytes(dir / "sub/cbr.mp3", Crafted(false, false, false, true));
    WriteBytes(dir / "Кино.mp3", Crafted(true, false, false, false));
    // These 18 bytes are too short to be probed, so a listing that did visit the upper-case name
    // would throw instead of passing unnoticed.
    WriteBytes(dir / "a.MP3", "not even looked at");
    WriteBytes(dir / "b.txt", "");
    std::filesystem::create_directory(dir / "folder");
    RecordingFileList list;
    ListEncoders(DroppedFileList({dir / "vbr.mp3", dir / "a.MP3", dir / "sub/cbr.mp3", dir / "b.txt", dir / "folder",
                                  dir / "Кино.mp3"}),
                 list);
    // Rows follow the drop order with skipped paths leaving no gap, folders are cut from the
    // names, and the Cyrillic name arrives in Windows-1251.
    EXPECT_EQ(list.rows, (std::vector<ListedFile>{
                             {"vbr.mp3", kLameVbr}, {"cbr.mp3", kLameCbr}, {"\xCA\xE8\xED\xEE.mp3", kXingCbr}}));
}

// Neither clearing nor merging takes place: the same path dropped twice gives two equal rows.
TEST(ListEncodersTest, RowsAccumulateFromDropToDrop)
{
    TempDir dir;
    WriteBytes(dir / "a.mp3", Crafted(false, false, false, false));
    RecordingFileList list;
    ListEncoders(DroppedFileList({dir / "a.mp3"}), list);
    ListEncoders(DroppedFileList({dir / "a.mp3"}), list);
    EXPECT_EQ(list.rows, (std::vector<ListedFile>{{"a.mp3", kUnknown}, {"a.mp3", kUnknown}}));
}

TEST(ListEncodersTest, NameThatIsNotUtf8KeepsItsBytes)
{
    if (kWindowsHost)
        GTEST_SKIP() << testing::kNamesAreUtf16OnWindows;
    TempDir dir;
    // The byte FF cannot occur in UTF-8, so this name cannot be decoded and has to reach the list
    // unchanged.
    const std::string name = "\xCF\xE5\xF1\xED\xFF.mp3";  // "Песня" as Windows-1251 bytes on disk
    WriteBytes(dir / name, Crafted(true, false, false, false));
    RecordingFileList list;
    ListEncoders(DroppedFileList({dir / name}), list);
    EXPECT_EQ(list.rows, (std::vector<ListedFile>{{name, kXingCbr}}));
}

// How a file can stop the listing; each is dropped between a good file and one that must not be
// visited.
struct FailureCase {
    const char* name;
    // Puts the failing condition at the given path; a plain function pointer suffices because the
    // lambdas below capture nothing.
    void (*make)(const std::string& path);
};

class ListEncodersFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ListEncodersFailureTest, FailingFileKeepsAnEmptyLabelAndLaterPathsGetNoRow)
{
    TempDir dir;
    WriteBytes(dir / "first.mp3", Crafted(true, false, false, false));
    WriteBytes(dir / "later.mp3", Crafted(true, false, false, false));
    GetParam().make(dir / "bad.mp3");
    RecordingFileList list;
    EXPECT_THROW(ListEncoders(DroppedFileList({dir / "first.mp3", dir / "bad.mp3", dir / "later.mp3"}), list), IoError);
    // The row is added before its label is known, so the exception leaves "bad.mp3" with an empty
    // label, and "later.mp3" is never reached.
    EXPECT_EQ(list.rows, (std::vector<ListedFile>{{"first.mp3", kXingCbr}, {"bad.mp3", ""}}));
}

// The short files fail on arithmetic: 300 is less than 547, and 472 + 128 = 600 is less than the
// 675 needed with a tag. The vanished file is simply never created.
INSTANTIATE_TEST_SUITE_P(Failures, ListEncodersFailureTest, ::testing::Values(
    FailureCase{"file_of_300_bytes", [](const std::string& p) { WriteBytes(p, PatternBytes(300)); }},
    FailureCase{"tagged_file_of_600_bytes", [](const std::string& p) { WriteBytes(p, PatternBytes(472) + OldTag()); }},
    FailureCase{"file_shorter_than_a_tag", [](const std::string& p) { WriteBytes(p, PatternBytes(100)); }},
    FailureCase{"read_only_file",
                [](const std::string& p) {
                    // All signatures are present, so the content gives no cause to fail and only
                    // the mode can.
                    WriteBytes(p, Crafted(true, true, true, true));
                    testing::SetMode(p, 0444);
                }},
    FailureCase{"vanished_file", [](const std::string&) {}},
    FailureCase{"directory_named_like_an_mp3", [](const std::string& p) { std::filesystem::create_directory(p); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListEncodersTest, ReadOnlyFileIsLeftAsItWas)
{
    TempDir dir;
    WriteBytes(dir / "locked.mp3", Crafted(true, true, true, true));
    // Asserted, since without the read-only mode the checks below would say nothing about a locked
    // file.
    ASSERT_EQ(testing::SetMode((dir / "locked.mp3"), 0444), 0);
    RecordingFileList list;
    EXPECT_THROW(ListEncoders(DroppedFileList({dir / "locked.mp3"}), list), IoError);
    EXPECT_EQ(ModeOf(dir / "locked.mp3"), 0444u);
    EXPECT_EQ(ReadBytes(dir / "locked.mp3"), Crafted(true, true, true, true));
}

} // namespace
} // namespace quillmark

namespace quillmark {
namespace {

// Opened for reading only, as the command line's detect opens it, a file with the read-only
// attribute gets its label; the window's listing (above) refuses it. A file the user may read
// but not write is answered too.
TEST(ListEncodersTest, ReadingOnlyListsAReadOnlyFileAndLeavesItAsItWas)
{
    TempDir dir;
    WriteBytes(dir / "locked.mp3", Crafted(false, true, true, false));
    WriteBytes(dir / "open.mp3", Crafted(true, false, false, true));
    ASSERT_EQ(testing::SetMode((dir / "locked.mp3"), 0444), 0);
    RecordingFileList list;
    ListEncoders(DroppedFileList({dir / "locked.mp3", dir / "open.mp3"}), list, {}, nullptr, ProbeAccess::ReadOnly);
    EXPECT_EQ(list.rows, (std::vector<ListedFile>{{"locked.mp3", kLameVbr}, {"open.mp3", kLameCbr}}));
    EXPECT_EQ(ModeOf(dir / "locked.mp3"), 0444u);
    EXPECT_EQ(ReadBytes(dir / "locked.mp3"), Crafted(false, true, true, false));
}

#ifndef _WIN32
// The opens and closes the system sees on a file while its label is found.
struct OpenCount {
    int opens = 0;
    int closes = 0;
};

OpenCount CountOpens(const std::string& path, const std::function<void()>& work)
{
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, path.c_str(), IN_OPEN | IN_CLOSE) < 0)
        throw std::runtime_error("inotify failed");
    work();
    OpenCount count;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            count.opens += (event->mask & IN_OPEN) != 0;
            count.closes += (event->mask & IN_CLOSE) != 0;
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    return count;
}

// Every probe and the tag test answer from one open, whichever label is found last (the
// unknown one asks all four) and whichever way the file is opened.
TEST(DetectEncoderOpensTest, OneOpenFindsTheLabel)
{
    TempDir dir;
    const std::string path = dir / "a.mp3";
    for (const auto& [bytes, label] : {std::pair{Crafted(false, false, false, false) + OldTag(), kUnknown},
                                       std::pair{Crafted(false, true, false, false), kLameVbr}}) {
        WriteBytes(path, bytes);
        for (const ProbeAccess access : {ProbeAccess::ReadWrite, ProbeAccess::ReadOnly}) {
            std::string found;
            const OpenCount count = CountOpens(path, [&] { found = DetectEncoder(path, access); });
            EXPECT_EQ(found, label);
            EXPECT_EQ(count.opens, 1) << label;
            EXPECT_EQ(count.closes, 1) << label;
        }
    }
}
#endif

} // namespace
} // namespace quillmark
