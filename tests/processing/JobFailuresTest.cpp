// SPDX-License-Identifier: MIT
// The jobs' failures. A drop tells the truth: files the job could not do are left out of its
// count and named, with the system's reason, in one "Error" box after the job's own box, or
// instead of it when nothing was done; a path that changes under the job is neither made anew nor
// counted. The faults are real: a full tmpfs, a folder another user may not write, a FIFO,
// /dev/null, a dangling link, names at the length limit or too long for a new name, a dropped file that is
// deleted or replaced by a folder before the job reaches it.
#include "processing/DropHandling.h"
#include "platform/FileSystem.h"
#include "processing/Quillmark_Processing.h"

#include "RecordingFileList.h"
#include "platform/HostSystem.h"
#include "support/NamedRows.h"
#include "text/TextCodec.h"
#include "support/RealFaults.h"
#include "support/RecordingMessageBox.h"
#include "support/TempDir.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quillmark {
namespace {

using testing::EndsInTag;
using testing::FolderEntries;
using testing::HoldsBytes;
using testing::ModeOf;
using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::ReadBytes;
using testing::RecordingFileList;
using testing::RecordingMessageBox;
using testing::SmallFileSystem;
using testing::TempDir;
using testing::UnprivilegedChild;
using testing::WriteBytes;
using testing::kErrorText;

const std::string kAudio = PatternBytes(1000);

std::string W(const std::string& utf8)
{
    return Utf8ToCp1251(utf8);
}

TagSettings Removal()
{
    TagSettings settings;
    settings.removeTags = true;
    return settings;
}

TagSettings TaggingWithRename()
{
    TagSettings settings;
    settings.appendFileName = false;
    settings.translitFileName = true;
    settings.artist = "Artist";
    return settings;
}

// Every box of one drop as "CAPTION: TEXT", in the order shown.
std::vector<std::string> DropAndSee(const TagSettings& settings, const std::vector<std::string>& paths)
{
    RecordingMessageBox box;
    RecordingFileList list;
    HandleDroppedFiles(ActivePage::Setup, settings, DroppedFileList(paths), box, list);
    std::vector<std::string> shown;
    for (const auto& message : box.shown) {
        EXPECT_EQ(message.icon, message.caption == "Error" ? MessageIcon::Error : MessageIcon::Information);
        shown.push_back(message.caption + ": " + message.text);
    }
    return shown;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : " | ") + line;
    return text;
}

// --- Removal -----------------------------------------------------------------------------------

struct StrangePathCase {
    const char* name;
    const char* fileName;  // the name the box shows
    std::string reason;
    const char* windowsHasNone;  // why Windows has no such path to drop
};

class RemovalOfAStrangePathTest : public ::testing::TestWithParam<StrangePathCase> {};

// Beside a tagged file that loses its tag, a path that is no file to cut: it is not counted, it is
// named, and nothing about it changes (a FIFO or device is neither chmod-ed nor opened).
TEST_P(RemovalOfAStrangePathTest, IsNamedAfterTheCountAndLeftAsItWas)
{
    const StrangePathCase& c = GetParam();
    if (kWindowsHost)
        GTEST_SKIP() << c.windowsHasNone;
    TempDir dir;
    WriteBytes(dir / "ok.mp3", kAudio + OldTag());
    std::string path = dir / c.fileName;
    if (std::string(c.name) == "fifo") {
        ASSERT_TRUE(testing::MakeFifo(path));
    } else if (std::string(c.name) == "dangling_link") {
        std::filesystem::create_symlink(dir / "gone.mp3", path);
    } else if (std::string(c.name) == "dev_null") {
        path = "/dev/null";
    }
    const mode_t before = std::string(c.name) == "dangling_link" ? 0 : ModeOf(path);

    const auto shown = DropAndSee(Removal(), {dir / "ok.mp3", path});

    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Info: 1 file(s) were processed successfully! ID3 tags are removed.",
                         std::string("Error: ") + c.fileName + ": " + c.reason}));
    EXPECT_EQ(ReadBytes(dir / "ok.mp3"), kAudio);
    if (before != 0) {
        EXPECT_EQ(ModeOf(path), before) << "the attributes of what is not a file are not ours to change";
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, RemovalOfAStrangePathTest, ::testing::Values(
    StrangePathCase{"fifo", "pipe.mp3", "not a regular file",
                    "Windows keeps no FIFO in a folder: its named pipes live apart, under \\\\.\\pipe\\"},
    StrangePathCase{"dev_null", "null", "not a regular file", "Windows has no /dev folder of devices to drop"},
    StrangePathCase{"dangling_link", "link.mp3", "No such file or directory", testing::kNoSymbolicLinksOnWindows}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RemovalDiskFullTest, FileLargerThanTheFreeSpaceLosesItsTag)
{
    SmallFileSystem disk(256 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    const std::string audio = PatternBytes(160 * 1024);
    WriteBytes(disk / "large.mp3", audio + OldTag());

    const auto shown = DropAndSee(Removal(), {disk / "large.mp3"});

    EXPECT_EQ(shown, std::vector<std::string>{"Info: 1 file(s) were processed successfully! ID3 tags are removed."});
    EXPECT_TRUE(HoldsBytes(disk / "large.mp3", audio));
}

// The file is the user's own; its folder is root's, and the cut needs nothing of the folder.
TEST(RemovalFolderTest, FolderTheUserCannotWriteDoesNotStopTheRemoval)
{
    if (kWindowsHost)
        GTEST_SKIP() << testing::kNoFolderWriteBitsOnWindows;
    SKIP_WITHOUT_UNPRIVILEGED_CHILD();
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    WriteBytes(dir / "a.mp3", kAudio + OldTag());
    ASSERT_EQ(::chown((dir / "a.mp3").c_str(), UnprivilegedChild::kUser, UnprivilegedChild::kGroup), 0);

    const std::string answer = UnprivilegedChild::Run([&] { return Joined(DropAndSee(Removal(), {dir / "a.mp3"})); });

    EXPECT_EQ(answer, "Info: 1 file(s) were processed successfully! ID3 tags are removed.");
    EXPECT_EQ(ReadBytes(dir / "a.mp3"), kAudio);
}

// Names of 252 to 255 bytes, the longest a folder holds: the cut needs no other name, so each loses
// its tag like any other file, and the files beside them (named as a second file of a long or a
// short name would be) keep their bytes, and nothing is added to the folder.
TEST(RemovalLongNameTest, NamesAtTheLengthLimitLoseTheirTags)
{
    TempDir dir;
    std::vector<std::string> paths;
    for (const std::size_t length : {252u, 255u})
        paths.push_back(dir / std::string(length, 'n'));
    const std::string stem(251, 'm');
    paths.push_back(dir / (stem + ".mp3"));
    WriteBytes(dir / (stem + ".$$$"), "somebody else's file");
    for (const std::string& path : paths)
        WriteBytes(path, kAudio + OldTag());

    const auto shown = DropAndSee(Removal(), paths);

    EXPECT_EQ(shown, std::vector<std::string>{"Info: 3 file(s) were processed successfully! ID3 tags are removed."});
    for (const std::string& path : paths)
        EXPECT_EQ(ReadBytes(path), kAudio) << path.size();
    EXPECT_EQ(ReadBytes(dir / (stem + ".$$$")), "somebody else's file");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 4) << "the cut adds no file";
}

TEST(RemovalLongNameTest, FileOfAShortNameBesideALongOneIsNeverTouched)
{
    TempDir dir;
    const std::string name(254, 'n');
    WriteBytes(dir / name, kAudio + OldTag());
    WriteBytes(dir / "quillmark.$$$", "somebody else's file");

    const auto shown = DropAndSee(Removal(), {dir / name});

    EXPECT_EQ(shown, std::vector<std::string>{"Info: 1 file(s) were processed successfully! ID3 tags are removed."});
    EXPECT_EQ(ReadBytes(dir / name), kAudio);
    EXPECT_EQ(ReadBytes(dir / "quillmark.$$$"), "somebody else's file");
    EXPECT_EQ(FolderEntries(dir.path()).size(), 2u) << "the cut adds no file";
}

// A full disk stops no cut; the middle path names no file, and the job goes on past it.
TEST(StripTagsDiskFullTest, FilesOnAFullDiskLoseTheirTagsAndAFailureInBetweenIsTold)
{
    SmallFileSystem disk(256 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    const std::string small = PatternBytes(30 * 1024);
    const std::string large = PatternBytes(120 * 1024);
    WriteBytes(disk / "1.mp3", small + OldTag());
    WriteBytes(disk / "3.mp3", large + OldTag());
    disk.FillUp();

    RecordingMessageBox box;
    FailedFiles failed;
    StripTags(DroppedFileList({disk / "1.mp3", disk / "2.mp3", disk / "3.mp3"}), box, failed);
    EXPECT_TRUE(HoldsBytes(disk / "1.mp3", small));
    EXPECT_TRUE(HoldsBytes(disk / "3.mp3", large));
    EXPECT_EQ(FolderEntries(disk.path()), (std::vector<std::string>{"1.mp3", "3.mp3", "filler"}));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "2 file(s) were processed successfully! ID3 tags are removed.");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].path, disk / "2.mp3");
    EXPECT_EQ(failed[0].reason, testing::NoSuchFileText());
}

// --- Tagging -----------------------------------------------------------------------------------

TEST(TaggingDiskFullTest, AppendThatDoesNotFitIsNamedAndTheOverwriteIsCounted)
{
    SmallFileSystem disk(64 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    // A size of whole pages: the appended record needs a page of its own, which is not there.
    const std::string bare = PatternBytes(16 * 1024);
    WriteBytes(disk / "bare.mp3", bare);
    WriteBytes(disk / "tagged.mp3", kAudio + OldTag());
    disk.FillUp();
    TagSettings settings;
    settings.appendFileName = false;

    const auto both = DropAndSee(settings, {disk / "bare.mp3", disk / "tagged.mp3"});
    const auto alone = DropAndSee(settings, {disk / "bare.mp3"});

    EXPECT_EQ(both, (std::vector<std::string>{"Info: 1 file(s) were processed successfully!",
                                              "Error: bare.mp3: " + testing::NoSpaceText()}));
    EXPECT_EQ(alone, std::vector<std::string>{"Error: bare.mp3: " + testing::NoSpaceText()});
    EXPECT_TRUE(HoldsBytes(disk / "bare.mp3", bare));
    EXPECT_TRUE(EndsInTag(disk / "tagged.mp3"));
}

// Another program's writes, made where the run tells each plan: the first plan told fills the disk
// before that file's write.
class FillingListener final : public PlanListener {
public:
    explicit FillingListener(const SmallFileSystem& disk) : disk_(disk) {}
    void Planned(const FilePlan& plan) override
    {
        if (told++ == 0)
            disk_.FillUp();
        actions.push_back(plan.action);
    }
    std::vector<FilePlan::Action> actions;

private:
    const SmallFileSystem& disk_;
    int told = 0;
};

// The disk fills after the run's first append was planned: the plans after it may take the disk's
// earlier answer, so their appends run into the full disk. Every one of them must fail and be told
// with the system's reason, none counted, each file left as it was; the tagged file between them,
// whose overwrite takes no block, is done.
TEST(TaggingDiskFullTest, DiskFilledBetweenThePlansFailsEachLaterAppendAtItsWrite)
{
    SmallFileSystem disk(8 * 1024 * 1024);
    if (!disk.available())
        GTEST_SKIP() << "a full disk needs a tmpfs of the test's own: " << disk.reason();
    // Sizes of whole pages: each appended record needs a page of its own.
    const std::string bare = PatternBytes(16 * 1024);
    const std::vector<std::string> paths{disk / "1.mp3", disk / "2.mp3", disk / "3.mp3", disk / "4.mp3"};
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edit" : "tag");
        for (const std::string& path : paths)
            WriteBytes(path, path == paths[2] ? kAudio + OldTag() : bare);
        std::filesystem::remove(disk / "filler");
        FillingListener listener(disk);
        JobOptions options;
        options.goOnPastFailures = true;
        options.listener = &listener;
        RecordingMessageBox box;
        FailedFiles failed;
        TagEdit change;
        change.artist = "Artist";
        const JobCounts counts = edit ? EditTags(change, DroppedFileList(paths), box, failed, options)
                                      : WriteTags(TagSettings{}, DroppedFileList(paths), box, failed, options);

        EXPECT_EQ(listener.actions.size(), paths.size());
        EXPECT_EQ(counts.processed, 1);
        EXPECT_EQ(counts.failed, 3);
        std::vector<std::string> named;
        for (const FileFailure& file : failed)
            named.push_back(file.path + ": " + file.reason);
        EXPECT_EQ(named, (std::vector<std::string>{paths[0] + ": " + testing::NoSpaceText(),
                                                   paths[1] + ": " + testing::NoSpaceText(),
                                                   paths[3] + ": " + testing::NoSpaceText()}));
        for (const std::size_t i : {0u, 1u, 3u})
            EXPECT_TRUE(HoldsBytes(paths[i], bare)) << paths[i];
        EXPECT_TRUE(EndsInTag(paths[2]));
    }
}

struct RenameCase {
    const char* name;
    std::string fileName;  // UTF-8
    std::string reason;    // empty: the rename is no failure
    std::string windowsReason = reason;
};

class TaggedNotRenamedTest : public ::testing::TestWithParam<RenameCase> {};

// A file that was tagged counts as processed also when its rename failed, and is named as such.
TEST_P(TaggedNotRenamedTest, CountsAsProcessedAndIsNamedWithTheReason)
{
    const RenameCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir / c.fileName, kAudio);
    WriteBytes(dir / "Noch'.mp3", "the Latin name is taken");

    const auto shown = DropAndSee(TaggingWithRename(), {dir / c.fileName});

    std::vector<std::string> expected{"Info: 1 file(s) were processed successfully!"};
    const std::string& reason = kWindowsHost ? c.windowsReason : c.reason;
    if (!reason.empty())
        expected.push_back("Error: " + W(c.fileName) + ": tagged, not renamed: " + reason);
    EXPECT_EQ(shown, expected);
    ASSERT_TRUE(std::filesystem::exists(testing::HostPath(dir / c.fileName)));
    EXPECT_TRUE(EndsInTag(dir / c.fileName)) << "tagged under its old name";
    EXPECT_EQ(ReadBytes(dir / "Noch'.mp3"), "the Latin name is taken");
}

std::string ManyShch()
{
    std::string name;
    for (int i = 0; i < 120; ++i)
        name += "Щ";
    return name + ".mp3";
}

INSTANTIATE_TEST_SUITE_P(Names, TaggedNotRenamedTest, ::testing::Values(
    RenameCase{"latin_name_taken", "Ночь.mp3", "a file of that name exists"},
    // Windows takes 255 UTF-16 characters, fewer than the 360 of the new name. The plan foresees
    // it, so the rename is not tried (Wine would answer such a name as a path that is not there).
    RenameCase{"new_name_too_long", ManyShch(), "File name too long", "File name too long"},
    RenameCase{"name_needs_no_change", "Track 01.mp3", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TaggedNotRenamedFolderTest, FolderTheUserCannotWriteIsNamed)
{
    if (kWindowsHost)
        GTEST_SKIP() << testing::kNoFolderWriteBitsOnWindows;
    SKIP_WITHOUT_UNPRIVILEGED_CHILD();
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    WriteBytes(dir / "Ночь.mp3", kAudio);
    ASSERT_EQ(::chown((dir / "Ночь.mp3").c_str(), UnprivilegedChild::kUser, UnprivilegedChild::kGroup), 0);

    const std::string answer =
        UnprivilegedChild::Run([&] { return Joined(DropAndSee(TaggingWithRename(), {dir / "Ночь.mp3"})); });

    EXPECT_EQ(answer, "Info: 1 file(s) were processed successfully! | Error: " + W("Ночь.mp3") +
                          ": tagged, not renamed: Permission denied");
    EXPECT_TRUE(EndsInTag(dir / "Ночь.mp3"));
}

// The read-only file stops the job: its error box comes first, then the box for the file before it.
TEST(TaggingStoppedTest, DropErrorBoxComesFirstThenTheFilesThatFailedBeforeIt)
{
    TempDir dir;
    WriteBytes(dir / "Ночь.mp3", kAudio);
    WriteBytes(dir / "Noch'.mp3", "taken");
    WriteBytes(dir / "locked.mp3", kAudio);
    ASSERT_EQ(::chmod((dir / "locked.mp3").c_str(), 0444), 0);
    WriteBytes(dir / "after.mp3", kAudio);

    const auto shown = DropAndSee(TaggingWithRename(), {dir / "Ночь.mp3", dir / "locked.mp3", dir / "after.mp3"});

    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Error: " + kErrorText,
                         "Error: " + W("Ночь.mp3") + ": tagged, not renamed: a file of that name exists"}));
    EXPECT_EQ(ReadBytes(dir / "after.mp3"), kAudio);
}

// --- A path that changes under the job ---------------------------------------------------------

// A drop whose path changes under the job: the change happens when the job first asks for it,
// which is after the drop and after the directory test of the first path.
class ChangingDrop final : public DroppedFiles {
public:
    ChangingDrop(std::vector<std::string> paths, int changing, std::function<void(const std::string&)> change)
        : paths_(std::move(paths)), changing_(changing), change_(std::move(change))
    {
    }
    int Count() const override { return static_cast<int>(paths_.size()); }
    std::string Path(int index) const override
    {
        const std::string& path = paths_.at(static_cast<std::size_t>(index));
        if (index == changing_ && !changed_) {
            changed_ = true;
            change_(path);
        }
        return path;
    }

private:
    std::vector<std::string> paths_;
    int changing_;
    std::function<void(const std::string&)> change_;
    mutable bool changed_ = false;
};

enum class Job { Tagging, Removal, Listing };
enum class Change { Deleted, ReplacedByFolder };

struct VanishingCase {
    const char* name;
    Job job;
    Change change;
};

class VanishingFileTest : public ::testing::TestWithParam<VanishingCase> {
protected:
    void TearDown() override { EXPECT_NO_THROW(SetCurrentFolder(testing::Utf8Path(start_))); }

    std::filesystem::path start_ = std::filesystem::current_path();
};

TEST_P(VanishingFileTest, NothingAppearsAtThePathAndTheOtherFilesFareAsTheJobSays)
{
    const VanishingCase& c = GetParam();
    TempDir dir;
    const std::string audio = PatternBytes(2000);
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        WriteBytes(dir / name, audio + OldTag());
    mode_t folderMode = 0;
    ChangingDrop drop({dir / "a.mp3", dir / "b.mp3", dir / "c.mp3"}, 1, [&](const std::string& path) {
        std::filesystem::remove(path);
        if (c.change == Change::ReplacedByFolder) {
            std::filesystem::create_directory(path);
            folderMode = ModeOf(path);
        }
    });

    TagSettings settings;
    settings.removeTags = c.job == Job::Removal;
    RecordingMessageBox box;
    RecordingFileList list;
    HandleDroppedFiles(c.job == Job::Listing ? ActivePage::Coders : ActivePage::Setup, settings, drop, box, list);

    if (c.change == Change::Deleted) {
        EXPECT_FALSE(std::filesystem::exists(dir / "b.mp3")) << "nothing may create the vanished file anew";
    } else {
        EXPECT_TRUE(std::filesystem::is_directory(dir / "b.mp3"));
        EXPECT_TRUE(std::filesystem::is_empty(dir / "b.mp3"));
        EXPECT_EQ(ModeOf(dir / "b.mp3"), folderMode);
    }
    const std::size_t expectedEntries = c.change == Change::Deleted ? 2 : 3;
    EXPECT_EQ(FolderEntries(dir.path()).size(), expectedEntries) << "no copy or renamed file may be left";

    const bool removalFails = c.job == Job::Removal && c.change == Change::Deleted;
    ASSERT_EQ(box.shown.size(), removalFails ? 2u : 1u);
    switch (c.job) {
    case Job::Tagging: {
        // The job ends at the file that is gone; the one before it is done, the one after untouched.
        EXPECT_EQ(box.shown[0].text, kErrorText);
        EXPECT_TRUE(HoldsBytes(dir / "c.mp3", audio + OldTag()));
        TagRecord record = BuildTagRecord(settings, false);
        record.SetText(TagRecord::kTitle, TagRecord::kTextWidth, "a");
        EXPECT_TRUE(HoldsBytes(dir / "a.mp3", audio + std::string(record.bytes.begin(), record.bytes.end())))
            << "the first file must carry its new tag";
        break;
    }
    case Job::Removal:
        // The removal fails for the path that is gone and goes on to the next; a folder counts as done.
        if (removalFails) {
            EXPECT_EQ(box.shown[0].text, "2 file(s) were processed successfully! ID3 tags are removed.");
            EXPECT_EQ(box.shown[1].text, "b.mp3: " + testing::NoSuchFileText());
        } else {
            EXPECT_EQ(box.shown[0].text, "3 file(s) were processed successfully! ID3 tags are removed.");
        }
        EXPECT_TRUE(HoldsBytes(dir / "a.mp3", audio));
        EXPECT_TRUE(HoldsBytes(dir / "c.mp3", audio));
        break;
    case Job::Listing:
        EXPECT_EQ(box.shown[0].text, kErrorText);
        ASSERT_EQ(list.rows.size(), 2u) << "the listing ends at the file that is gone";
        EXPECT_FALSE(list.rows[0].codec.empty());
        EXPECT_EQ(list.rows[1].fileName, "b.mp3");
        EXPECT_EQ(list.rows[1].codec, "");
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, VanishingFileTest, ::testing::Values(
    VanishingCase{"tagging_file_deleted", Job::Tagging, Change::Deleted},
    VanishingCase{"tagging_file_replaced_by_folder", Job::Tagging, Change::ReplacedByFolder},
    VanishingCase{"removal_file_deleted", Job::Removal, Change::Deleted},
    VanishingCase{"removal_file_replaced_by_folder", Job::Removal, Change::ReplacedByFolder},
    VanishingCase{"listing_file_deleted", Job::Listing, Change::Deleted},
    VanishingCase{"listing_file_replaced_by_folder", Job::Listing, Change::ReplacedByFolder}));

// --- The box's text ----------------------------------------------------------------------------

TEST(FailureMessageTest, TenLinesAtMostThenHowManyMore)
{
    FailedFiles failed;
    // Lines 2 to 4 tell what was done before the failure, each in its own words.
    const auto partDone = [](int i) {
        switch (i) {
        case 2: return PartDone::TaggedNotRenamed;
        case 3: return PartDone::TaggedTimesNotKept;
        case 4: return PartDone::RemovedTimesNotKept;
        default: return PartDone::Nothing;
        }
    };
    const auto told = [](int i) {
        switch (i) {
        case 2: return "tagged, not renamed: ";
        case 3: return "tagged, times not kept: ";
        case 4: return "removed, times not kept: ";
        default: return "";
        }
    };
    for (int i = 1; i <= 12; ++i)
        failed.push_back({"/music/" + std::to_string(i) + ".mp3", "No space left on device", partDone(i)});
    std::string ten;
    for (int i = 1; i <= 10; ++i)
        ten += (i == 1 ? "" : "\r") + std::to_string(i) + ".mp3: " + told(i) + "No space left on device";

    EXPECT_EQ(FailureMessage(failed), ten + "\r\x85 and 2 more") << "0x85 is the ellipsis in Windows-1251";
    failed.resize(11);
    EXPECT_EQ(FailureMessage(failed), ten + "\r\x85 and 1 more");
    failed.resize(10);
    EXPECT_EQ(FailureMessage(failed), ten);
}

TEST(FailureMessageTest, NamesAreShownInWindows1251)
{
    const FailedFiles failed{{"/music/Ночь.mp3", "No space left on device"}};
    EXPECT_EQ(FailureMessage(failed), "\xCD\xEE\xF7\xFC.mp3: No space left on device");
}

TEST(FailureMessageTest, TwelveDanglingLinksInOneDropGiveOneBox)
{
    if (kWindowsHost)
        GTEST_SKIP() << testing::kNoSymbolicLinksOnWindows;
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 10; i < 22; ++i) {
        paths.push_back(dir / (std::to_string(i) + ".mp3"));
        std::filesystem::create_symlink(dir / "gone", paths.back());
    }
    const auto shown = DropAndSee(Removal(), paths);
    ASSERT_EQ(shown.size(), 1u) << "nothing was done, so no count";
    EXPECT_EQ(shown[0].rfind("Error: 10.mp3: No such file or directory\r11.mp3: ", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("\r19.mp3: No such file or directory\r\x85 and 2 more"), std::string::npos) << shown[0];
}

} // namespace
} // namespace quillmark
