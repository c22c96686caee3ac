// SPDX-License-Identifier: MIT
// A drop's paths kept in one text: each comes back byte for byte, in the order given, however a
// list of them was made (added one by one into reserved room, or from a list of strings).
#include "processing/JobInterfaces.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quillmark {
namespace {

// Folders in runs and between them (one of the same length as another), names without a folder,
// Windows' separator, a path that is a folder alone.
const std::vector<std::string> kPaths{"/music/a.mp3", "", "/music/b.mp3", "/music/c.mp3", "/other/d.mp3",
                                      std::string("/zero\0byte", 10), "/music/sub/e.mp3",
                                      "/" + std::string(70000, 'x'), "", "c", "C:\\music\\f.mp3",
                                      "C:\\music/g.mp3", "/music/", "/music/h.mp3"};

TEST(PathTextsTest, EachPathComesBackAsGivenHoweverTheListWasMade)
{
    PathTexts added;
    added.Reserve(16, 2);  // less room than the paths take: the text grows past it
    for (const std::string& path : kPaths)
        added.Add(path);
    const DroppedFileList fromStrings(kPaths);
    DroppedFileList replaced({"/old.mp3"});
    replaced.Replace(added);

    ASSERT_EQ(added.Count(), kPaths.size());
    ASSERT_EQ(fromStrings.Count(), static_cast<int>(kPaths.size()));
    ASSERT_EQ(replaced.Count(), static_cast<int>(kPaths.size()));
    for (std::size_t i = 0; i < kPaths.size(); ++i) {
        EXPECT_EQ(added.At(i), kPaths[i]) << "path " << i;
        EXPECT_EQ(fromStrings.Path(static_cast<int>(i)), kPaths[i]) << "path " << i;
        EXPECT_EQ(replaced.Path(static_cast<int>(i)), kPaths[i]) << "path " << i;
    }
    EXPECT_THROW(added.At(kPaths.size()), std::out_of_range);
    EXPECT_EQ(PathTexts().Count(), 0u);
}

} // namespace
} // namespace quillmark
