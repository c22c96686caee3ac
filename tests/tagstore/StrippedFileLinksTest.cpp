// SPDX-License-Identifier: MIT
// A stripped file keeps its names: a file with hard links is cut in place, so that every name sees
// the stripped file, on both systems (Windows counts the links as Linux does).
#include "platform/FileSystem.h"
#include "tagstore/ID3v1Tag.h"

#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::FolderEntries;
using testing::HoldsBytes;
using testing::OldTag;
using testing::PatternBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(KeepsNamesTest, EveryHardLinkSeesTheStrippedFile)
{
    TempDir dir;
    const std::string path = dir / "a.mp3";
    WriteBytes(path, PatternBytes(9000) + OldTag());
    std::filesystem::create_directory(testing::HostPath(dir / "albums"));
    std::filesystem::create_hard_link(testing::HostPath(path), testing::HostPath(dir / "albums/b.mp3"));
    const std::optional<FileIdentity> before = QueryFileIdentity(path);
    ASSERT_TRUE(before.has_value());
    ASSERT_EQ(before->links, 2u);

    EXPECT_TRUE(RemoveTag(path));

    EXPECT_TRUE(HoldsBytes(path, PatternBytes(9000)));
    EXPECT_TRUE(HoldsBytes(dir / "albums/b.mp3", PatternBytes(9000)));
    const std::optional<FileIdentity> after = QueryFileIdentity(path);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(std::make_pair(after->device, after->number), std::make_pair(before->device, before->number))
        << "the same file, not a copy in its place";
    EXPECT_EQ(after->links, 2u);
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"a.mp3", "albums"}));
}

} // namespace
} // namespace quillmark
