// SPDX-License-Identifier: MIT
#include "platform/LinesInPieces.h"

#include "platform/IoError.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace quillmark {
namespace {

// The lines of text as a whole read tells them: each with its line end, the last perhaps without.
std::vector<std::string> LinesOfTheWhole(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// Reads text at an offset as a file would, handing at most shortest bytes a call where given
// (a read may answer fewer bytes than asked).
ReadAtOffset ReaderOf(const std::string& text, std::size_t shortest = SIZE_MAX)
{
    return [&text, shortest](std::int64_t offset, char* into, std::size_t size) {
        const auto from = static_cast<std::size_t>(offset);
        const std::size_t count = std::min({size, shortest, text.size() - std::min(from, text.size())});
        std::memcpy(into, text.data() + from, count);
        return count;
    };
}

TEST(LinesInPiecesTest, EachLineIsHandedWholeWhereverThePiecesCutIt)
{
    const struct {
        const char* name;
        std::string text;
    } texts[] = {
        {"empty", ""},
        {"one line end", "\n"},
        {"empty lines", "\n\n\n"},
        {"lines of every length up to a piece and past it", "a\nbb\nccc\ndddd\neeeee\nffffff\nggggggg\nhhhhhhhh\n"},
        {"a last line without its line end", "first\nsecond\nunfin"},
        {"one line with no line end", "no line end at all"},
        {"a line many pieces long", "short\n" + std::string(1000, 'x') + "\nshort\n" + std::string(77, 'y')},
        {"carriage returns and bytes of every kind", std::string("a\r\n\0\0\n\xff\xfe\n", 10)},
    };
    const std::size_t pieces[] = {1, 2, 7, 8, 64, 1u << 16};
    const std::size_t shortest[] = {SIZE_MAX, 3};
    for (const auto& text : texts) {
        for (const std::size_t piece : pieces) {
            for (const std::size_t most : shortest) {
                SCOPED_TRACE(std::string(text.name) + ", pieces of " + std::to_string(piece) + ", reads of " +
                             (most == SIZE_MAX ? std::string("any size") : "at most " + std::to_string(most)));
                std::vector<std::string> lines;
                ForEachLineInPieces(ReaderOf(text.text, most), piece,
                                    [&lines](std::string_view line) { lines.emplace_back(line); });
                EXPECT_EQ(lines, LinesOfTheWhole(text.text));
            }
        }
    }
}

TEST(LinesInPiecesTest, AFailedReadIsRaisedWithTheLinesBeforeItHanded)
{
    const std::string text = "one\ntwo\nthree\n";
    std::vector<std::string> lines;
    const ReadAtOffset failing = [&text](std::int64_t offset, char* into, std::size_t size) -> std::size_t {
        if (offset >= 8)
            throw IoError("read", "journal", 5);
        const std::size_t count = std::min<std::size_t>(size, 8 - static_cast<std::size_t>(offset));
        std::memcpy(into, text.data() + offset, count);
        return count;
    };
    EXPECT_THROW(ForEachLineInPieces(failing, 4, [&lines](std::string_view line) { lines.emplace_back(line); }),
                 IoError);
    EXPECT_EQ(lines, (std::vector<std::string>{"one\n", "two\n"}));
}

} // namespace
} // namespace quillmark
