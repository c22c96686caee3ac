// SPDX-License-Identifier: MIT
// The batch's list of paths keeps a folder once for the run of names in it: each path must still
// come back byte for byte, and each with the walk that listed it.
#include "cli/PathList.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace quillmark::cli {
namespace {

TEST(PathListTest, EveryPathComesBackAsItWasAdded)
{
    const std::vector<std::string> paths{
        "/music/a.mp3", "/music/b.mp3",
        "/other/c.mp3",         // another folder between two runs of one
        "/music/d.mp3",
        "/music/sub/e.mp3",     // a folder that begins with the one before
        "/music/sube.mp3",
        "name.mp3", "",         // no folder at all; nothing at all
        "top\\inner\\f.mp3",    // Windows' separator
        "top\\inner/g.mp3",
        "/music/",              // a folder alone, with no name after it
        "/" + std::string(3 << 20, 'x') + "/h.mp3",  // a folder longer than a block of text
        "/" + std::string(3 << 20, 'x') + "/i.mp3",
        "/music/" + std::string(1500000, 'n'),        // a name longer than what is left of a block
        "/music/j.mp3",
    };
    PathList list;
    for (const std::string& path : paths)
        list.Add(path, nullptr);
    ASSERT_EQ(list.Count(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(list.At(i), paths[i]) << "path " << i;
}

TEST(PathListTest, EachPathKeepsTheWalkThatListedIt)
{
    const auto first = std::make_shared<const WalkRoot>("/music");
    const auto second = std::make_shared<const WalkRoot>("/other");
    PathList list;
    list.Add("named.mp3", nullptr);
    list.Add("/music/a.mp3", first);
    list.Add("/music/b.mp3", first);
    list.Add("/other/a.mp3", second);
    list.Add("/music/c.mp3", nullptr);
    list.Add("/music/d.mp3", first);
    const std::vector<const WalkRoot*> expected{nullptr, first.get(), first.get(), second.get(), nullptr, first.get()};
    ASSERT_EQ(list.Count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(list.WalkedFrom(i), expected[i]) << "path " << i;
}

} // namespace
} // namespace quillmark::cli
