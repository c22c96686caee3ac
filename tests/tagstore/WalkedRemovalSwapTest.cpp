// SPDX-License-Identifier: MIT
// The removal of a file a walk listed, whose read-only attribute is cleared before the open: in the
// moment between the removal's look at the path and that change, another program puts a symbolic
// link to a read-only file outside the tree in its place. This program's own fchmodat stands in
// front of the C library's and makes the swap first. The link's target keeps its mode and bytes.
// Linux only, left out of the Windows build: SetFileAttributesW cannot be stood in front of so.
#include "tagstore/ID3v1Tag.h"

#include "support/FileChecks.h"
#include "support/TempDir.h"

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Done once, before the next fchmodat, then forgotten.
std::function<void()> beforeNextModeChange;

} // namespace

extern "C" int fchmodat(int folder, const char* path, mode_t mode, int flags)
{
    if (beforeNextModeChange) {
        const std::function<void()> act = std::move(beforeNextModeChange);
        beforeNextModeChange = nullptr;
        act();
    }
    using Call = int (*)(int, const char*, mode_t, int);
    static const auto real = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "fchmodat"));
    return real(folder, path, mode, flags);
}

namespace quillmark {
namespace {

using testing::HoldsBytes;
using testing::OldTag;
using testing::PatternBytes;
using testing::TempDir;
using testing::WriteBytes;

mode_t ModeBits(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(WalkedRemovalSwapTest, ALinkSwappedInBeforeTheModeChangeIsNotFollowed)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "tree");
    const std::string bytes = PatternBytes(1000) + OldTag();
    const std::string outside = dir / "kept.mp3";
    WriteBytes(outside, bytes);
    ASSERT_EQ(::chmod(outside.c_str(), 0444), 0);
    const std::string walked = dir / "tree/a.mp3";
    WriteBytes(walked, bytes);
    ASSERT_EQ(::chmod(walked.c_str(), 0444), 0);  // so that the removal clears read-only first
    beforeNextModeChange = [&] {
        std::filesystem::create_symlink(outside, walked + ".swap");
        std::rename((walked + ".swap").c_str(), walked.c_str());
    };

    const WalkRoot root(dir / "tree");
    const ChangeResult result = RemoveTag(walked, FileTimes::Update, &root);

    EXPECT_FALSE(beforeNextModeChange) << "the removal changed no mode";
    beforeNextModeChange = nullptr;
    EXPECT_EQ(result.kind, ChangeResult::LinkLeftAlone) << result.failure;
    EXPECT_EQ(ModeBits(outside), 0444u) << "the link's target lost its read-only attribute";
    EXPECT_TRUE(HoldsBytes(outside, bytes));
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(walked)));
}

} // namespace
} // namespace quillmark
