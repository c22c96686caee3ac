// SPDX-License-Identifier: MIT
#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/IoError.h"

#include "platform/HostSystem.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quillmark {
namespace {

using testing::HostMode;
using testing::ModeOf;
using testing::ReadBytes;
using testing::TempDir;
using testing::UnprivilegedChild;
using testing::WriteBytes;

TEST(FileAccessTest, ReadOnlyFileIsRefusedEvenToRoot)
{
    TempDir dir;
    const std::string path = dir / "ro.mp3";
    WriteBytes(path, "abc");
    ASSERT_EQ(testing::SetMode(path, 0444), 0);
    try {
        File::OpenExisting(path);
        FAIL() << "a read-only file was opened";
    } catch (const IoError& error) {
        EXPECT_EQ(error.operation(), "open");
        EXPECT_EQ(error.path(), path);
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos);
    }
}

TEST(FileAccessTest, FailuresRaiseIoError)
{
    TempDir dir;
    const std::string path = dir / "short";
    WriteBytes(path, "ab");
    File file = File::OpenExisting(path);
    EXPECT_THROW(file.Seek(-1), IoError);
    char buffer[3];
    file.Seek(0);
    EXPECT_THROW(file.Read(buffer, 3), IoError) << "a short read must fail";
    EXPECT_THROW(File::OpenExisting(dir / "missing"), IoError);
    EXPECT_THROW(File::OpenExisting(dir.path()), IoError) << "a directory is not a file";
}

TEST(FileAccessTest, ServesOffsetsPastTwoGibibytes)
{
    TempDir dir;
    const std::string path = dir / "big";
    WriteBytes(path, "");
    const std::int64_t size = (std::int64_t{3} << 30) + 5;  // sparse: takes no disk space
    std::filesystem::resize_file(testing::HostPath(path), static_cast<std::uintmax_t>(size));
    File file = File::OpenExisting(path);
    EXPECT_EQ(file.Size(), size);
    file.Seek(size - 3);
    file.Write("XYZ", 3);
    file.Seek(size - 3);
    char back[3];
    file.Read(back, 3);
    EXPECT_EQ(std::string(back, 3), "XYZ");
}

TEST(FileAccessTest, CreateNewNeverTouchesAnExistingFile)
{
    TempDir dir;
    const std::string path = dir / "there";
    WriteBytes(path, "keep");
    EXPECT_THROW(File::CreateNew(path, 0644), IoError);
    EXPECT_EQ(ReadBytes(path), "keep");

    const mode_t oldMask = ::umask(077);
    { File created = File::CreateNew(dir / "new", 0640); }
    { File created = File::CreateNew(dir / "read-only", 0440); }
    ::umask(oldMask);
    EXPECT_EQ(ModeOf(dir / "new"), HostMode(0640)) << "the umask must not change the bits asked for";
    EXPECT_EQ(ModeOf(dir / "read-only"), HostMode(0440));
}

// The system's own error: its code and its text. Windows: ERROR_PATH_NOT_FOUND (3) for a missing
// folder, its text from FormatMessageW; Linux: ENOENT and strerror.
TEST(FileAccessTest, ErrorCarriesTheSystemsCodeAndText)
{
    TempDir dir;
    try {
        File::OpenExisting(dir / "missing/a.mp3");
        FAIL() << "a file in a missing folder opened";
    } catch (const IoError& error) {
        EXPECT_EQ(error.errorNumber(), kWindowsHost ? 3 : ENOENT);
        EXPECT_EQ(error.path(), dir / "missing/a.mp3");
        EXPECT_FALSE(error.reason().empty());
        EXPECT_NE(error.reason(), "unknown error");
    }
}

// Paths of more than 259 characters, the old limit of Windows, are served there through "\\?\".
TEST(FileAccessTest, ServesPathsLongerThan259Characters)
{
    TempDir dir;
    std::string folder = dir.path();
    for (int i = 0; i < 3; ++i)
        folder += "/" + std::string(90, static_cast<char>('a' + i));
    std::filesystem::create_directories(testing::HostPath(folder));
    const std::string path = folder + "/\xD0\x9D\xD0\xBE\xD1\x87\xD1\x8C.mp3";  // Ночь.mp3
    ASSERT_GT(path.size(), 300u);
    {
        File file = File::CreateNew(path, 0644);
        file.Write("audio", 5);
    }
    EXPECT_EQ(File::OpenExisting(path).Size(), 5);
    EXPECT_TRUE(FileExists(path));
    ASSERT_TRUE(GetFileAttributes(path));
    EXPECT_NO_THROW(RenameNoReplace(path, folder + "/Noch'.mp3"));
    EXPECT_EQ(ReadBytes(folder + "/Noch'.mp3"), "audio");
}

// Windows refuses to delete or replace a read-only file (Wine lets root do it, so the platform
// layer asks itself); Linux asks only the folder.
TEST(FileSystemTest, ReadOnlyFileIsDeletedOrReplacedOnlyOnLinux)
{
    TempDir dir;
    WriteBytes(dir / "delete", "kept");
    WriteBytes(dir / "replace", "kept");
    ASSERT_EQ(testing::SetMode(dir / "delete", 0444), 0);
    ASSERT_EQ(testing::SetMode(dir / "replace", 0444), 0);
    ReplacementFile replacement;
    replacement.nameFor = [&dir](int attempt) { return dir / ("new" + std::to_string(attempt)); };
    const auto replace = [&] {
        ReplaceAtomically(dir / "replace", replacement, [](File& file) { file.Write("new", 3); });
    };
    if (kWindowsHost) {
        EXPECT_THROW(DeleteFile(dir / "delete"), IoError);
        EXPECT_EQ(ReadBytes(dir / "delete"), "kept");
        EXPECT_THROW(replace(), IoError);
        EXPECT_EQ(ReadBytes(dir / "replace"), "kept");
        EXPECT_FALSE(FileExists(dir / "new0")) << "the refused copy is removed";
    } else {
        EXPECT_NO_THROW(DeleteFile(dir / "delete"));
        replace();
        EXPECT_EQ(ReadBytes(dir / "replace"), "new");
    }
}

// Every open lets others read and write but not delete or rename the file: Windows refuses the
// rename of an open file (ERROR_SHARING_VIOLATION); Linux has no such lock and renames it.
TEST(FileSystemTest, OpenFileCannotBeRenamedOnWindows)
{
    TempDir dir;
    WriteBytes(dir / "a", "A");
    File open = File::OpenExisting(dir / "a");
    const auto succeeds = [](const auto& change) {
        try {
            change();
            return true;
        } catch (const IoError&) {
            return false;
        }
    };
    EXPECT_EQ(succeeds([&] { RenameNoReplace(dir / "a", dir / "b"); }), !kWindowsHost);
    EXPECT_EQ(succeeds([&] { DeleteFile(kWindowsHost ? dir / "a" : dir / "b"); }), !kWindowsHost);
    open.Close();
}

// Two spellings of one name give one key where the system takes them for one name: Windows folds
// case, Cyrillic letters too, and takes "/" for "\\"; Linux tells every byte apart.
TEST(FileSystemTest, NameAsSystemComparesFoldsWhatTheSystemTakesForOne)
{
    struct Row {
        const char* name;
        const char* a;
        const char* b;
        bool oneOnWindows;
    };
    const Row rows[] = {
        {"the two separators", "m/b.mp3", "m\\b.mp3", true},
        {"ASCII case", "Song.mp3", "SONG.MP3", true},
        {"Cyrillic case", "E \u0457.mp3", "E \u0407.mp3", true},  // ї and Ї
        {"two names", "a.mp3", "b.mp3", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(NameAsSystemCompares(row.a) == NameAsSystemCompares(row.b), kWindowsHost && row.oneOnWindows)
            << row.name;
}

TEST(FileSystemTest, RenameNeverReplaces)
{
    TempDir dir;
    WriteBytes(dir / "a", "A");
    WriteBytes(dir / "b", "B");
    try {
        RenameNoReplace(dir / "a", dir / "b");
        ADD_FAILURE() << "renamed over a file";
    } catch (const IoError& error) {
        EXPECT_TRUE(error.AlreadyExists()) << error.what();
        EXPECT_EQ(error.operation(), "rename");
        EXPECT_EQ(error.path(), dir / "a");
        EXPECT_EQ(error.reason(), std::strerror(EEXIST)) << "the C library's text on both systems";
    }
    EXPECT_EQ(ReadBytes(dir / "a"), "A");
    EXPECT_EQ(ReadBytes(dir / "b"), "B");
    EXPECT_NO_THROW(RenameNoReplace(dir / "a", dir / "c"));
    EXPECT_FALSE(FileExists(dir / "a"));
    EXPECT_EQ(ReadBytes(dir / "c"), "A");
}

TEST(FileSystemTest, ArchiveOnlyClearsReadOnlyAndKeepsTheOtherBits)
{
    TempDir dir;
    const std::string path = dir / "f";
    WriteBytes(path, "x");
    ASSERT_EQ(testing::SetMode(path, 0440), 0);
    ASSERT_TRUE(IsReadOnly(*GetFileAttributes(path)));
    EXPECT_NO_THROW(SetArchiveOnly(path));
    EXPECT_EQ(ModeOf(path), HostMode(0640));
    EXPECT_THROW(SetArchiveOnly(dir / "missing"), IoError);
}

TEST(FileSystemTest, DirectoryTestKnowsDirectoriesAndLeavesTheCurrentDirectory)
{
    TempDir dir;
    WriteBytes(dir / "f", "x");
    std::filesystem::create_directory(dir / "d");
    if (!kWindowsHost)  // testing::kNoSymbolicLinksOnWindows
        std::filesystem::create_directory_symlink(dir / "d", dir / "link");
    const auto before = std::filesystem::current_path();
    EXPECT_FALSE(IsDirectory(dir / "f"));
    EXPECT_FALSE(IsDirectory(dir / "missing"));
    EXPECT_TRUE(IsDirectory(dir / "d"));
    if (!kWindowsHost) {
        EXPECT_TRUE(IsDirectory(dir / "link")) << "a link to a directory is dropped as the directory";
    }
    EXPECT_EQ(std::filesystem::current_path(), before);
}

// A directory that its user may not enter (no x bit) is a directory all the same.
TEST(FileSystemTest, DirectoryWithoutSearchBitIsADirectoryToItsUser)
{
    if (kWindowsHost)
        GTEST_SKIP() << testing::kNoFolderModesOnWindows;
    SKIP_WITHOUT_UNPRIVILEGED_CHILD();
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string locked = dir / "locked";
    testing::MakeFolder(locked, 0700);
    ASSERT_EQ(::chown(locked.c_str(), UnprivilegedChild::kUser, UnprivilegedChild::kGroup), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0600), 0);
    EXPECT_EQ(UnprivilegedChild::Run([&] { return std::string(IsDirectory(locked) ? "directory" : "no"); }),
              "directory");
}

} // namespace
} // namespace quillmark
