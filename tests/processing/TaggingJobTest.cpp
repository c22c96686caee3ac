// SPDX-License-Identifier: MIT
#include "processing/Quillmark_Processing.h"

#include "platform/HostSystem.h"
#include "platform/IoError.h"
#include "text/Paths.h"
#include "text/TextCodec.h"

#include "support/NamedRows.h"
#include "support/RealFaults.h"
#include "support/RecordingMessageBox.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quillmark {
namespace {

using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::ReadBytes;
using testing::RecordingMessageBox;
using testing::TempDir;
using testing::UnprivilegedChild;
using testing::WriteBytes;

std::string Tail(const std::string& path)
{
    const std::string bytes = ReadBytes(path);
    return bytes.substr(bytes.size() - 128);
}

// The bytes a field of the tag at the end of the file holds, zero padding included.
std::string Field(const std::string& path, std::size_t offset, std::size_t width)
{
    return Tail(path).substr(offset, width);
}

std::string Padded(const std::string& text, std::size_t width)
{
    return text + std::string(width - text.size(), '\0');
}

TEST(TaggingJobTest, TypicalDropTagsAndRenamesACyrillicFile)
{
    TempDir dir;
    const std::string audio = PatternBytes(4000);
    WriteBytes(dir / "01 - Группа крови.mp3", audio);

    TagSettings settings;
    settings.artist = Utf8ToCp1251("Кино");
    settings.yearIndex = 1989 - 1699;
    settings.genreIndex = 17;
    settings.appendFileName = true;
    settings.translitFileName = true;
    RecordingMessageBox box;
    FailedFiles failed;
    WriteTagsV1(settings, DroppedFileList({dir / "01 - Группа крови.mp3"}), box, failed);

    const std::string renamed = dir / "01 - Gruppa krovi.mp3";
    ASSERT_TRUE(std::filesystem::exists(renamed));
    EXPECT_FALSE(std::filesystem::exists(dir / "01 - Группа крови.mp3"));
    const std::string bytes = ReadBytes(renamed);
    ASSERT_EQ(bytes.size(), audio.size() + 128);
    EXPECT_EQ(bytes.substr(0, audio.size()), audio);

    std::string expected(128, '\0');
    expected.replace(0, 3, "TAG");
    expected.replace(3, 12, "\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8");  // "Группа крови"
    expected.replace(33, 4, "\xCA\xE8\xED\xEE");                              // "Кино"
    expected.replace(93, 4, "1989");
    expected[127] = 17;
    EXPECT_EQ(bytes.substr(audio.size()), expected);

    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "1 file(s) were processed successfully!");
    EXPECT_EQ(box.shown[0].caption, "Info");
    EXPECT_EQ(box.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(box.shown[0].buttons, MessageButtons::Ok);
}

TEST(TaggingJobTest, OnlyLowerCaseMp3ExtensionQualifies)
{
    TempDir dir;
    for (const char* name : {"a.MP3", "b.Mp3", "c.txt", "d.mp3"})
        WriteBytes(dir / name, PatternBytes(300));
    RecordingMessageBox box;
    FailedFiles failed;
    WriteTagsV1(TagSettings{}, DroppedFileList({dir / "a.MP3", dir / "b.Mp3", dir / "c.txt", dir / "d.mp3"}), box, failed);
    for (const char* name : {"a.MP3", "b.Mp3", "c.txt"})
        EXPECT_EQ(ReadBytes(dir / name), PatternBytes(300)) << name;
    EXPECT_EQ(ReadBytes(dir / "d.mp3").size(), 428u);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "1 file(s) were processed successfully!");
}

TEST(TaggingJobTest, NothingToDoHasItsOwnCaptionForV11)
{
    TempDir dir;
    WriteBytes(dir / "a.MP3", PatternBytes(300));
    const DroppedFileList files({dir / "a.MP3"});
    RecordingMessageBox v1Box, v11Box;
    FailedFiles failed;
    WriteTagsV1(TagSettings{}, files, v1Box, failed);
    WriteTagsV11(TagSettings{}, files, v11Box, failed);
    ASSERT_EQ(v1Box.shown.size(), 1u);
    ASSERT_EQ(v11Box.shown.size(), 1u);
    EXPECT_EQ(v1Box.shown[0].text, "There were no MP3 files to handle!");
    EXPECT_EQ(v1Box.shown[0].caption, "Info");
    EXPECT_EQ(v11Box.shown[0].text, "There were no MP3 files to handle!");
    EXPECT_EQ(v11Box.shown[0].caption, "Nothing to do");
    EXPECT_EQ(v11Box.shown[0].icon, MessageIcon::Information);
}

TEST(TaggingJobTest, ExistingTagIsOverwrittenAndMissingOneAppended)
{
    TempDir dir;
    WriteBytes(dir / "tagged.mp3", PatternBytes(1000) + OldTag());
    WriteBytes(dir / "bare.mp3", PatternBytes(1000));
    TagSettings settings;
    settings.appendFileName = false;
    settings.title = "Fixed";
    RecordingMessageBox box;
    FailedFiles failed;
    WriteTagsV1(settings, DroppedFileList({dir / "tagged.mp3", dir / "bare.mp3"}), box, failed);
    EXPECT_EQ(ReadBytes(dir / "tagged.mp3").size(), 1128u);
    EXPECT_EQ(ReadBytes(dir / "bare.mp3").size(), 1128u);
    EXPECT_EQ(ReadBytes(dir / "tagged.mp3"), ReadBytes(dir / "bare.mp3"));
    EXPECT_EQ(Field(dir / "bare.mp3", 3, 30), Padded("Fixed", 30));
    EXPECT_EQ(box.shown.at(0).text, "2 file(s) were processed successfully!");
}

TEST(TaggingJobTest, TitleOfOneFileLeavesNothingInTheNext)
{
    TempDir dir;
    WriteBytes(dir / "01 - Long Title Here.mp3", PatternBytes(200));
    WriteBytes(dir / "02 - Hi.mp3", PatternBytes(200));
    WriteBytes(dir / (std::string(40, 'n') + ".mp3"), PatternBytes(200));
    TagSettings settings;
    settings.artist = "Band";
    settings.album = "Record";
    RecordingMessageBox box;
    FailedFiles failed;
    WriteTagsV1(settings,
                DroppedFileList({dir / "01 - Long Title Here.mp3", dir / "02 - Hi.mp3", dir / (std::string(40, 'n') + ".mp3")}),
                box, failed);
    EXPECT_EQ(Field(dir / "01 - Long Title Here.mp3", 3, 30), Padded("Long Title Here", 30));
    EXPECT_EQ(Field(dir / "02 - Hi.mp3", 3, 30), Padded("Hi", 30));
    EXPECT_EQ(Field(dir / (std::string(40, 'n') + ".mp3"), 3, 30), std::string(30, 'n'));
    EXPECT_EQ(Field(dir / "02 - Hi.mp3", 33, 30), Padded("Band", 30));
    EXPECT_EQ(Field(dir / "02 - Hi.mp3", 63, 30), Padded("Record", 30));
}

TEST(TaggingJobTest, V11TrackComesFromTheNameNeverFromTheList)
{
    TempDir dir;
    WriteBytes(dir / "-5 x.mp3", PatternBytes(200));
    WriteBytes(dir / "Song.mp3", PatternBytes(200));
    WriteBytes(dir / "07 - Song.mp3", PatternBytes(200));
    TagSettings settings;
    settings.trackIndex = 5;
    settings.comment = std::string(30, 'c');
    RecordingMessageBox box;
    FailedFiles failed;
    WriteTagsV11(settings, DroppedFileList({dir / "-5 x.mp3", dir / "Song.mp3", dir / "07 - Song.mp3"}), box, failed);
    EXPECT_EQ(static_cast<unsigned char>(Tail(dir / "-5 x.mp3")[126]), 251);
    EXPECT_EQ(Tail(dir / "Song.mp3")[126], 0);
    EXPECT_EQ(Tail(dir / "07 - Song.mp3")[126], 7);
    EXPECT_EQ(Field(dir / "Song.mp3", 97, 29), std::string(28, 'c') + '\0') << "comment cut to 28, byte 125 zero";
}

TEST(TaggingJobTest, V11WithoutFileNamesWritesTheListTrack)
{
    TempDir dir;
    WriteBytes(dir / "07 - Song.mp3", PatternBytes(200));
    TagSettings settings;
    settings.appendFileName = false;
    settings.title = "Set title";
    settings.trackIndex = 255;
    RecordingMessageBox box;
    FailedFiles failed;
    WriteTagsV11(settings, DroppedFileList({dir / "07 - Song.mp3"}), box, failed);
    EXPECT_EQ(static_cast<unsigned char>(Tail(dir / "07 - Song.mp3")[126]), 255);
    EXPECT_EQ(Field(dir / "07 - Song.mp3", 3, 30), Padded("Set title", 30));
}

TEST(TaggingJobTest, V1CommentUsesAllThirtyBytes)
{
    TempDir dir;
    WriteBytes(dir / "a.mp3", PatternBytes(200));
    TagSettings settings;
    settings.comment = std::string(31, 'c');
    settings.trackIndex = 9;  // ID3v1 has no track: the comment's last bytes stay the comment's
    RecordingMessageBox box;
    FailedFiles failed;
    WriteTagsV1(settings, DroppedFileList({dir / "a.mp3"}), box, failed);
    EXPECT_EQ(Field(dir / "a.mp3", 97, 30), std::string(30, 'c'));
}

// Settings whose texts are each one byte wider than their fields (the settings file holds any
// length): each field is cut at its end and nothing spills into the next field, the ID3v1.1 marker
// or the track. The expected tags are written out byte by byte.
TEST(TaggingJobTest, TextsOneByteWiderThanTheirFieldsAreCutAtTheFieldsEnd)
{
    TagSettings settings;
    settings.appendFileName = false;
    settings.title = std::string(31, 't');
    settings.artist = std::string(31, 'a');
    settings.album = std::string(31, 'l');
    settings.genreIndex = 17;
    settings.trackIndex = 5;
    std::string fields = "TAG" + std::string(30, 't') + std::string(30, 'a') + std::string(30, 'l') + std::string(4, '\0');
    struct Row {
        const char* fault;
        bool v11;
        std::string comment;
        std::string tag;
    };
    const Row rows[] = {
        {"a 29-byte comment spills into the ID3v1.1 marker", true, std::string(29, 'c'),
         fields + std::string(28, 'c') + std::string("\0\x05\x11", 3)},
        {"a 31-byte comment spills into the genre", false, std::string(31, 'c'), fields + std::string(30, 'c') + "\x11"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        TempDir dir;
        WriteBytes(dir / "a.mp3", PatternBytes(200));
        settings.comment = row.comment;
        RecordingMessageBox box;
        FailedFiles failed;
        (row.v11 ? WriteTagsV11 : WriteTagsV1)(settings, DroppedFileList({dir / "a.mp3"}), box, failed, JobOptions{});
        EXPECT_EQ(ReadBytes(dir / "a.mp3"), PatternBytes(200) + row.tag);
        EXPECT_TRUE(failed.empty());
    }
}

TEST(BuildTagRecordTest, YearFromItsListPosition)
{
    struct Case { int index; std::string bytes; };
    for (const Case& c : {Case{0, std::string(4, '\0')}, Case{1, "1700"}, Case{304, "2003"}, Case{305, "2004"}}) {
        TagSettings settings;
        settings.yearIndex = c.index;
        const TagRecord record = BuildTagRecord(settings, false);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.bytes.data()) + 93, 4), c.bytes) << c.index;
    }
}

TEST(TaggingJobTest, UnreadableFileStopsTheJobThereAndKeepsEarlierWork)
{
    TempDir dir;
    WriteBytes(dir / "1.mp3", PatternBytes(200));
    WriteBytes(dir / "2.mp3", PatternBytes(200));
    WriteBytes(dir / "3.mp3", PatternBytes(200));
    ASSERT_EQ(testing::SetMode((dir / "2.mp3"), 0444), 0);
    RecordingMessageBox box;
    FailedFiles failed;
    EXPECT_THROW(WriteTagsV1(TagSettings{}, DroppedFileList({dir / "1.mp3", dir / "2.mp3", dir / "3.mp3"}), box, failed),
                 IoError);
    EXPECT_EQ(ReadBytes(dir / "1.mp3").size(), 328u);
    EXPECT_EQ(ReadBytes(dir / "2.mp3"), PatternBytes(200));
    EXPECT_EQ(ReadBytes(dir / "3.mp3"), PatternBytes(200));
    EXPECT_TRUE(box.shown.empty()) << "no summary after an error";
}

// The error that ends the job names the step that failed: the tag test of a file too short for a
// tag, the open of one that is gone.
TEST(TaggingJobTest, FileShorterThanATagOrVanishedStopsTheJob)
{
    TempDir dir;
    WriteBytes(dir / "short.mp3", PatternBytes(100));
    const struct {
        std::string path, told;
    } cases[] = {
        {dir / "short.mp3", "read the tag of '" + dir / "short.mp3" + "': shorter than a tag (100 bytes)"},
        {dir / "vanished.mp3", "open '" + dir / "vanished.mp3" + "': " + testing::NoSuchFileText()},
    };
    for (const auto& c : cases) {
        RecordingMessageBox box;
        FailedFiles failed;
        try {
            WriteTagsV1(TagSettings{}, DroppedFileList({c.path}), box, failed);
            ADD_FAILURE() << c.path << " did not stop the job";
        } catch (const IoError& error) {
            EXPECT_EQ(std::string(error.what()), c.told);
        }
    }
    EXPECT_EQ(ReadBytes(dir / "short.mp3"), PatternBytes(100));
    EXPECT_FALSE(std::filesystem::exists(dir / "vanished.mp3"));
}

// Puts a file shorter than a tag in the planned file's place when its plan is told, as another
// program could before the write: the run tests the new file under a handle of its own.
class ShortFileAfterPlan final : public PlanListener {
public:
    explicit ShortFileAfterPlan(std::string path) : path_(std::move(path)) {}
    void Planned(const FilePlan& plan) override
    {
        if (plan.path != path_)
            return;
        WriteBytes(path_ + ".new", PatternBytes(100));
        std::filesystem::rename(testing::HostPath(path_ + ".new"), testing::HostPath(path_));
    }

private:
    std::string path_;
};

// Its tag test fails then, which ends the window's job with the test's error and, going on past
// failures, fails that file alone.
TEST(TaggingJobTest, AShortFilePutInThePlannedFilesPlaceFailsItsTagTest)
{
    if (kWindowsHost)
        GTEST_SKIP() << "Windows lets no file take the place of one the run holds open";
    for (const bool goOn : {false, true}) {
        TempDir dir;
        WriteBytes(dir / "1.mp3", PatternBytes(1000));
        WriteBytes(dir / "2.mp3", PatternBytes(1000));
        ShortFileAfterPlan swap(dir / "1.mp3");
        JobOptions options;
        options.listener = &swap;
        options.goOnPastFailures = goOn;
        RecordingMessageBox box;
        FailedFiles failed;
        std::string stopped;
        try {
            (void)WriteTagsV1(TagSettings{}, DroppedFileList({dir / "1.mp3", dir / "2.mp3"}), box, failed, options);
        } catch (const IoError& error) {
            stopped = error.what();
        }
        EXPECT_EQ(stopped, goOn ? "" : "read the tag of '" + dir / "1.mp3" + "': shorter than a tag (100 bytes)");
        ASSERT_EQ(failed.size(), goOn ? 1u : 0u);
        if (goOn) {
            EXPECT_EQ(failed[0].reason, "shorter than a tag (100 bytes)");
        }
        EXPECT_EQ(ReadBytes(dir / "1.mp3"), PatternBytes(100));
        EXPECT_EQ(ReadBytes(dir / "2.mp3").size(), goOn ? 1128u : 1000u) << "the job goes on, or ends there";
    }
}

TEST(TaggingJobTest, RenameHappensAfterTheTagIsWritten)
{
    TempDir dir;
    WriteBytes(dir / "Ночь.mp3", PatternBytes(200));
    WriteBytes(dir / "Noch'.mp3", "in the way");
    TagSettings settings;
    settings.translitFileName = true;
    RecordingMessageBox box;
    FailedFiles failed;
    WriteTagsV1(settings, DroppedFileList({dir / "Ночь.mp3"}), box, failed);
    // The rename failed, the tag was still written and the file still counts.
    EXPECT_EQ(ReadBytes(dir / "Noch'.mp3"), "in the way");
    EXPECT_EQ(Field(dir / "Ночь.mp3", 3, 30), Padded("\xCD\xEE\xF7\xFC", 30));
    EXPECT_EQ(box.shown.at(0).text, "1 file(s) were processed successfully!");
}

// A file whose tag is written counts among the processed, also where the rename or the times
// that follow fail: the count box says so, and the error box names what was not done.
TEST(TaggingJobTest, FilesTaggedInPartCountAmongTheProcessed)
{
    if (kWindowsHost)
        GTEST_SKIP() << "the Windows stage runs as one user, who owns every file";
    SKIP_WITHOUT_UNPRIVILEGED_CHILD();
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);  // root's: nobody may not rename in it
    const std::string cyrillic = dir / "Ночь.mp3";
    const std::string theirs = dir / "theirs.mp3";
    const std::string own = dir / "own.mp3";
    for (const std::string& path : {cyrillic, theirs, own})
        WriteBytes(path, PatternBytes(1000));
    ASSERT_EQ(::chown(cyrillic.c_str(), UnprivilegedChild::kUser, UnprivilegedChild::kGroup), 0);
    ASSERT_EQ(::chown(own.c_str(), UnprivilegedChild::kUser, UnprivilegedChild::kGroup), 0);
    ::chmod(theirs.c_str(), 0666);  // root's, so its times are not nobody's to set

    const std::string answer = UnprivilegedChild::Run([&] {
        TagSettings settings;
        settings.translitFileName = true;
        JobOptions options;
        options.times = FileTimes::Keep;
        RecordingMessageBox box;
        FailedFiles failed;
        WriteTags(settings, DroppedFileList({cyrillic, theirs, own}), box, failed, options);
        std::string told;
        for (const auto& shown : box.shown)
            told += shown.text + "\n";
        for (const FileFailure& failure : failed)
            told += FileNamePart(failure.path) + " " + std::to_string(static_cast<int>(failure.partDone)) + " " +
                    FailureText(failure) + "\n";
        return told;
    });

    EXPECT_EQ(answer, "3 file(s) were processed successfully!\n"
                      "Ночь.mp3 1 tagged, not renamed: Permission denied\n"
                      "theirs.mp3 2 tagged, times not kept: Operation not permitted\n");
    for (const std::string& path : {cyrillic, theirs, own})
        EXPECT_EQ(ReadBytes(path).size(), 1000u + 128) << path;
}

TEST(TaggingJobTest, UnrepresentableNameCharactersBecomeQuestionMarksInTheTitle)
{
    TempDir dir;
    WriteBytes(dir / "01 - Café.mp3", PatternBytes(200));
    RecordingMessageBox box;
    FailedFiles failed;
    WriteTagsV1(TagSettings{}, DroppedFileList({dir / "01 - Café.mp3"}), box, failed);
    EXPECT_EQ(Field(dir / "01 - Café.mp3", 3, 30), Padded("Caf?", 30));
}

struct TitleCase {
    const char* name;
    std::string fileName;
    std::string title;
};

class TitleFromFileNameTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleFromFileNameTest, TakesTheTextAfterTheFirstDash)
{
    EXPECT_EQ(TitleFromFileName(GetParam().fileName), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Names, TitleFromFileNameTest, ::testing::Values(
    TitleCase{"track_and_title", "01 - Intro.mp3", "Intro"},
    TitleCase{"band_and_song", "Band - Song Name.mp3", "Song Name"},
    TitleCase{"first_dash_counts", "a-b-c.mp3", "b-c"},
    TitleCase{"no_dash", "Song.mp3", "Song"},
    TitleCase{"trailing_blanks_stay", "01 - Song  .mp3", "Song  "},
    TitleCase{"dash_right_before_extension", "Song-.mp3", ""},
    TitleCase{"dash_inside_extension", "Song.m-p3", ""},
    TitleCase{"only_extension", ".mp3", ""},
    TitleCase{"shorter_than_extension", "ab", ""},
    TitleCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct TrackCase {
    const char* name;
    std::string fileName;
    int track;
};

class TrackFromFileNameTest : public ::testing::TestWithParam<TrackCase> {};

TEST_P(TrackFromFileNameTest, ReadsTheFirstTwoCharacters)
{
    EXPECT_EQ(TrackFromFileName(GetParam().fileName), GetParam().track);
}

INSTANTIATE_TEST_SUITE_P(Names, TrackFromFileNameTest, ::testing::Values(
    TrackCase{"two_digits", "07 - Song.mp3", 7},
    TrackCase{"digits_glued_to_title", "12Song.mp3", 12},
    TrackCase{"digit_then_blank", "1 - Song.mp3", 0},
    TrackCase{"no_digits", "Song.mp3", 0},
    TrackCase{"x_hex", "x1 Song.mp3", 1},
    TrackCase{"zero_x_without_digit", "0x Song.mp3", 0},
    TrackCase{"dollar_hex", "$F.mp3", 15},
    TrackCase{"negative", "-5 x.mp3", -5},
    TrackCase{"blank_then_digit", " 3.mp3", 3},
    TrackCase{"largest", "99.mp3", 99},
    TrackCase{"one_character", "7", 7},
    TrackCase{"empty", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark
