// SPDX-License-Identifier: MIT
#include "platform/AppendedFile.h"

#include "platform/FileSystem.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Lines of every length around the small pieces, the last one left unfinished by a killed writer.
const std::string kLines = "a\nbb\nccccc\n\n" + std::string(23, 'd') + "\neeeeee\nunfinished";

TEST(AppendedFileTest, ReadLinesHandsEveryLineWholeInPiecesOfAnySize)
{
    TempDir dir;
    const std::string path = dir / "lines";
    WriteBytes(path, kLines);
    AppendedFile file = AppendedFile::Open(path);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, AppendedFile::kPieceBytes}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        std::string joined;
        std::vector<std::string> lines;
        file.ReadLines([&](std::string_view line) { lines.emplace_back(line); }, piece);
        for (const std::string& line : lines) {
            EXPECT_TRUE(line.find('\n') == std::string::npos || line.find('\n') == line.size() - 1) << line;
            joined += line;
        }
        EXPECT_EQ(joined, kLines);
        EXPECT_EQ(lines.size(), 7u);
    }
}

TEST(AppendedFileTest, ReplaceByLinesWritesWhatPutGivesToANewFileOnlyWhereRewriteSaysSo)
{
    TempDir dir;
    const std::string path = dir / "lines";
    for (const auto& [replace, piece] : {std::pair{false, std::size_t{3}}, std::pair{true, std::size_t{3}},
                                         std::pair{true, AppendedFile::kPieceBytes}}) {
        SCOPED_TRACE(std::string(replace ? "replaced" : "left") + ", pieces of " + std::to_string(piece));
        WriteBytes(path, kLines);
        const std::optional<FileIdentity> before = QueryFileIdentity(path);
        AppendedFile file = AppendedFile::Open(path);
        std::vector<std::string> looked, put;
        AppendedFile::LineRewrite rewrite;
        rewrite.look = [&](std::string_view line) { looked.emplace_back(line); };
        rewrite.rewrite = [&] { return replace; };
        // Every other line kept, the first one changed; the second pass sees the lines the first did.
        rewrite.put = [&](std::string_view line, std::string& into) {
            put.emplace_back(line);
            if (put.size() == 1)
                into += "first\n";
            else if (put.size() % 2 == 1)
                into += line;
        };
        file.ReplaceByLines(rewrite, piece);
        EXPECT_EQ(looked.size(), 7u);
        if (!replace) {
            EXPECT_TRUE(put.empty());
            EXPECT_EQ(ReadBytes(path), kLines);
            EXPECT_TRUE(QueryFileIdentity(path)->SameFileAs(*before));
        } else {
            EXPECT_EQ(put, looked);
            EXPECT_EQ(ReadBytes(path), "first\nccccc\n" + std::string(23, 'd') + "\nunfinished");
            EXPECT_FALSE(QueryFileIdentity(path)->SameFileAs(*before));
        }
        // This object appends to the file the path names now, its unfinished line ended first.
        file.Append("next\n", "header\n");
        EXPECT_TRUE(ReadBytes(path).ends_with("unfinished\nnext\n"));
        EXPECT_EQ(testing::FolderEntries(dir.path()), std::vector<std::string>{"lines"});
    }
}

TEST(AppendedFileTest, APutThatFailsLeavesTheFileAsItWasAndNoNewFile)
{
    TempDir dir;
    const std::string path = dir / "lines";
    WriteBytes(path, kLines);
    const std::optional<FileIdentity> before = QueryFileIdentity(path);
    AppendedFile file = AppendedFile::Open(path);
    AppendedFile::LineRewrite rewrite;
    rewrite.look = [](std::string_view) {};
    rewrite.rewrite = [] { return true; };
    // Fails after a piece of the new file is written.
    std::size_t lines = 0;
    rewrite.put = [&](std::string_view line, std::string& into) {
        into += line;
        if (++lines == 5)
            throw std::runtime_error("stopped");
    };
    EXPECT_THROW(file.ReplaceByLines(rewrite, 2), std::runtime_error);
    EXPECT_EQ(ReadBytes(path), kLines);
    EXPECT_TRUE(QueryFileIdentity(path)->SameFileAs(*before));
    EXPECT_EQ(testing::FolderEntries(dir.path()), std::vector<std::string>{"lines"});
    // The lock was let go: the file takes appends again.
    file.Append("next\n", "header\n");
    EXPECT_EQ(ReadBytes(path), kLines + "\nnext\n");
}

} // namespace
} // namespace quillmark
