// SPDX-License-Identifier: MIT
#include "window/Quillmark_Main.h"

#include "text/TextCodec.h"
#include "text/TextRoutines.h"
#include "processing/DropHandling.h"
#include "processing/Journal.h"
#include "processing/ListPositions.h"
#include "tagstore/ID3v1Tag.h"

#include <algorithm>
#include <utility>

namespace quillmark {
namespace {

// A dropped item is named as it came; a very long drop is not listed to its end.
constexpr std::size_t kRefusedItemsNamed = 20;

// Twenty characters in a field of 30 give "...10", the same text the counters start with in the
// control table. A text longer than its limit gives a negative number, such as "...-2".
std::string CounterCaption(int left)
{
    return "..." + std::to_string(left);
}

// Windows-1251 has one byte per character, so the byte count is the character count. The result is
// signed so that limit minus length can go below zero without wrapping.
int TextLength(const std::string& cp1251)
{
    return static_cast<int>(cp1251.size());
}

// What an edit takes: the width of its field in the tag.
constexpr int kTextLimit = static_cast<int>(TagRecord::kTextWidth);

// The comment's limit depends on the tag version, as the ID3v1.1 track number takes room from the
// comment: 28 characters with v1.1, 30 without. Callers ask again whenever the box may have
// changed.
int CommentLimit(bool v11)
{
    return static_cast<int>(TagRecord::CommentWidth(v11));
}

// A counter shows from this many characters before its field's limit on.
constexpr int kCounterFrom = 10;

} // namespace


// journalPath_ and SettingsFile_ are made from the member settingsPath_, not from the parameter,
// which has been moved from by then. Members are initialised in the order of their declaration, so
// settingsPath_ has to be declared before both. The view is only stored here; the first calls to
// it come in FormCreate.
TfmMain::TfmMain(WindowView& view, std::string settingsPath)
    : view_(view),
      settingsPath_(std::move(settingsPath)),
      journalPath_(JournalPathForSettings(settingsPath_, FoldersOfThisUser())),
      SettingsFile_(std::make_unique<SettingsFile>(settingsPath_))
{
}

// ---------------------------------------------------------------------------------------------
// Handler plumbing

void TfmMain::Guarded(const std::function<void()>& handler)
{
    // Handlers nest: LoadSettings ticks a box, whose click handler may load again. Only the
    // outermost call catches, so an error deep inside ends the whole chain and shows one message
    // box, not one per level.
    if (handlerDepth_ > 0) {
        handler();  // a change the program made inside a handler: its error ends that handler too
        return;
    }
    ++handlerDepth_;
    try {
        handler();
    } catch (const std::exception& error) {
        // The depth goes back before the box is shown, so a handler that starts while the box is
        // open counts as outermost and catches its own errors.
        --handlerDepth_;
        ShowGeneralError(error);
        return;
    }
    --handlerDepth_;
}

void TfmMain::ShowGeneralError(const std::exception& error)
{
    view_.Show(Utf8ToCp1251(error.what()), kApplicationTitle, MessageIcon::Error, MessageButtons::Ok);
}

// Acts as if the user had typed the text: a real change also runs the edit's handler, which saves
// the text and updates the counter. An equal text does neither, so a caller that needs the value
// saved in any case must write it itself.
void TfmMain::SetEditText(Control edit, const std::string& text)
{
    if (view_.Text(edit) == text)
        return;
    view_.SetText(edit, text);
    RunHandlerOf(edit);
}

void TfmMain::SetBoxChecked(Control box, bool checked)
{
    // Besides saving work, this ends the loop between LoadSettings and cbRemoveTagsClick: the
    // nested load finds the box already as the file says and does not run the click handler again.
    if (view_.Checked(box) == checked)
        return;
    view_.SetChecked(box, checked);
    RunHandlerOf(box);
}

// The entry for the user's actions. The control already shows its new state, so nothing is
// compared or set; the handlers read what they need from the view.
void TfmMain::UserChanged(Control control)
{
    RunHandlerOf(control);
}

// The one place that binds a control to its handler, for the user's changes and the program's.
void TfmMain::RunHandlerOf(Control control)
{
    switch (control) {
    case Control::edTitle: edTitleChange(); break;
    case Control::edArtist: edArtistChange(); break;
    case Control::edAlbum: edAlbumChange(); break;
    case Control::edComment: edCommentChange(); break;
    case Control::cbYear: cbYearChange(); break;
    case Control::cbGenre: cbGenreChange(); break;
    case Control::cbTrackNum: cbTrackNumChange(); break;
    case Control::cbID3v11: cbID3v11Click(); break;
    case Control::cbAppendFName: cbAppendFNameClick(); break;
    case Control::cbTranslitFileName: cbTranslitFileNameClick(); break;
    case Control::cbRemoveTags: cbRemoveTagsClick(); break;
    case Control::SpeedButton1: SpeedButton1Click(); break;
    case Control::sbClearList: sbClearListClick(); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Loading

void TfmMain::FormCreate()
{
    for (const Control edit : {Control::edTitle, Control::edArtist, Control::edAlbum})
        view_.SetTypingLimit(edit, kTextLimit);
    // The box still has its starting state here, so this is the limit for that state.
    // cbID3v11Click sets it again when the loaded settings or the user change the box.
    view_.SetTypingLimit(Control::edComment, CommentLimit(view_.Checked(Control::cbID3v11)));
    Guarded([this] { LoadSettings(); });
}

// Brings the window in line with the settings file: texts, then lists, then boxes. The boxes come
// after the comment because cbID3v11Click cuts the loaded comment to its limit, and cbRemoveTags
// comes last because its handler starts a whole load of its own.
void TfmMain::LoadSettings()
{
    Guarded([this] {
        SettingsFile_ = std::make_unique<SettingsFile>(settingsPath_);
        // A copy, not a reference: setting the removal box below runs its click handler, which
        // loads anew and replaces SettingsFile_ while this load still reads.
        const SettingsFile file = *SettingsFile_;

        // A text that differs from the edit's runs the edit's handler, which writes it back
        // through SettingsFile_; the local copy is not affected.
        SetEditText(Control::edTitle, file.ReadString(Setting::Title));
        SetEditText(Control::edArtist, file.ReadString(Setting::Artist));
        SetEditText(Control::edAlbum, file.ReadString(Setting::Album));
        SetEditText(Control::edComment, file.ReadString(Setting::Comment));

        // The lists are set without their handlers, so the stored numbers are not written back.
        // ListPosition turns a stored number into a position of the list.
        view_.SetPosition(Control::cbGenre, ListPosition(Setting::Genre, file.ReadInteger(Setting::Genre)));
        view_.SetPosition(Control::cbYear, ListPosition(Setting::Year, file.ReadInteger(Setting::Year)));
        view_.SetPosition(Control::cbTrackNum,
                          ListPosition(Setting::TrackNumber, file.ReadInteger(Setting::TrackNumber)));

        SetBoxChecked(Control::cbID3v11, file.ReadBool(Setting::WriteID3v11));
        SetBoxChecked(Control::cbAppendFName, file.ReadBool(Setting::AppendFileName));
        SetBoxChecked(Control::cbTranslitFileName, file.ReadBool(Setting::TranslitFileName));
        SetBoxChecked(Control::cbRemoveTags, file.ReadBool(Setting::RemoveTags));

        // Set here as well as in cbAppendFNameClick, because that handler runs only if the box
        // changed during this load.
        const bool titleFromNames = file.ReadBool(Setting::AppendFileName);
        view_.SetEnabled(Control::edTitle, !titleFromNames);
        view_.SetEnabled(Control::lbTitle, !titleFromNames);
    });
}

// ---------------------------------------------------------------------------------------------
// Edits and lists

void TfmMain::UpdateCounter(Control edit, Control counter, int limit)
{
    // With a limit of 30 the counter appears at 20 characters as "...10" and is hidden at 19; with
    // 28 it appears at 18. The caption is updated while hidden too, so it is right when it
    // appears.
    const int length = TextLength(view_.Text(edit));
    view_.SetVisible(counter, length >= limit - kCounterFrom);
    view_.SetText(counter, CounterCaption(limit - length));
}

// Common to the four edits. Each change goes to the settings at once, so there is no separate save
// step. If the write throws, the counter keeps its old state and the error goes to Guarded.
void TfmMain::TextChanged(Control edit, Setting setting, Control counter, int limit)
{
    Guarded([=, this] {
        SettingsFile_->WriteString(setting, view_.Text(edit));
        UpdateCounter(edit, counter, limit);
    });
}

void TfmMain::edTitleChange()
{
    TextChanged(Control::edTitle, Setting::Title, Control::lbTitleLeft, kTextLimit);
}

void TfmMain::edArtistChange()
{
    TextChanged(Control::edArtist, Setting::Artist, Control::lbArtistLeft, kTextLimit);
}

void TfmMain::edAlbumChange()
{
    TextChanged(Control::edAlbum, Setting::Album, Control::lbAlbumLeft, kTextLimit);
}

void TfmMain::edCommentChange()
{
    // The limit is asked for at every change, since the ID3v1.1 box may have moved it since the
    // last one.
    TextChanged(Control::edComment, Setting::Comment, Control::lbCommentLeft,
                CommentLimit(view_.Checked(Control::cbID3v11)));
}

void TfmMain::cbYearChange()
{
    // Saves the list position, not the year: 2003 is kept as 304, because 1700 is at position 1.
    // LoadSettings reads the number back through ListPosition.
    Guarded([this] { SettingsFile_->WriteInteger(Setting::Year, view_.Position(Control::cbYear)); });
}

void TfmMain::cbGenreChange()
{
    Guarded([this] { SettingsFile_->WriteInteger(Setting::Genre, view_.Position(Control::cbGenre)); });
}

void TfmMain::cbTrackNumChange()
{
    // Here the position is the track number itself, and 0 means no track.
    Guarded([this] { SettingsFile_->WriteInteger(Setting::TrackNumber, view_.Position(Control::cbTrackNum)); });
}

// ---------------------------------------------------------------------------------------------
// Option boxes

void TfmMain::cbID3v11Click()
{
    Guarded([this] {
        // Runs after the box has changed, so this is the new state. The track controls show only
        // with ID3v1.1, as plain ID3v1 has no track number.
        const bool v11 = view_.Checked(Control::cbID3v11);
        view_.SetVisible(Control::lbTrackNum, v11);
        view_.SetVisible(Control::cbTrackNum, v11);
        SettingsFile_->WriteBool(Setting::WriteID3v11, v11);

        const int limit = CommentLimit(v11);
        if (v11) {
            // The track row takes the left half of the genre row.
            view_.SetLeft(Control::lbGenre, 156);
            // The track list at 96 is 49 wide and ends at 145, which leaves room for the genre
            // label at 156. The genre list, 201 wide, then ends at 410, about level with the edits
            // above (96 + 313 = 409).
            view_.SetLeft(Control::cbGenre, 209);
            view_.SetLeft(Control::cbTrackNum, 96);
            view_.SetLeft(Control::lbTrackNum, 16);
            view_.SetTypingLimit(Control::edComment, limit);
            // The typing limit does not shorten a text that is already there, so it is cut here:
            // of 30 characters the last two go, and a shorter text stays as it is. If something
            // was cut, edCommentChange saves the result. Switching back to ID3v1 does not bring
            // the lost characters back.
            SetEditText(Control::edComment, view_.Text(Control::edComment).substr(0, static_cast<std::size_t>(limit)));
        } else {
            // The hidden track controls stay where they are.
            view_.SetLeft(Control::lbGenre, 16);
            view_.SetLeft(Control::cbGenre, 96);
            view_.SetTypingLimit(Control::edComment, limit);
        }
        // A cut can end just behind a space, so trailing blanks are removed afterwards. The
        // counter's caption is then set in any case, because the limit may change while the text
        // does not: 25 characters go from "...5" to "...3".
        SetEditText(Control::edComment, TrimRight(view_.Text(Control::edComment)));
        // The counter's visibility changes only with the comment's text, in edCommentChange.
        view_.SetText(Control::lbCommentLeft, CounterCaption(limit - TextLength(view_.Text(Control::edComment))));
    });
}

void TfmMain::cbAppendFNameClick()
{
    Guarded([this] {
        // While titles come from the file names, the title edit and its label are disabled. The
        // typed title is kept and can be used again once the box is cleared.
        const bool titleFromNames = view_.Checked(Control::cbAppendFName);
        SettingsFile_->WriteBool(Setting::AppendFileName, titleFromNames);
        view_.SetEnabled(Control::edTitle, !titleFromNames);
        view_.SetEnabled(Control::lbTitle, !titleFromNames);
    });
}

void TfmMain::cbTranslitFileNameClick()
{
    // Only saves the choice; it takes effect at the next drop, when CurrentTagSettings reads the
    // box.
    Guarded([this] {
        SettingsFile_->WriteBool(Setting::TranslitFileName, view_.Checked(Control::cbTranslitFileName));
    });
}

void TfmMain::cbRemoveTagsClick()
{
    Guarded([this] {
        const bool removing = view_.Checked(Control::cbRemoveTags);
        // Has to be written before LoadSettings below. Otherwise the load would read the old
        // value, turn the box back and run this handler again.
        SettingsFile_->WriteBool(Setting::RemoveTags, removing);
        // Reaches the direct contents of the two group boxes, not the group boxes themselves. That
        // includes cbRemoveTags, which is enabled again at the end so that the user can turn
        // removal off.
        for (const ControlInfo& info : ControlTable()) {
            if (info.container == Control::gbID3v1Tag || info.container == Control::gbOtherOptions)
                view_.SetEnabled(info.control, !removing);
        }
        // When removal is switched off, the loop has just enabled every control in both groups;
        // the load then disables the title again if titles come from file names.
        LoadSettings();
        view_.SetEnabled(Control::cbRemoveTags, true);
    });
}

// ---------------------------------------------------------------------------------------------
// Buttons and the file list

void TfmMain::SpeedButton1Click()
{
    Guarded([this] {
        // Any answer but Yes leaves the fields and the settings as they were.
        if (view_.Show("Do you really want to reset all fields and save changes?", "Confirm", MessageIcon::Question,
                       MessageButtons::YesNo) != MessageAnswer::Yes)
            return;
        // SetEditText saves only when the text changes, so each field is also written outright. An
        // edit that is already empty still ends up empty in the settings.
        SetEditText(Control::edTitle, "");
        SettingsFile_->WriteString(Setting::Title, "");
        SetEditText(Control::edArtist, "");
        SettingsFile_->WriteString(Setting::Artist, "");
        SetEditText(Control::edAlbum, "");
        SettingsFile_->WriteString(Setting::Album, "");
        // SetPosition runs no handler, so the write after it is what saves the value. Position 0
        // is the blank entry for year and track, but the first real genre for cbGenre. The option
        // boxes are not reset.
        view_.SetPosition(Control::cbYear, 0);
        SettingsFile_->WriteInteger(Setting::Year, 0);
        SetEditText(Control::edComment, "");
        SettingsFile_->WriteString(Setting::Comment, "");
        view_.SetPosition(Control::cbTrackNum, 0);
        SettingsFile_->WriteInteger(Setting::TrackNumber, 0);
        view_.SetPosition(Control::cbGenre, 0);
        SettingsFile_->WriteInteger(Setting::Genre, 0);
    });
}

void TfmMain::sbClearListClick()
{
    Guarded([this] {
        // Takes rows off the list on the "Coders" page only; the files themselves are not touched.
        if (view_.Show("Do you really want to clear the file list?", "Confirm", MessageIcon::Question,
                       MessageButtons::YesNo) == MessageAnswer::Yes)
            view_.ClearRows();
    });
}

void TfmMain::lwFileListKeyDown(int virtualKey)
{
    if (virtualKey != kVirtualKeyDelete)
        return;
    // A negative row means that nothing is selected, and the key then does nothing. Unlike
    // clearing the list, removing one row asks no question.
    const int row = view_.SelectedRow();
    if (row >= 0)
        view_.DeleteRow(row);
}

// ---------------------------------------------------------------------------------------------
// Hints

void TfmMain::ApplicationEventsHint(const std::string& hint)
{
    // A hint may have two parts split by '|', and the status bar shows what follows the first bar:
    // "a|b" gives "b". Without a bar the whole hint is shown.
    const auto bar = hint.find('|');
    view_.SetStatusText(bar == std::string::npos ? hint : hint.substr(bar + 1));
}

void TfmMain::PointerOver(Control control)
{
    std::string hint;
    // Takes the nearest hint, from the control outwards. For lbTitle neither it nor its containers
    // have one, so the hint is empty, as it is for Control::None. The loop ends because the
    // control table lists containers before their contents.
    for (Control c = control; c != Control::None; c = ContainerOf(c)) {
        if (*InfoOf(c).hint != '\0') {
            hint = InfoOf(c).hint;
            break;
        }
    }
    // Pointer messages come often; the status bar is written only when the hint changes. Moving
    // from one control without a hint to another leaves its text alone.
    if (hint == currentHint_)
        return;
    currentHint_ = hint;
    ApplicationEventsHint(hint);
}

// ---------------------------------------------------------------------------------------------
// Drops

TagSettings TfmMain::CurrentTagSettings() const
{
    // A snapshot taken from the window at the time of the drop, not from the settings file.
    TagSettings settings;
    settings.title = view_.Text(Control::edTitle);
    settings.artist = view_.Text(Control::edArtist);
    settings.album = view_.Text(Control::edAlbum);
    settings.comment = view_.Text(Control::edComment);
    // A list with nothing selected can report a negative position; it counts as entry 0, so the
    // indexes handed on are never negative.
    settings.yearIndex = std::max(0, view_.Position(Control::cbYear));
    settings.genreIndex = std::max(0, view_.Position(Control::cbGenre));
    settings.trackIndex = std::max(0, view_.Position(Control::cbTrackNum));
    settings.writeV11 = view_.Checked(Control::cbID3v11);
    settings.appendFileName = view_.Checked(Control::cbAppendFName);
    settings.translitFileName = view_.Checked(Control::cbTranslitFileName);
    settings.removeTags = view_.Checked(Control::cbRemoveTags);
    return settings;
}

void TfmMain::DropFiles(std::vector<std::string> paths, std::vector<std::string> refused)
{
    // The new drop replaces the previous one completely. Both lists must be in place before
    // CatcherDropFiles, which takes no arguments and works on these members.
    DroppedFiles_.Replace(std::move(paths));
    refused_ = std::move(refused);
    CatcherDropFiles();
}

void TfmMain::DropPaths(PathTexts paths, std::vector<std::string> refused)
{
    DroppedFiles_.Replace(std::move(paths));
    refused_ = std::move(refused);
    CatcherDropFiles();
}

void TfmMain::CatcherDropFiles()
{
    Guarded([this] {
        // A drop of refused items only has no files to handle, but still gets its report below.
        if (DroppedFiles_.Count() > 0) {
            const int page = view_.Position(Control::PageControl);
            // Pages are numbered from 0 in tab order. Any position other than 1 or 2 counts as the
            // setup page, so a change in the order of the tabs has to be made here too.
            const ActivePage active = page == 1 ? ActivePage::Coders : page == 2 ? ActivePage::About : ActivePage::Setup;
            HandleDroppedFiles(active, CurrentTagSettings(), DroppedFiles_, view_, view_, journalPath_);
        }
        ReportRefusedItems();
    });
}

void TfmMain::ReportRefusedItems()
{
    if (refused_.empty())
        return;
    std::string text = "These dropped items are not files on this computer and were left alone:";
    // With 23 refused items, 20 are named and the last line reads "... and 3 more"; with exactly
    // 20 there is no such line. The paths are turned into Windows-1251 for the view.
    for (std::size_t i = 0; i < refused_.size() && i < kRefusedItemsNamed; ++i)
        text += "\r" + Utf8ToCp1251(refused_[i]);
    if (refused_.size() > kRefusedItemsNamed)
        text += "\r... and " + std::to_string(refused_.size() - kRefusedItemsNamed) + " more";
    // Cleared once the text is complete and before the box opens, so these items are reported only
    // once.
    refused_.clear();
    view_.Show(text, "Error", MessageIcon::Error, MessageButtons::Ok);
}

} // namespace quillmark
