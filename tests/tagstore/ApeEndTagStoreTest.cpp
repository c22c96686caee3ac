// SPDX-License-Identifier: MIT
// The tag store's operations on files whose last bytes hold "TAG" inside an APE tag: the APEv2
// tag of 131 bytes whose header's "APETAGEX" stands at -131, with and without an ID3v1 tag after
// it. Each operation asks the one test (EndsInID3v1Tag) and so sees the tag only where it is one.
#include "tagstore/ID3v1Tag.h"
#include "tagstore/FileEnd.h"

#include "support/ApeTagBytes.h"
#include "support/TempDir.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::LittleEndian;
using testing::Ape131;
using testing::OldTag;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

struct Row {
    const char* fault;
    std::string bytes;
    bool tagged;
    ChangeResult::Kind removal;
    std::string afterRemoval;
};

TEST(ApeEndTagStoreTest, EveryOperationSeesTheTagOnlyWhereItIsOne)
{
    const std::string audio = PatternBytes(1000);
    const std::string ape = audio + Ape131();
    const Row rows[] = {
        {"the APE tag's header taken for a tag", ape, false, ChangeResult::NothingToDo, ape},
        {"a tag after the APE tag, cut, 'still ends in a tag'", ape + OldTag(), true, ChangeResult::Done, ape},
        {"two tags after the APE tag: the second one is still there", ape + OldTag() + OldTag(), true,
         ChangeResult::Failed, ape + OldTag()},
    };
    TagRecord record = TagRecord::Empty();
    record.SetText(TagRecord::kTitle, TagRecord::kTextWidth, "New");
    const std::string recordBytes(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        TempDir dir;
        const std::string song = dir / "song.mp3";
        WriteBytes(song, row.bytes);
        EXPECT_EQ(HasTag(song), row.tagged);
        EXPECT_EQ(ReadFileEnd(song).tag.has_value(), row.tagged);

        ASSERT_TRUE(WriteTag(song, record));
        const std::string kept = row.bytes.substr(0, row.bytes.size() - (row.tagged ? 128 : 0));
        EXPECT_EQ(ReadBytes(song), kept + recordBytes) << "the record goes over a tag, or after the APE tag";

        WriteBytes(song, row.bytes);
        const ChangeResult removal = RemoveTag(song);
        EXPECT_EQ(removal.kind, row.removal) << removal.failure;
        EXPECT_EQ(ReadBytes(song), row.afterRemoval);
    }
}

} // namespace
} // namespace quillmark
