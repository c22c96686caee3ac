// SPDX-License-Identifier: MIT
// The window's drop on a file that ends in an APEv2 tag of 131 bytes (its header's "APETAGEX" at
// -131, so "TAG" at -128) and no ID3v1 tag: tagging appends a tag after the APE tag, removal
// leaves the file alone, and the Coders page labels it as the untagged file it is.
#include "processing/DropHandling.h"

#include "RecordingFileList.h"
#include "support/ApeTagBytes.h"
#include "support/RecordingMessageBox.h"
#include "support/TempDir.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::LittleEndian;
using testing::Ape131;
using testing::ListedFile;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::RecordingFileList;
using testing::RecordingMessageBox;
using testing::TempDir;
using testing::WriteBytes;

struct DropRow {
    const char* fault;
    bool removeTags;
    bool appended;
    std::string message;
};

TEST(ApeEndJobsTest, ADropNeverTakesTheApeTagForATag)
{
    const std::string original = PatternBytes(1000) + Ape131();
    ASSERT_EQ(original.substr(original.size() - 128, 3), "TAG");
    const DropRow rows[] = {
        {"tagging writes over the APE tag", false, true, "1 file(s) were processed successfully!"},
        {"removal cuts the APE tag's end", true, false, "1 file(s) were processed successfully! ID3 tags are removed."},
    };
    for (const DropRow& row : rows) {
        SCOPED_TRACE(row.fault);
        TempDir dir;
        RecordingMessageBox box;
        RecordingFileList list;
        const std::string song = dir / "Song.mp3";
        WriteBytes(song, original);
        TagSettings settings;
        settings.removeTags = row.removeTags;
        HandleDroppedFiles(ActivePage::Setup, settings, DroppedFileList({song}), box, list);
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_EQ(box.shown[0].text, row.message);
        const std::string after = ReadBytes(song);
        if (!row.appended) {
            EXPECT_EQ(after, original);
            continue;
        }
        ASSERT_EQ(after.size(), original.size() + 128);
        EXPECT_EQ(after.substr(0, original.size()), original);
        EXPECT_EQ(after.substr(original.size(), 3), "TAG");
    }
}

// LAME's constant-bit-rate mark where an untagged file has it, 547 bytes before the end.
TEST(ApeEndJobsTest, CodersPageLabelsTheFileAsUntagged)
{
    TempDir dir;
    RecordingMessageBox box;
    RecordingFileList list;
    std::string audio(1000, '\0');
    audio.replace(audio.size() + 131 - 547, 4, "LAME");
    WriteBytes(dir / "a.mp3", audio + Ape131());
    HandleDroppedFiles(ActivePage::Coders, TagSettings{}, DroppedFileList({dir / "a.mp3"}), box, list);
    EXPECT_EQ(list.rows, (std::vector<ListedFile>{{"a.mp3", "Lame, CBR"}}));
}

} // namespace
} // namespace quillmark
