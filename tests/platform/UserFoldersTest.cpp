// SPDX-License-Identifier: MIT
#include "platform/UserFolders.h"

#include "platform/HostSystem.h"

#include "support/Environment.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace quillmark {
namespace {

using testing::ModeOf;
using testing::TempDir;
using testing::UnprivilegedChild;

// Sets (or, with nullptr, unsets) an environment variable for the scope, then puts it back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        testing::SetVariable(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ~ScopedVariable() { testing::SetVariable(name_, old_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(FoldersOfThisUserTest, TakesXdgConfigHomeAsSetAndHomeOnlyWhenAbsolute)
{
    struct Row {
        const char* xdg;
        const char* home;
        std::optional<std::string> configHome, expectedHome;
    };
    const Row rows[] = {
        {"/x/config", "/home/u", "/x/config", "/home/u"},
        {"relative", "/home/u", "relative", "/home/u"},  // the caller decides what a relative one means
        {"", nullptr, "", std::nullopt},
        {nullptr, "home/u", std::nullopt, std::nullopt},
        {nullptr, "", std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        const ScopedVariable xdg("XDG_CONFIG_HOME", row.xdg);
        const ScopedVariable home("HOME", row.home);
        const UserFolders folders = FoldersOfThisUser();
        // A Windows copy is always portable: it asks for no folders of the user, whatever is set.
        EXPECT_EQ(folders.configHome, kWindowsHost ? std::nullopt : row.configHome) << (row.xdg ? row.xdg : "(unset)");
        EXPECT_EQ(folders.home, kWindowsHost ? std::nullopt : row.expectedHome) << (row.home ? row.home : "(unset)");
    }
}

TEST(MakeFoldersTest, MakesEveryMissingFolderWithExactlyTheMode)
{
    if (kWindowsHost)
        GTEST_SKIP() << testing::kNoFolderModesOnWindows;
    for (const mode_t mask : {mode_t{022}, mode_t{0277}}) {
        TempDir dir;
        const mode_t old = ::umask(mask);
        bool made = true;
        try {
            MakeFolders(dir / "a/b/c", 0700);
        } catch (const IoError&) {
            made = false;
        }
        ::umask(old);
        ASSERT_TRUE(made);
        EXPECT_EQ(ModeOf(dir / "a"), 0700u) << "umask " << mask;
        EXPECT_EQ(ModeOf(dir / "a/b/c"), 0700u) << "umask " << mask;
    }
}

TEST(MakeFoldersTest, LeavesExistingFoldersAsTheyAre)
{
    TempDir dir;
    testing::MakeFolder(dir / "shared", 0755);
    testing::WriteBytes(dir / "shared/kept", "x");
    EXPECT_NO_THROW(MakeFolders(dir / "shared/own/", 0700));
    EXPECT_TRUE(std::filesystem::is_directory(testing::HostPath(dir / "shared/own")));
    EXPECT_EQ(testing::ReadBytes(dir / "shared/kept"), "x");
    EXPECT_NO_THROW(MakeFolders(dir / "shared", 0700));
    if (kWindowsHost)
        return;  // the modes below: testing::kNoFolderModesOnWindows
    EXPECT_EQ(ModeOf(dir / "shared"), 0755u);
    EXPECT_EQ(ModeOf(dir / "shared/own"), 0700u);
}

TEST(MakeFoldersTest, FailsWhereAFileIsInTheWayOrTheParentIsNotWritable)
{
    TempDir dir;
    testing::WriteBytes(dir / "file", "");
    EXPECT_THROW(MakeFolders(dir / "file/sub", 0700), IoError);
    EXPECT_THROW(MakeFolders(dir / "file", 0700), IoError);

    if (kWindowsHost)
        GTEST_SKIP() << testing::kNoFolderWriteBitsOnWindows;
    SKIP_WITHOUT_UNPRIVILEGED_CHILD();
    ::chmod(dir.path().c_str(), 0755);  // root's: "nobody" may enter but not write
    const std::string answer =
        UnprivilegedChild::Run([&] {
            MakeFolders(dir / "config/quillmark", 0700);
            return std::string("made");
        });
    EXPECT_EQ(answer, "exception: make the folder '" + dir / "config" + "': Permission denied")
        << "the folder the system refused, and why";
    EXPECT_FALSE(std::filesystem::exists(dir / "config"));
}

} // namespace
} // namespace quillmark
