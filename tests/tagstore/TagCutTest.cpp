// SPDX-License-Identifier: MIT
// What a removal cuts off a file's end, told from its last bytes: the tag, and the TAG+ and Lyrics3
// blocks that only the tag makes findable; never an APE tag, nor a block that does not stand right
// before what is cut. Each file is also read as a plan reads it, from its last bytes first and
// further back where the answer asks for more, and must come to the same cut.
#include "tagstore/TagCut.h"

#include "support/EndBlocks.h"
#include "support/NamedRows.h"
#include "support/TempDir.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::Ape;
using testing::Lyrics3v1;
using testing::Lyrics3v2;
using testing::OldTag;
using testing::TagPlus;
using testing::PatternBytes;
using testing::PrintTo;

const std::string kAudio = PatternBytes(6000);
const std::string kLyrics = Lyrics3v2("[00:01]A line of the song\r\n[00:05]And the next one");

struct CutCase {
    const char* name;
    std::string bytes;
    std::int64_t cut;                       // the bytes the cut takes off the end
    std::vector<EndBlock::Kind> blocks;     // cut with the tag, the one right before it first
    bool stillEndsInTag = false;
};

class TagCutTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(TagCutTest, CutsTheTagAndTheBlocksOnlyItMakesFindable)
{
    const CutCase& c = GetParam();
    const auto size = static_cast<std::int64_t>(c.bytes.size());

    const TagCut whole = FindTagCut(c.bytes, size);

    EXPECT_EQ(whole.needed, 0u);
    EXPECT_EQ(whole.bytes, c.cut);
    EXPECT_EQ(whole.stillEndsInTag, c.stillEndsInTag);
    std::vector<EndBlock::Kind> kinds;
    std::int64_t blockBytes = 0;
    for (const TagCut::Block& block : whole.blocks) {
        kinds.push_back(block.kind);
        blockBytes += block.size;
    }
    EXPECT_EQ(kinds, c.blocks);
    if (c.cut > 0) {
        EXPECT_EQ(blockBytes + 128, c.cut) << "the blocks' sizes and the tag make the cut";
    }

    // As a plan reads: the last bytes first, then as many as the answer asks for.
    std::size_t wanted = kTagCutFirstRead;
    TagCut planned;
    for (int reads = 1;; ++reads) {
        ASSERT_LE(reads, 10) << "the answers keep asking for more";
        const std::size_t count = std::min(wanted, c.bytes.size());
        planned = FindTagCut(std::string_view(c.bytes).substr(c.bytes.size() - count), size);
        if (planned.needed == 0)
            break;
        ASSERT_GT(planned.needed, count) << "asked for no more than it had";
        wanted = planned.needed;
    }
    EXPECT_TRUE(planned == whole);
}

INSTANTIATE_TEST_SUITE_P(Ends, TagCutTest, ::testing::Values(
    CutCase{"tag_alone", kAudio + OldTag(), 128, {}},
    CutCase{"no_tag", kAudio, 0, {}},
    CutCase{"shorter_than_a_tag", "TAG" + std::string(100, 'x'), 0, {}},
    CutCase{"two_tags_lose_one", kAudio + OldTag() + OldTag(), 128, {}, true},
    CutCase{"tag_plus", kAudio + TagPlus() + OldTag(), 355, {EndBlock::TagPlus}},
    CutCase{"lyrics3v2", kAudio + kLyrics + OldTag(), static_cast<std::int64_t>(kLyrics.size()) + 128,
            {EndBlock::Lyrics3v2}},
    CutCase{"lyrics3v1", kAudio + Lyrics3v1("Words") + OldTag(), 11 + 5 + 9 + 128, {EndBlock::Lyrics3v1}},
    CutCase{"lyrics3v2_then_tag_plus", kAudio + kLyrics + TagPlus() + OldTag(),
            static_cast<std::int64_t>(kLyrics.size()) + 227 + 128, {EndBlock::TagPlus, EndBlock::Lyrics3v2}},
    CutCase{"ape_tag_stays", kAudio + Ape("Kept", true) + OldTag(), 128, {}},
    CutCase{"ape_tag_before_the_lyrics_stays", kAudio + Ape("Kept", false) + kLyrics + OldTag(),
            static_cast<std::int64_t>(kLyrics.size()) + 128, {EndBlock::Lyrics3v2}},
    CutCase{"a_tag_before_the_lyrics_is_left", kAudio + OldTag() + kLyrics + OldTag(),
            static_cast<std::int64_t>(kLyrics.size()) + 128, {EndBlock::Lyrics3v2}, true},
    // Its header's "APETAGEX" at -131 puts "TAG" at -128: an APE tag, and no ID3v1 tag to cut.
    CutCase{"ape_tag_of_131_bytes_is_no_tag", kAudio + Ape(std::string(67 - 14, 'x'), true), 0, {}},
    CutCase{"lyrics_without_a_tag_after_them", kAudio + kLyrics, 0, {}},
    // A size that does not fit tells nothing of where the block begins: only the tag goes.
    CutCase{"lyrics3v2_of_size_999999", kAudio + "LYRICSBEGIN" + "999999LYRICS200" + OldTag(), 128, {}},
    CutCase{"tag_plus_not_right_before_the_tag", kAudio + TagPlus() + "x" + OldTag(), 128, {}}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark
