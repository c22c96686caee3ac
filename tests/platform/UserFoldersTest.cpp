#include "platform/UserFolders.h"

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
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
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
        EXPECT_EQ(folders.configHome, row.configHome) << (row.xdg ? row.xdg : "(unset)");
        EXPECT_EQ(folders.home, row.expectedHome) << (row.home ? row.home : "(unset)");
    }
}

TEST(MakeFoldersTest, MakesEveryMissingFolderWithExactlyTheMode)
{
    for (const mode_t mask : {mode_t{022}, mode_t{0277}}) {
        TempDir dir;
        const mode_t old = ::umask(mask);
        const bool made = MakeFolders(dir / "a/b/c", 0700);
        ::umask(old);
        ASSERT_TRUE(made);
        EXPECT_EQ(ModeOf(dir / "a"), 0700u) << "umask " << mask;
        EXPECT_EQ(ModeOf(dir / "a/b/c"), 0700u) << "umask " << mask;
    }
}

TEST(MakeFoldersTest, LeavesExistingFoldersAsTheyAre)
{
    TempDir dir;
    ::mkdir((dir / "shared").c_str(), 0755);
    ::chmod((dir / "shared").c_str(), 0755);
    EXPECT_TRUE(MakeFolders(dir / "shared/own/", 0700));
    EXPECT_EQ(ModeOf(dir / "shared"), 0755u);
    EXPECT_EQ(ModeOf(dir / "shared/own"), 0700u);
    EXPECT_TRUE(MakeFolders(dir / "shared", 0700));
    EXPECT_EQ(ModeOf(dir / "shared"), 0755u);
}

TEST(MakeFoldersTest, FailsWhereAFileIsInTheWayOrTheParentIsNotWritable)
{
    TempDir dir;
    testing::WriteBytes(dir / "file", "");
    EXPECT_FALSE(MakeFolders(dir / "file/sub", 0700));
    EXPECT_FALSE(MakeFolders(dir / "file", 0700));

    if (const std::string why = UnprivilegedChild::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    ::chmod(dir.path().c_str(), 0755);  // root's: "nobody" may enter but not write
    const std::string answer =
        UnprivilegedChild::Run([&] { return MakeFolders(dir / "config/quillmark", 0700) ? "made" : "refused"; });
    EXPECT_EQ(answer, "refused");
    EXPECT_FALSE(std::filesystem::exists(dir / "config"));
}

} // namespace
} // namespace quillmark
