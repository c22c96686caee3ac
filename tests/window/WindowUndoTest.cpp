// SPDX-License-Identifier: MIT
// A window's drop is journaled as the command line's runs are, and put back by the same undo
// (Undo.h) that quillmark-cli undo carries out: every file's bytes and name as before the drop.
#include "window/Quillmark_Main.h"
#include "platform/FileSystem.h"
#include "processing/Journal.h"
#include "processing/Undo.h"

#include "RecordingView.h"
#include "support/FileChecks.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::FolderEntries;
using testing::OldTag;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::RecordingView;
using testing::TempDir;
using testing::WriteBytes;

// Drops two files on a window model with renaming switched on, then reads the journal that the
// drop left, plans an undo of its single run and carries it out. The folder listing and file bytes
// saved at the start are the yardstick at the end.
TEST(WindowUndoTest, ADropThatTaggedAndRenamedIsPutBack)
{
    TempDir dir;
    testing::MakeFolder(dir / "music", 0700);
    // One file has no tag at its end and the other already ends in one, so undo must handle both
    // an added tag and a replaced one.
    const std::string appended = PatternBytes(1000), overwritten = PatternBytes(1200) + OldTag();
    WriteBytes(dir / "music/\xD0\x81\xD0\xB6.mp3", appended);                 // "Ёж.mp3"
    WriteBytes(dir / "music/\xD0\xA9\xD1\x83\xD0\xBA\xD0\xB0.mp3", overwritten);  // "Щука.mp3"
    const std::vector<std::string> before = FolderEntries(dir / "music");

    RecordingView view;
    TfmMain model(view, dir / "quillmark.ini");
    model.FormCreate();
    // Flipping the box, whatever FormCreate left in it, has to come before the drop, which renames
    // by this setting.
    view.SetChecked(Control::cbTranslitFileName, !view.Checked(Control::cbTranslitFileName));
    model.UserChanged(Control::cbTranslitFileName);
    model.DropFiles({dir / "music/\xD0\x81\xD0\xB6.mp3", dir / "music/\xD0\xA9\xD1\x83\xD0\xBA\xD0\xB0.mp3"});
    // Stops here if nothing was renamed, since the final comparison would then pass without any
    // undo.
    ASSERT_EQ(FolderEntries(dir / "music"), (std::vector<std::string>{"Ezh.mp3", "Schuka.mp3"}));

    const JournalContents journal = ReadJournal(dir / "quillmark.journal");
    // Two files in one drop share one run; the assert also guards runs[0].
    ASSERT_EQ(journal.runs.size(), 1u);
    const JournalRun& run = journal.runs[0];
    const UndoPlan plan = PlanUndo(run);
    ASSERT_EQ(plan.files.size(), 2u);
    for (const UndoFilePlan& file : plan.files)
        EXPECT_EQ(file.action, UndoFilePlan::PutBack) << file.path << ": " << file.reason;
    for (const UndoMoveResult& result : CarryOutUndo(run, plan))
        EXPECT_TRUE(result.made) << result.failure;
    // Names are compared first, then contents under the restored names.
    EXPECT_EQ(FolderEntries(dir / "music"), before);
    EXPECT_TRUE(testing::HoldsBytes(dir / "music/\xD0\x81\xD0\xB6.mp3", appended));
    EXPECT_TRUE(testing::HoldsBytes(dir / "music/\xD0\xA9\xD1\x83\xD0\xBA\xD0\xB0.mp3", overwritten));
}

}  // namespace
}  // namespace quillmark
