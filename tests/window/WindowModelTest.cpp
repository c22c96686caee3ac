// SPDX-License-Identifier: MIT
// The window model through a recording view: the user's changes are made on the view and then
// reported (UserChanged), as a front end does; the settings file is a real file in a temporary folder.
#include "window/Quillmark_Main.h"
#include "platform/FileSystem.h"
#include "platform/HostSystem.h"
#include "platform/IoError.h"
#include "processing/Journal.h"
#include "text/Paths.h"

#include "RecordingView.h"
#include "support/NamedRows.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::EndsInTag;
using testing::PrintTo;
using testing::ReadBytes;
using testing::RecordingView;
using testing::TempDir;
using testing::WriteBytes;

// A window on a settings file of its own. FormCreate runs when the test opens it.
class WindowModelTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        EXPECT_NO_THROW(SetCurrentFolder(testing::Utf8Path(start_)));
        std::error_code ignored;  // there is one only where the test lost the settings folder
        std::filesystem::remove_all(dir.path() + ".gone", ignored);
    }

    std::string ini() const { return dir / "quillmark.ini"; }
    std::string iniText() const { return std::filesystem::exists(ini()) ? ReadBytes(ini()) : std::string(); }
    bool iniHas(const std::string& line) const { return iniText().find(line + "\r\n") != std::string::npos; }

    TfmMain& open(const std::string& iniPath = {})
    {
        model = std::make_unique<TfmMain>(view, iniPath.empty() ? ini() : iniPath);
        model->FormCreate();
        return *model;
    }

    // As the user changes a control: the control shows the change, then the front end reports it.
    void type(Control edit, const std::string& text)
    {
        view.SetText(edit, text);
        model->UserChanged(edit);
    }
    void click(Control box)
    {
        view.SetChecked(box, !view.Checked(box));
        model->UserChanged(box);
    }
    void pick(Control list, int position)
    {
        view.SetPosition(list, position);
        model->UserChanged(list);
    }

    // The one box shown so far is the question with this text, captioned "Confirm", Yes and No.
    void expectOnlyTheQuestion(const std::string& text) const
    {
        ASSERT_EQ(view.shown.size(), 1u);
        EXPECT_EQ(view.shown[0].text, text);
        EXPECT_EQ(view.shown[0].caption, "Confirm");
        EXPECT_EQ(view.shown[0].icon, MessageIcon::Question);
        EXPECT_EQ(view.shown[0].buttons, MessageButtons::YesNo);
    }

    // Makes every later settings write fail for real, root included: the folder is gone, moved
    // into a temporary folder of its own that removes it at the end.
    void loseTheSettingsFolder() { std::filesystem::rename(dir.path(), gone / "settings"); }

    std::filesystem::path start_ = std::filesystem::current_path();
    TempDir gone;
    TempDir dir;
    RecordingView view;
    std::unique_ptr<TfmMain> model;
};

// ---------------------------------------------------------------------------------------------
// Start-up and LoadSettings

TEST_F(WindowModelTest, FirstStartTakesTheDefaultsAndWritesOnlyTheEmptyComment)
{
    open();
    EXPECT_EQ(iniText(), "[ID3v1]\r\nComment=\r\n");
    EXPECT_TRUE(view.shown.empty());
    EXPECT_EQ(view[Control::edComment].text, "");
    EXPECT_EQ(view[Control::cbGenre].position, 0);
    EXPECT_EQ(view[Control::cbYear].position, 0);
    EXPECT_EQ(view[Control::cbTrackNum].position, 0);
    EXPECT_TRUE(view[Control::cbAppendFName].checked);
    EXPECT_FALSE(view[Control::cbID3v11].checked || view[Control::cbTranslitFileName].checked ||
                 view[Control::cbRemoveTags].checked);
    EXPECT_FALSE(view[Control::edTitle].enabled);
    EXPECT_FALSE(view[Control::lbTitle].enabled);
    EXPECT_EQ(view[Control::StatusBar].text, kStatusStartText);
    for (Control edit : {Control::edTitle, Control::edArtist, Control::edAlbum, Control::edComment})
        EXPECT_EQ(view[edit].typingLimit, 30) << "the tag's field width; " << InfoOf(edit).name;
}

struct StoredCase {
    const char* name;
    std::string ini;
    int genre, year, track;
};

class StoredPositions : public WindowModelTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredPositions, SelectTheirEntryOrTheDefault)
{
    WriteBytes(ini(), "[ID3v1]\r\n" + GetParam().ini);
    open();
    EXPECT_EQ(view[Control::cbGenre].position, GetParam().genre);
    EXPECT_EQ(view[Control::cbYear].position, GetParam().year);
    EXPECT_EQ(view[Control::cbTrackNum].position, GetParam().track);
    EXPECT_TRUE(view.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    WindowModel, StoredPositions,
    ::testing::Values(StoredCase{"decimal", "Genre=17\r\nYear=304\r\nTrackNumber=7\r\n", 17, 304, 7},
                      StoredCase{"hexadecimal with 0x and $", "Genre=0x11\r\nYear=$130\r\nTrackNumber=$A\r\n", 17, 304, 10},
                      StoredCase{"not a number gives the default", "Genre=abc\r\nYear=2003\r\nTrackNumber=x\r\n", 0, 0, 0},
                      StoredCase{"the last entries", "Genre=147\r\nYear=305\r\nTrackNumber=255\r\n", 147, 305, 255},
                      StoredCase{"one past the last entry", "Genre=148\r\nYear=306\r\nTrackNumber=256\r\n", 0, 0, 0},
                      StoredCase{"negative positions", "Genre=-1\r\nYear=-3\r\nTrackNumber=-255\r\n", 0, 0, 0}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// The rule that reads a stored position (ListPositions.h, shared with the jobs and the CLI) and
// the entries the window shows are one: the last stored position selects the last entry shown.
TEST_F(WindowModelTest, StoredLastPositionsSelectTheLastEntriesShown)
{
    WriteBytes(ini(), "[ID3v1]\r\nGenre=147\r\nYear=305\r\nTrackNumber=255\r\n");
    open();
    const struct {
        Control list;
        const char* last;
    } lists[] = {{Control::cbYear, "2004"}, {Control::cbGenre, "147 - SynthPop"}, {Control::cbTrackNum, "255"}};
    for (const auto& list : lists) {
        const std::vector<std::string> entries = ListEntries(list.list);
        const int position = view[list.list].position;
        ASSERT_TRUE(position >= 0 && position < static_cast<int>(entries.size())) << InfoOf(list.list).name;
        EXPECT_EQ(entries[static_cast<std::size_t>(position)], list.last);
        EXPECT_EQ(static_cast<std::size_t>(position) + 1, entries.size()) << InfoOf(list.list).name;
    }
    EXPECT_EQ(ListEntries(Control::cbYear).front(), std::string(7, ' '));
    EXPECT_EQ(ListEntries(Control::cbYear)[1], "1700");
    EXPECT_EQ(ListEntries(Control::cbTrackNum).front(), std::string(3, ' '));
    EXPECT_EQ(ListEntries(Control::cbTrackNum)[1], "1");
}

TEST_F(WindowModelTest, StoredValuesComeBackAndTheirHandlersRun)
{
    const std::string title40(40, 'T');
    WriteBytes(ini(), "[ID3v1]\r\nTitle=" + title40 + "\r\nArtist=\xCA\xE8\xED\xEE\r\nComment=" + std::string(30, 'c') +
                          "\r\n[ComponentState]\r\nWriteID3v11=1\r\nAppendFileName=0\r\nTranslitFileName=1\r\n");
    open();
    EXPECT_EQ(view[Control::edTitle].text, title40) << "a stored text is shown whole";
    EXPECT_TRUE(view[Control::edTitle].enabled);
    EXPECT_EQ(view[Control::edArtist].text, "\xCA\xE8\xED\xEE");
    EXPECT_TRUE(view[Control::cbID3v11].checked);
    EXPECT_TRUE(view[Control::cbTranslitFileName].checked);
    EXPECT_FALSE(view[Control::cbAppendFName].checked);
    EXPECT_EQ(view[Control::edComment].text, std::string(28, 'c'));
    EXPECT_EQ(view[Control::edComment].typingLimit, 28);
    EXPECT_EQ(view[Control::edTitle].typingLimit, 30);
    EXPECT_TRUE(iniHas("Comment=" + std::string(28, 'c'))) << "the cut comment is written back";
    EXPECT_TRUE(view[Control::cbTrackNum].visible);
    EXPECT_EQ(view[Control::cbGenre].left, 209);
    EXPECT_EQ(view[Control::lbTitleLeft].text, "...-10");
    EXPECT_TRUE(view[Control::lbTitleLeft].visible);

    const TagSettings s = model->CurrentTagSettings();
    EXPECT_EQ(s.title, title40);
    EXPECT_EQ(s.artist, "\xCA\xE8\xED\xEE");
    EXPECT_TRUE(s.writeV11 && !s.appendFileName && s.translitFileName && !s.removeTags);
}

TEST_F(WindowModelTest, StoredRemovalModeStartsGreyed)
{
    WriteBytes(ini(), "[ComponentState]\r\nRemoveTags=1\r\n");
    open();
    EXPECT_TRUE(view[Control::cbRemoveTags].checked);
    EXPECT_TRUE(view[Control::cbRemoveTags].enabled);
    EXPECT_FALSE(view[Control::edArtist].enabled);
    EXPECT_FALSE(view[Control::cbID3v11].enabled);
    EXPECT_FALSE(view[Control::edTitle].enabled);
}

TEST_F(WindowModelTest, RefusedWriteAtStartUpEndsTheLoadingButTheWindowOpens)
{
    open(dir / "gone/quillmark.ini");  // no file, and no folder to write one into
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].icon, MessageIcon::Error);
    EXPECT_EQ(view.shown[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(view.shown[0].caption, kApplicationTitle);
    EXPECT_NE(view.shown[0].text.find("gone"), std::string::npos) << "the box names the file";
    EXPECT_EQ(view[Control::edComment].text, "") << "the write that failed came after the change";
    EXPECT_EQ(view[Control::cbYear].position, 2003 - 1699) << "the keys after it keep the window's starting values";
    EXPECT_EQ(view[Control::cbTrackNum].position, 1);
    EXPECT_TRUE(view[Control::cbAppendFName].checked);
    EXPECT_TRUE(view[Control::edTitle].enabled) << "the last step of the loading did not run";
}

TEST_F(WindowModelTest, RefusedWriteEndsTheHandlerAtTheWrite)
{
    open();
    loseTheSettingsFolder();
    type(Control::edArtist, std::string(20, 'a'));
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].caption, kApplicationTitle);
    EXPECT_FALSE(view[Control::lbArtistLeft].visible) << "the counter comes after the write";

    click(Control::cbRemoveTags);
    EXPECT_EQ(view.shown.size(), 2u);
    EXPECT_TRUE(view[Control::cbRemoveTags].checked) << "the user's change itself stays";
    EXPECT_TRUE(view[Control::edArtist].enabled) << "the greying comes after the write";

    view.answer = MessageAnswer::Yes;
    view.SetText(Control::edTitle, "t");
    model->UserChanged(Control::SpeedButton1);
    EXPECT_EQ(view.shown.size(), 4u) << "the question, then one error box";
    EXPECT_EQ(view[Control::edTitle].text, "") << "the title was emptied before its write failed";
    EXPECT_EQ(view[Control::edArtist].text, std::string(20, 'a')) << "nothing after the first write";
}

TEST_F(WindowModelTest, RefusedWriteInsideTheID3v11ClickStopsAfterTheTrackRow)
{
    open();
    view.SetText(Control::edComment, std::string(30, 'c'));
    loseTheSettingsFolder();
    click(Control::cbID3v11);
    EXPECT_EQ(view.shown.size(), 1u);
    EXPECT_TRUE(view[Control::cbTrackNum].visible);
    EXPECT_EQ(view[Control::cbGenre].left, 96);
    EXPECT_EQ(view[Control::edComment].text, std::string(30, 'c'));
}

// ---------------------------------------------------------------------------------------------
// Edits, counters and the ID3v1.1 arrangement

struct CounterCase {
    const char* name;
    Control edit;
    Control counter;
    bool v11;
    int length;
    bool visible;
    const char* caption;
    const char* key;
};

class Counters : public WindowModelTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(Counters, ShowWhatIsLeftFromTenCharactersBeforeTheLimit)
{
    const CounterCase& c = GetParam();
    if (c.v11)
        WriteBytes(ini(), "[ComponentState]\r\nWriteID3v11=1\r\n");
    open();
    const std::string text(static_cast<std::size_t>(c.length), 'x');
    type(c.edit, text);
    EXPECT_EQ(view[c.counter].visible, c.visible);
    EXPECT_EQ(view[c.counter].text, c.caption);
    EXPECT_TRUE(iniHas(std::string(c.key) + "=" + text)) << "every change is in the file at once";
}

INSTANTIATE_TEST_SUITE_P(
    WindowModel, Counters,
    ::testing::Values(
        CounterCase{"title19", Control::edTitle, Control::lbTitleLeft, false, 19, false, "...11", "Title"},
        CounterCase{"title20", Control::edTitle, Control::lbTitleLeft, false, 20, true, "...10", "Title"},
        CounterCase{"title30", Control::edTitle, Control::lbTitleLeft, false, 30, true, "...0", "Title"},
        CounterCase{"artist20", Control::edArtist, Control::lbArtistLeft, false, 20, true, "...10", "Artist"},
        CounterCase{"album29", Control::edAlbum, Control::lbAlbumLeft, false, 29, true, "...1", "Album"},
        CounterCase{"album19", Control::edAlbum, Control::lbAlbumLeft, false, 19, false, "...11", "Album"},
        CounterCase{"comment20", Control::edComment, Control::lbCommentLeft, false, 20, true, "...10", "Comment"},
        CounterCase{"comment19", Control::edComment, Control::lbCommentLeft, false, 19, false, "...11", "Comment"},
        CounterCase{"comment18v11", Control::edComment, Control::lbCommentLeft, true, 18, true, "...10", "Comment"},
        CounterCase{"comment17v11", Control::edComment, Control::lbCommentLeft, true, 17, false, "...11", "Comment"},
        CounterCase{"comment28v11", Control::edComment, Control::lbCommentLeft, true, 28, true, "...0", "Comment"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowModelTest, ListPicksWriteTheirPositionAtOnce)
{
    open();
    const struct {
        Control list;
        int position;
        const char* line;
    } picks[] = {{Control::cbYear, 290, "Year=290"}, {Control::cbGenre, 17, "Genre=17"},
                 {Control::cbTrackNum, 9, "TrackNumber=9"}};
    for (const auto& p : picks) {
        pick(p.list, p.position);
        EXPECT_TRUE(iniHas(p.line)) << InfoOf(p.list).name;
    }
    const std::string before = iniText();
    model->UserChanged(Control::lbTitle);
    model->UserChanged(Control::None);
    EXPECT_EQ(iniText(), before) << "a control without a handler changes nothing";
    EXPECT_TRUE(view.shown.empty());
}

TEST_F(WindowModelTest, ID3v11CutsTheCommentAndArrangesTheGenreRow)
{
    open();
    type(Control::edComment, std::string(30, 'c'));
    click(Control::cbID3v11);
    EXPECT_EQ(view[Control::edComment].text, std::string(28, 'c'));
    EXPECT_EQ(view[Control::edComment].typingLimit, 28);
    EXPECT_TRUE(view[Control::cbTrackNum].visible && view[Control::lbTrackNum].visible);
    EXPECT_EQ(view[Control::cbTrackNum].left, 96);
    EXPECT_EQ(view[Control::lbTrackNum].left, 16);
    EXPECT_EQ(view[Control::cbGenre].left, 209);
    EXPECT_EQ(view[Control::lbGenre].left, 156);
    EXPECT_EQ(view[Control::lbCommentLeft].text, "...0");
    EXPECT_TRUE(iniHas("WriteID3v11=1"));
    EXPECT_TRUE(iniHas("Comment=" + std::string(28, 'c')));

    click(Control::cbID3v11);
    EXPECT_EQ(view[Control::cbGenre].left, 96);
    EXPECT_EQ(view[Control::lbGenre].left, 16);
    EXPECT_EQ(view[Control::cbTrackNum].left, 96) << "the hidden track controls stay where they are";
    EXPECT_FALSE(view[Control::cbTrackNum].visible);
    EXPECT_EQ(view[Control::edComment].typingLimit, 30);
    EXPECT_EQ(view[Control::edComment].text, std::string(28, 'c')) << "the cut characters do not come back";
    EXPECT_EQ(view[Control::lbCommentLeft].text, "...2");
}

TEST_F(WindowModelTest, ID3v11SetsTheCounterButLeavesItsVisibility)
{
    open();
    type(Control::edComment, std::string(19, 'c'));
    ASSERT_FALSE(view[Control::lbCommentLeft].visible);
    click(Control::cbID3v11);
    EXPECT_EQ(view[Control::lbCommentLeft].text, "...9");
    EXPECT_FALSE(view[Control::lbCommentLeft].visible);
}

TEST_F(WindowModelTest, ID3v11TrimsTrailingBlanksAndControlBytes)
{
    open();
    type(Control::edComment, "abc \t\x01 ");
    click(Control::cbID3v11);
    EXPECT_EQ(view[Control::edComment].text, "abc");
    EXPECT_TRUE(iniHas("Comment=abc"));
    EXPECT_EQ(view[Control::lbCommentLeft].text, "...25");
}

// ---------------------------------------------------------------------------------------------
// Option boxes and removal mode

struct BoxCase {
    Control box;
    const char* name;  // the settings key the box writes, which names the row
};

class BoxWrites : public WindowModelTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxWrites, WriteTheirStateAtOnce)
{
    open();
    const bool before = view[GetParam().box].checked;
    click(GetParam().box);
    EXPECT_TRUE(iniHas(std::string(GetParam().name) + "=" + (before ? "0" : "1")));
    click(GetParam().box);
    EXPECT_TRUE(iniHas(std::string(GetParam().name) + "=" + (before ? "1" : "0")));
}

INSTANTIATE_TEST_SUITE_P(WindowModel, BoxWrites,
                         ::testing::Values(BoxCase{Control::cbID3v11, "WriteID3v11"},
                                           BoxCase{Control::cbAppendFName, "AppendFileName"},
                                           BoxCase{Control::cbTranslitFileName, "TranslitFileName"},
                                           BoxCase{Control::cbRemoveTags, "RemoveTags"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowModelTest, AppendFileNameGreysTheTitle)
{
    open();
    click(Control::cbAppendFName);
    EXPECT_TRUE(view[Control::edTitle].enabled && view[Control::lbTitle].enabled);
    click(Control::cbAppendFName);
    EXPECT_FALSE(view[Control::edTitle].enabled || view[Control::lbTitle].enabled);
}

TEST_F(WindowModelTest, RemovalModeGreysEverythingButItself)
{
    open();
    click(Control::cbRemoveTags);
    for (const ControlInfo& info : ControlTable()) {
        if (info.container != Control::gbID3v1Tag && info.container != Control::gbOtherOptions)
            continue;
        EXPECT_EQ(view[info.control].enabled, info.control == Control::cbRemoveTags) << info.name;
    }
    EXPECT_TRUE(view[Control::lwFileList].enabled) << "the other pages stay as they are";
    EXPECT_TRUE(iniHas("RemoveTags=1"));

    click(Control::cbRemoveTags);
    for (const ControlInfo& info : ControlTable()) {
        if (info.container != Control::gbID3v1Tag && info.container != Control::gbOtherOptions)
            continue;
        const bool titleFromNames = info.control == Control::edTitle || info.control == Control::lbTitle;
        EXPECT_EQ(view[info.control].enabled, !titleFromNames) << info.name;
    }
}

TEST_F(WindowModelTest, RemovalModeLeavesTheTitleUsableWhenItComesFromTheFields)
{
    open();
    click(Control::cbAppendFName);
    click(Control::cbRemoveTags);
    EXPECT_TRUE(view[Control::edTitle].enabled && view[Control::lbTitle].enabled);
    EXPECT_FALSE(view[Control::edArtist].enabled);
    EXPECT_FALSE(view[Control::cbAppendFName].enabled);
}

TEST_F(WindowModelTest, RemovalClickLoadsTheFileAnew)
{
    open();
    // Another program (or the user with an editor) changed the file meanwhile.
    WriteBytes(ini(), "[ID3v1]\r\nArtist=Kino\r\n");
    click(Control::cbRemoveTags);
    EXPECT_EQ(view[Control::edArtist].text, "Kino");
}

// ---------------------------------------------------------------------------------------------
// Buttons and the file list

TEST_F(WindowModelTest, ClearAllFieldsAnsweredNoChangesNothing)
{
    open();
    type(Control::edArtist, "a");
    pick(Control::cbGenre, 17);
    const std::string before = iniText();
    view.answer = MessageAnswer::No;
    model->UserChanged(Control::SpeedButton1);
    expectOnlyTheQuestion("Do you really want to reset all fields and save changes?");
    EXPECT_EQ(view[Control::edArtist].text, "a");
    EXPECT_EQ(view[Control::cbGenre].position, 17);
    EXPECT_EQ(iniText(), before);
}

TEST_F(WindowModelTest, ClearAllFieldsAnsweredYesEmptiesAndWritesEveryField)
{
    open();
    click(Control::cbAppendFName);
    click(Control::cbID3v11);
    for (Control edit : {Control::edTitle, Control::edArtist, Control::edAlbum, Control::edComment})
        type(edit, std::string(25, 'x'));
    pick(Control::cbGenre, 17);
    pick(Control::cbYear, 304);
    pick(Control::cbTrackNum, 9);

    view.answer = MessageAnswer::Yes;
    model->UserChanged(Control::SpeedButton1);
    EXPECT_EQ(iniText(),
              "[ID3v1]\r\nComment=\r\nTitle=\r\nArtist=\r\nAlbum=\r\nGenre=0\r\nYear=0\r\nTrackNumber=0\r\n"
              "[ComponentState]\r\nAppendFileName=0\r\nWriteID3v11=1\r\n");
    for (Control edit : {Control::edTitle, Control::edArtist, Control::edAlbum, Control::edComment})
        EXPECT_EQ(view[edit].text, "");
    EXPECT_FALSE(view[Control::lbTitleLeft].visible) << "emptying ran the change handlers";
    EXPECT_EQ(view[Control::lbCommentLeft].text, "...28");
    EXPECT_EQ(view[Control::cbGenre].position, 0);
    EXPECT_EQ(view[Control::cbYear].position, 0);
    EXPECT_EQ(view[Control::cbTrackNum].position, 0);
    EXPECT_FALSE(view[Control::cbAppendFName].checked) << "the options are not touched";
    EXPECT_TRUE(view[Control::cbID3v11].checked);
}

TEST_F(WindowModelTest, ClearListAsksFirst)
{
    open();
    view.AddRow("a.mp3");
    view.answer = MessageAnswer::No;
    model->UserChanged(Control::sbClearList);
    expectOnlyTheQuestion("Do you really want to clear the file list?");
    EXPECT_EQ(view.rows.size(), 1u);
    view.answer = MessageAnswer::Yes;
    model->UserChanged(Control::sbClearList);
    EXPECT_TRUE(view.rows.empty());
}

TEST_F(WindowModelTest, DeleteRemovesTheSelectedRowOnly)
{
    open();
    for (const char* name : {"a", "b", "c"})
        view.AddRow(name);
    model->lwFileListKeyDown(kVirtualKeyDelete);
    EXPECT_EQ(view.rows.size(), 3u) << "no row selected";
    view.selectedRow = 1;
    model->lwFileListKeyDown(45);  // Insert
    model->lwFileListKeyDown(8);   // Backspace
    EXPECT_EQ(view.rows.size(), 3u);
    model->lwFileListKeyDown(kVirtualKeyDelete);
    ASSERT_EQ(view.rows.size(), 2u);
    EXPECT_EQ(view.rows[1][0], "c");
}

// ---------------------------------------------------------------------------------------------
// Hints

TEST_F(WindowModelTest, HintFollowsTheControlUnderThePointer)
{
    open();
    model->PointerOver(Control::lbArtist);
    EXPECT_EQ(view[Control::StatusBar].text, kStatusStartText) << "the start text stays until the first hint";
    model->PointerOver(Control::cbGenre);
    EXPECT_EQ(view[Control::StatusBar].text, "Genre");
    const int writes = view.statusWrites;
    model->PointerOver(Control::cbGenre);
    EXPECT_EQ(view.statusWrites, writes) << "the handler runs only when the hint changes";

    const Control placesWithoutHint[] = {Control::lbArtist, Control::gbID3v1Tag, Control::tsSetup,
                                         Control::PageControl, Control::StatusBar, Control::fmMain, Control::None};
    for (Control place : placesWithoutHint) {
        model->PointerOver(Control::cbRemoveTags);
        EXPECT_EQ(view[Control::StatusBar].text, "Remove ID3v1 / ID3v1.1 tags from selected files");
        model->PointerOver(place);
        EXPECT_EQ(view[Control::StatusBar].text, "") << InfoOf(place).name;
    }
}

TEST_F(WindowModelTest, StatusBarShowsTheLongPartOfAHint)
{
    open();
    model->ApplicationEventsHint("short|long part|more");
    EXPECT_EQ(view[Control::StatusBar].text, "long part|more");
    model->ApplicationEventsHint("no bar");
    EXPECT_EQ(view[Control::StatusBar].text, "no bar");
}

// ---------------------------------------------------------------------------------------------
// Drops

TEST_F(WindowModelTest, DropTagsWithTheValuesOfTheControls)
{
    open();
    click(Control::cbTranslitFileName);
    type(Control::edArtist, "\xCA\xE8\xED\xEE");
    view.SetPosition(Control::cbGenre, 17);
    view.SetPosition(Control::cbYear, 1989 - 1699);
    const std::string song = dir / "01 - \xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0 \xD0\xBA\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB8.mp3";
    WriteBytes(song, std::string(1000, 'a'));
    model->DropFiles({song});
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].text, "1 file(s) were processed successfully!");
    EXPECT_EQ(view.shown[0].caption, "Info");
    const std::string tagged = ReadBytes(dir / "01 - Gruppa krovi.mp3");
    ASSERT_EQ(tagged.size(), 1128u);
    EXPECT_EQ(tagged.substr(1000 + 3, 12), "\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8");
    EXPECT_EQ(tagged.substr(1000 + 33, 5), std::string("\xCA\xE8\xED\xEE\0", 5));
    EXPECT_EQ(tagged.substr(1000 + 93, 4), "1989");
    EXPECT_EQ(tagged[1127], 17);
    EXPECT_EQ(model->droppedFiles().Count(), 1);
}

// A drop's run is journaled beside the settings, as the command line's are, and the window shows
// what it always showed; a journal that cannot be written stops the drop before it changes a file.
TEST_F(WindowModelTest, ADropIsJournaledBesideTheSettingsAndTheWindowShowsWhatItShowed)
{
    open();
    click(Control::cbTranslitFileName);
    const std::string song = dir / "\xD0\x81\xD0\xB6.mp3";  // "Ёж.mp3"
    const std::string audio(1000, 'a');
    WriteBytes(song, audio);
    model->DropFiles({song});
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].text, "1 file(s) were processed successfully!");
    EXPECT_EQ(view.shown[0].caption, "Info");
    const std::string renamed = dir / "Ezh.mp3";
    const std::string tagged = ReadBytes(renamed);
    const JournalContents contents = ReadJournal(dir / "quillmark.journal");
    EXPECT_TRUE(contents.damage.empty());
    ASSERT_EQ(contents.runs.size(), 1u);
    const JournalRun& run = contents.runs[0];
    EXPECT_EQ(run.command, "quillmark window: tag");
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(run.changed, std::vector<std::size_t>{0});
    ASSERT_EQ(run.changes.size(), 1u);
    // Windows joins the new name with "\\".
    const auto slashed = [](std::string path) {
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    };
    EXPECT_EQ(slashed(run.changes[0].pathBefore), slashed(song));
    EXPECT_EQ(slashed(run.changes[0].pathAfter), slashed(renamed));
    EXPECT_EQ(run.changes[0].tailAt, 1000);
    EXPECT_EQ(run.changes[0].replaced, "");
    EXPECT_EQ(audio + run.changes[0].written, tagged);

    // The journal's place taken by a folder: the drop stops before its change, and says why.
    std::filesystem::remove(dir / "quillmark.journal");
    std::filesystem::create_directory(dir / "quillmark.journal");
    view.shown.clear();
    model->DropFiles({renamed});
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].caption, "Error");
    EXPECT_EQ(view.shown[0].text, "cannot write the journal " + JoinPath(dir.path(), "quillmark.journal") + ": " +
                                      IoError("", "", kWindowsHost ? 5 : EISDIR).reason());
    EXPECT_EQ(ReadBytes(renamed), tagged);
}

struct RouteCase {
    const char* name;
    int page;
    bool removal;
    bool v11;
    const char* expected;  // "listed", "removed", "v1", "v11"
};

class DropRouting : public WindowModelTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(DropRouting, PageAndBoxesChooseTheJob)
{
    const RouteCase& c = GetParam();
    WriteBytes(ini(), std::string("[ComponentState]\r\nWriteID3v11=") + (c.v11 ? "1" : "0") +
                          "\r\nRemoveTags=" + (c.removal ? "1" : "0") + "\r\n");
    open();
    view.SetPosition(Control::PageControl, c.page);
    const std::string song = dir / "07 - Song.mp3";
    WriteBytes(song, std::string(5000, 'a') + "TAG" + std::string(125, 'o'));
    model->DropFiles({song});
    const std::string bytes = ReadBytes(song);
    const std::string expected = c.expected;
    if (expected == "listed") {
        ASSERT_EQ(view.rows.size(), 1u);
        EXPECT_EQ(view.rows[0][0], "07 - Song.mp3");
        EXPECT_EQ(bytes.size(), 5128u);
        EXPECT_TRUE(view.shown.empty()) << view.shown[0].text;
    } else if (expected == "removed") {
        EXPECT_EQ(bytes.size(), 5000u);
    } else {
        ASSERT_EQ(bytes.size(), 5128u);
        EXPECT_EQ(bytes.substr(5003, 4), "Song");
        EXPECT_EQ(bytes[5126] == 7, expected == "v11") << "the track byte of ID3v1.1";
    }
}

INSTANTIATE_TEST_SUITE_P(WindowModel, DropRouting,
                         ::testing::Values(RouteCase{"CodersListsWhateverTheBoxes", 1, true, true, "listed"},
                                           RouteCase{"SetupTagsV1", 0, false, false, "v1"},
                                           RouteCase{"SetupTagsV11", 0, false, true, "v11"},
                                           RouteCase{"RemovalWinsOverV11", 0, true, true, "removed"},
                                           RouteCase{"AboutBehavesAsSetup", 2, false, true, "v11"},
                                           RouteCase{"AboutRemoves", 2, true, false, "removed"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowModelTest, DirectoryFirstIsRefusedAndChangesNothing)
{
    open();
    const std::string song = dir / "a.mp3";
    WriteBytes(song, std::string(500, 'a'));
    std::filesystem::create_directory(dir / "sub");
    model->DropFiles({dir / "sub", song});
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].caption, "Directory's not supported");
    EXPECT_EQ(ReadBytes(song), std::string(500, 'a'));
}

TEST_F(WindowModelTest, RefusedItemsAreNamedInOneErrorBoxAfterTheJob)
{
    open();
    const std::string song = dir / "a.mp3";
    WriteBytes(song, std::string(500, 'a'));
    model->DropFiles({song}, {"file:///x/notes.txt%00.mp3", "https://example.org/b.mp3"});
    ASSERT_EQ(view.shown.size(), 2u);
    EXPECT_EQ(view.shown[0].text, "1 file(s) were processed successfully!");
    EXPECT_EQ(view.shown[1].caption, "Error");
    EXPECT_EQ(view.shown[1].icon, MessageIcon::Error);
    EXPECT_EQ(view.shown[1].text,
              "These dropped items are not files on this computer and were left alone:\r"
              "file:///x/notes.txt%00.mp3\rhttps://example.org/b.mp3");
    EXPECT_TRUE(EndsInTag(song));

    model->DropFiles({song});
    EXPECT_EQ(view.shown.size(), 3u) << "a drop's refused items are reported once";
}

TEST_F(WindowModelTest, DropOfRefusedItemsOnlyRunsNoJob)
{
    open();
    std::vector<std::string> refused;
    for (int i = 0; i < 25; ++i)
        refused.push_back("smb://server/" + std::to_string(i) + ".mp3");
    model->DropFiles({}, refused);
    ASSERT_EQ(view.shown.size(), 1u) << "no job's count box for nothing";
    EXPECT_EQ(view.shown[0].caption, "Error");
    EXPECT_NE(view.shown[0].text.find("smb://server/19.mp3"), std::string::npos);
    EXPECT_EQ(view.shown[0].text.find("smb://server/20.mp3"), std::string::npos);
    EXPECT_NE(view.shown[0].text.find("... and 5 more"), std::string::npos);
    EXPECT_EQ(model->droppedFiles().Count(), 0);
}

} // namespace
} // namespace quillmark
