// The jobs and the settings file under real faults of the operating system: a disk that fills up
// during a removal drop or a settings write, a folder that refuses the settings' new file, and a
// dropped file that is deleted or replaced by a folder before the job reaches it.
#include "platform/IoError.h"
#include "processing/DropHandling.h"
#include "processing/Quillmark_Processing.h"
#include "processing/Settings.h"

#include "RecordingFileList.h"
#include "support/NamedRows.h"
#include "support/RealFaults.h"
#include "support/RecordingMessageBox.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quillmark {
namespace {

using testing::FolderEntries;
using testing::HoldsBytes;
using testing::HostMode;
using testing::ModeOf;
using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::RecordingFileList;
using testing::RecordingMessageBox;
using testing::SmallFileSystem;
using testing::TempDir;
using testing::UnprivilegedChild;
using testing::WriteBytes;

const std::string kErrorText = "An error occured while processing the files.\r\"Read-only\" atribute must be disabled.";

const std::string kSettings =
    "[ID3v1]\r\nTitle=old title\r\nYear=304\r\n[ComponentState]\r\nRemoveTags=0\r\n";

TEST(SettingsDiskFullTest, RefusedWriteKeepsTheOldSettingsAndLeavesNoNewFile)
{
    SmallFileSystem disk(64 * 1024);
    if (!disk.available())
        GTEST_SKIP() << "a full disk needs a tmpfs of the test's own: " << disk.reason();
    const std::string path = disk / "Quillmark.ini";
    WriteBytes(path, kSettings);
    disk.FillUp();
    SettingsFile settings(path);

    EXPECT_THROW(settings.WriteString(Setting::Title, "new title"), IoError);
    EXPECT_THROW(settings.WriteInteger(Setting::Year, 305), IoError);
    EXPECT_THROW(settings.WriteBool(Setting::RemoveTags, true), IoError);
    EXPECT_TRUE(HoldsBytes(path, kSettings));
    EXPECT_EQ(settings.ReadString(Setting::Title), "old title");
    EXPECT_EQ(FolderEntries(disk.path()), (std::vector<std::string>{"Quillmark.ini", "filler"}));
}

// Root may create files in any folder; an ordinary user whose own settings file lies in a folder
// of root's may write the file but make no new one there: the file is written in place and stays
// theirs, and where there is no file yet the write is refused with nothing made.
TEST(SettingsFolderTest, FolderThatRefusesNewFilesTakesWritesToTheUsersOwnFileOnly)
{
    if (kWindowsHost)
        GTEST_SKIP() << "the Windows stage's user owns every folder a test makes, and a folder of another user "
                        "needs an access list, which Wine does not keep";
    if (const std::string why = UnprivilegedChild::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    TempDir dir;
    testing::SetMode(dir.path(), 0755);
    const std::string path = dir / "Quillmark.ini";
    WriteBytes(path, kSettings);
    ASSERT_EQ(::chown(path.c_str(), UnprivilegedChild::kUser, UnprivilegedChild::kGroup), 0);

    const auto writeTitle = [](const std::string& at) {
        return UnprivilegedChild::Run([at] {
            SettingsFile settings(at);
            std::string outcome = settings.ReadString(Setting::Title);
            try {
                settings.WriteString(Setting::Title, "new title");
                outcome += ", written";
            } catch (const IoError&) {
                outcome += ", refused";
            }
            return outcome;
        });
    };
    EXPECT_EQ(writeTitle(path), "old title, written");
    EXPECT_EQ(SettingsFile(path).ReadString(Setting::Title), "new title");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, UnprivilegedChild::kUser);
    EXPECT_EQ(writeTitle(dir / "missing.ini"), ", refused");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"Quillmark.ini"});
}

// A full disk stops no cut; the middle path names no file, and the job goes on past it.
TEST(StripTagsDiskFullTest, FilesOnAFullDiskLoseTheirTagsAndAFailureInBetweenIsTold)
{
    SmallFileSystem disk(256 * 1024);
    if (!disk.available())
        GTEST_SKIP() << "a full disk needs a tmpfs of the test's own: " << disk.reason();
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
    void TearDown() override { std::filesystem::current_path(start_); }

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

} // namespace
} // namespace quillmark
