// SPDX-License-Identifier: MIT
#include "processing/DropHandling.h"
#include "platform/FileSystem.h"

#include "RecordingFileList.h"
#include "platform/HostSystem.h"
#include "support/NamedRows.h"
#include "support/RealFaults.h"
#include "support/RecordingMessageBox.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quillmark {
namespace {

using testing::ListedFile;
using testing::HostMode;
using testing::ModeOf;
using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::ReadBytes;
using testing::RecordingFileList;
using testing::RecordingMessageBox;
using testing::TempDir;
using testing::UnprivilegedChild;
using testing::WriteBytes;
using testing::kErrorText;

// Drops lists of paths on a window page and checks which job HandleDroppedFiles picks and what it
// leaves behind. A fixture owns a temporary folder, a recording message box and a recording file
// list; a test writes files of known bytes, calls Drop, then reads back the file bytes, the boxes
// and the listed rows. The Setup and About pages tag or remove according to the settings, while
// the Coders page lists encoders. The boxes and rows add up over the drops of one test, so a test
// that drops more than once has to clear them or count them together.
const std::string kDirectoryText =
    "You've dropped a directory. Please select all files\r in it and then drop them onto a Quillmark window.";

// The current directory is put back after each test, should the directory test ever change it.
class DropHandlingTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_NO_THROW(SetCurrentFolder(testing::Utf8Path(start_))); }

    void Drop(ActivePage page, const TagSettings& settings, std::vector<std::string> paths)
    {
        HandleDroppedFiles(page, settings, DroppedFileList(std::move(paths)), box, list);
    }

    // Taken while the fixture is built, before a test body can change folders. TearDown runs
    // before the members are destroyed, so the process is back here before dir goes away.
    std::filesystem::path start_ = std::filesystem::current_path();
    TempDir dir;
    RecordingMessageBox box;
    RecordingFileList list;
};

// The remaining settings are fixed so that the tag's bytes can be foretold: the title comes from
// the file name, and the comment of 30 characters fills its whole ID3v1 field. A shorter comment
// would not reach byte 126, and the two forms could no longer be told apart there.
TagSettings Settings(bool removeTags, bool writeV11)
{
    TagSettings settings;
    settings.removeTags = removeTags;
    settings.writeV11 = writeV11;
    settings.appendFileName = true;
    settings.comment = std::string(30, 'c');
    return settings;
}

// A file that tells afterwards which job touched it: tagging makes it 128 bytes longer, with
// byte 126 the comment's in ID3v1 and the track from "07" in ID3v1.1; removal makes it shorter.
const std::string kName = "07 - Song.mp3";
// Audio of a known length and pattern lets a test compare the whole file, so a job that damaged a
// byte before the tag would show too.
const std::string kAudio = PatternBytes(1000);

struct JobCase {
    const char* name;
    ActivePage page;
    bool removeTags, writeV11;
    std::string expectedTail;  // the file's bytes after the audio; empty when the tag was removed
    std::string message;
};

class DropDecisionTest : public DropHandlingTest, public ::testing::WithParamInterface<JobCase> {};

// Builds the 128 bytes expected after the audio: "TAG" at 0, the title at 3 and the comment at 97
// to 126, with zeros elsewhere. TagTail('c') keeps all 30 comment characters, as in ID3v1.
// TagTail(7) leaves 28 of them, then a zero at 125 and the track at 126, as in ID3v1.1.
std::string TagTail(char byte126)
{
    std::string tail(128, '\0');
    tail.replace(0, 3, "TAG");
    tail.replace(3, 4, "Song");
    tail.replace(97, 30, std::string(30, 'c'));
    tail[126] = byte126;
    // The letter 'c' doubles as the sign for ID3v1, so a track number of 99, which is the same
    // byte, could not be expected through this helper.
    if (byte126 != 'c')
        tail[125] = '\0';
    return tail;
}

TEST_P(DropDecisionTest, RunsExactlyOneJob)
{
    const JobCase& c = GetParam();
    // An empty expected tail means a removal, which needs a tag to cut; a tagging case starts from
    // bare audio, so its tag must be appended.
    WriteBytes(dir / kName, c.expectedTail.empty() ? kAudio + OldTag() : kAudio);
    Drop(c.page, Settings(c.removeTags, c.writeV11), {dir / kName});
    EXPECT_EQ(ReadBytes(dir / kName), kAudio + c.expectedTail);
    // An assertion that ends the test, because the next line reads element 0.
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, c.message);
    EXPECT_TRUE(list.rows.empty());
}

const std::string kTagged = "1 file(s) were processed successfully!";
const std::string kRemoved = "1 file(s) were processed successfully! ID3 tags are removed.";

// The rows with both options on show that removal wins over the ID3v1.1 choice. The names become
// part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pages, DropDecisionTest, ::testing::Values(
    JobCase{"setup_tags_id3v1", ActivePage::Setup, false, false, TagTail('c'), kTagged},
    JobCase{"setup_tags_id3v11", ActivePage::Setup, false, true, TagTail(7), kTagged},
    JobCase{"setup_removes", ActivePage::Setup, true, false, "", kRemoved},
    JobCase{"removal_beats_id3v11", ActivePage::Setup, true, true, "", kRemoved},
    JobCase{"about_page_tags_like_setup", ActivePage::About, false, true, TagTail(7), kTagged},
    JobCase{"about_page_removes_like_setup", ActivePage::About, true, true, "", kRemoved}),
    [](const auto& info) { return std::string(info.param.name); });

struct PageCase {
    const char* name;
    ActivePage page;
};

class DirectoryRefusalTest : public DropHandlingTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(DirectoryRefusalTest, FirstPathADirectoryChangesNothing)
{
    std::filesystem::create_directory(dir / "folder");
    WriteBytes(dir / "a.mp3", kAudio + OldTag());
    WriteBytes(dir / "folder/b.mp3", kAudio + OldTag());
    // Tagging and removal are both tried, since the directory test has to come before either of
    // them.
    for (const bool removeTags : {false, true}) {
        SCOPED_TRACE(removeTags ? "removal" : "tagging");
        // Without this the second round would find two boxes, the first left over from tagging.
        box.shown.clear();
        Drop(GetParam().page, Settings(removeTags, false), {dir / "folder", dir / "a.mp3", dir / "folder/b.mp3"});
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_EQ(box.shown[0].text, kDirectoryText);
        EXPECT_EQ(box.shown[0].caption, "Directory's not supported");
        EXPECT_EQ(box.shown[0].icon, MessageIcon::Error);
        EXPECT_EQ(box.shown[0].buttons, MessageButtons::Ok);
        EXPECT_EQ(ReadBytes(dir / "a.mp3"), kAudio + OldTag());
        EXPECT_EQ(ReadBytes(dir / "folder/b.mp3"), kAudio + OldTag());
        EXPECT_EQ(std::filesystem::current_path(), start_) << "the directory test changes no current directory";
    }
    // The message breaks its line with a lone carriage return; this guards the expected text
    // itself against gaining a newline.
    EXPECT_EQ(kDirectoryText.find('\n'), std::string::npos);
}

// The Coders page is left out because it makes no directory test; a test of its own covers that.
INSTANTIATE_TEST_SUITE_P(Pages, DirectoryRefusalTest, ::testing::Values(
    PageCase{"setup", ActivePage::Setup}, PageCase{"about", ActivePage::About}),
    [](const auto& info) { return std::string(info.param.name); });

// Its user may not enter it (no x bit), so it cannot become the current directory; it is still
// a directory, and the files dropped with it stay untouched.
TEST_F(DropHandlingTest, DirectoryTheUserMayNotEnterIsRefusedAsADirectory)
{
    if (kWindowsHost)
        GTEST_SKIP() << testing::kNoFolderModesOnWindows;
    SKIP_WITHOUT_UNPRIVILEGED_CHILD();
    // The child runs as another user, so the temporary folder is opened to everyone.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string folder = dir / "folder";
    testing::MakeFolder(folder, 0600);
    ASSERT_EQ(::chown(folder.c_str(), UnprivilegedChild::kUser, UnprivilegedChild::kGroup), 0);
    WriteBytes(dir / "a.mp3", kAudio + OldTag());
    // Anyone may write the file, so if it stays unchanged, that is due to the refusal and not to
    // missing rights.
    ASSERT_EQ(::chmod((dir / "a.mp3").c_str(), 0666), 0);

    const std::string shown = UnprivilegedChild::Run([&] {
        RecordingMessageBox childBox;
        HandleDroppedFiles(ActivePage::Setup, Settings(true, false), DroppedFileList({folder, dir / "a.mp3"}), childBox,
                           list);
        // Gives back the text of a single box, or a count such as "2 boxes", so that a wrong
        // number fails the comparison below with a readable value.
        return childBox.shown.size() == 1 ? childBox.shown[0].text : std::to_string(childBox.shown.size()) + " boxes";
    });

    EXPECT_EQ(shown, kDirectoryText);
    EXPECT_EQ(ReadBytes(dir / "a.mp3"), kAudio + OldTag());
}

// The directory test looks at the first path alone. Here the folder comes second, so the job runs,
// passes over it and counts one file.
TEST_F(DropHandlingTest, DirectoryLaterInATaggingDropIsSkippedLikeAnyOtherPath)
{
    std::filesystem::create_directory(dir / "folder");
    WriteBytes(dir / "a.mp3", kAudio);
    Drop(ActivePage::Setup, Settings(false, false), {dir / "a.mp3", dir / "folder"});
    EXPECT_EQ(ReadBytes(dir / "a.mp3").size(), kAudio.size() + 128);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, kTagged);
}

TEST_F(DropHandlingTest, CodersPageOnlyListsAndRefusesNoDirectory)
{
    std::filesystem::create_directory(dir / "folder");
    WriteBytes(dir / "folder/inside.mp3", kAudio + OldTag());
    // The two leading bytes are a frame header, which earns the file the label "Xing, CBR"
    // expected below.
    WriteBytes(dir / "a.mp3", "\xFF\xFB" + kAudio + OldTag());
    // Every option that would change a file is on: the page alone decides.
    Drop(ActivePage::Coders, Settings(true, true), {dir / "folder", dir / "a.mp3"});
    EXPECT_EQ(list.rows, (std::vector<ListedFile>{{"a.mp3", "Xing, CBR"}}));
    EXPECT_TRUE(box.shown.empty()) << "neither a directory message nor a closing message";
    EXPECT_EQ(ReadBytes(dir / "a.mp3"), "\xFF\xFB" + kAudio + OldTag());
    EXPECT_EQ(std::filesystem::current_path(), start_) << "the listing makes no directory test";
}

TEST_F(DropHandlingTest, ErrorInATaggingDropEndsItWithOneErrorBox)
{
    for (const char* name : {"1.mp3", "2.mp3", "3.mp3"})
        WriteBytes(dir / name, kAudio);
    // The read-only file stands in the middle, so the test sees both the work done before the
    // error and the file after it that must not be reached.
    ASSERT_EQ(testing::SetMode((dir / "2.mp3"), 0444), 0);
    Drop(ActivePage::Setup, Settings(false, true), {dir / "1.mp3", dir / "2.mp3", dir / "3.mp3"});
    ASSERT_EQ(box.shown.size(), 1u) << "the error box and no closing message";
    EXPECT_EQ(box.shown[0].text, kErrorText);
    EXPECT_EQ(box.shown[0].caption, "Error");
    EXPECT_EQ(box.shown[0].icon, MessageIcon::Error);
    EXPECT_EQ(box.shown[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(ReadBytes(dir / "1.mp3").size(), kAudio.size() + 128) << "earlier work stays done";
    EXPECT_EQ(ReadBytes(dir / "2.mp3"), kAudio);
    // The failed attempt must not leave the file writable.
    EXPECT_EQ(ModeOf(dir / "2.mp3"), 0444u);
    EXPECT_EQ(ReadBytes(dir / "3.mp3"), kAudio);
}

TEST_F(DropHandlingTest, ErrorInTheListingKeepsTheRowsSoFar)
{
    WriteBytes(dir / "good.mp3", "\xFF\xFB" + kAudio);
    // A file of 300 bytes is too short for the encoder probes. Its row is added before its label
    // is found, so it stays with an empty label, and later.mp3 gets no row.
    WriteBytes(dir / "short.mp3", PatternBytes(300));
    WriteBytes(dir / "later.mp3", "\xFF\xFB" + kAudio);
    Drop(ActivePage::Coders, Settings(false, false), {dir / "good.mp3", dir / "short.mp3", dir / "later.mp3"});
    EXPECT_EQ(list.rows, (std::vector<ListedFile>{{"good.mp3", "Xing, CBR"}, {"short.mp3", ""}}));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, kErrorText);
}

// A path that does not exist passes the directory test, so the job starts and fails on opening it.
// The last check makes sure that the attempt did not create the file.
TEST_F(DropHandlingTest, VanishedFirstFileIsNoDirectoryAndStopsTheJob)
{
    WriteBytes(dir / "b.mp3", kAudio);
    Drop(ActivePage::Setup, Settings(false, false), {dir / "gone.mp3", dir / "b.mp3"});
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, kErrorText);
    EXPECT_EQ(ReadBytes(dir / "b.mp3"), kAudio);
    EXPECT_FALSE(std::filesystem::exists(dir / "gone.mp3"));
}

// A removal never stops: a file shorter than a tag has none and is done, a missing one is named.
TEST_F(DropHandlingTest, RemovalDropCountsWhatWasDoneThenNamesTheMissingFile)
{
    WriteBytes(dir / "short.mp3", PatternBytes(50));
    WriteBytes(dir / "tagged.mp3", kAudio + OldTag());
    // The missing file comes first to show that the removal goes on past it: the 50-byte file and
    // the tagged one make the count of 2, and that box comes before the error.
    Drop(ActivePage::Setup, Settings(true, false), {dir / "gone.mp3", dir / "short.mp3", dir / "tagged.mp3"});
    ASSERT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(box.shown[0].text, "2 file(s) were processed successfully! ID3 tags are removed.");
    EXPECT_EQ(box.shown[1].text, "gone.mp3: " + testing::NoSuchFileText());
    EXPECT_EQ(box.shown[1].caption, "Error");
    EXPECT_EQ(box.shown[1].icon, MessageIcon::Error);
    EXPECT_EQ(ReadBytes(dir / "tagged.mp3"), kAudio);
}

TEST_F(DropHandlingTest, EmptyDropRunsTheJobWhichReportsItsCount)
{
    // Three drops share one recorder: tagging reports that there was nothing to do, removal
    // reports a count of 0 and the listing says nothing, which makes two boxes.
    Drop(ActivePage::Setup, Settings(false, true), {});
    Drop(ActivePage::About, Settings(true, false), {});
    Drop(ActivePage::Coders, Settings(false, false), {});
    ASSERT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(box.shown[0].text, "There were no MP3 files to handle!");
    EXPECT_EQ(box.shown[0].caption, "Nothing to do");
    EXPECT_EQ(box.shown[1].text, "0 file(s) were processed successfully! ID3 tags are removed.");
    EXPECT_TRUE(list.rows.empty());
}

} // namespace
} // namespace quillmark
