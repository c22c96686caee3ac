// SPDX-License-Identifier: MIT
#pragma once
// The main window's behaviour, whatever toolkit shows it: loading the settings, every change and
// click handler with its settings write, the counters, the ID3v1.1 arrangement, removal greying,
// the two confirmations, the hint rule and the drop routing. It sees the window only through
// WindowView, and the settings file and the jobs through processing/.
#include "processing/JobInterfaces.h"
#include "processing/Settings.h"
#include "window/WindowView.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillmark {

// The virtual-key code of the Delete key, which lwFileListKeyDown is given for it.
inline constexpr int kVirtualKeyDelete = 46;

class TfmMain {
public:
    // The view must outlive the model. Nothing is read or shown before FormCreate.
    TfmMain(WindowView& view, std::string settingsPath);

    // Window created: sets the edits' typing limits (the tag's field widths) and loads the
    // settings. A refused write ends the loading at that write; the window opens all the same.
    void FormCreate();

    // Opens the settings file anew and loads every value into the window, running the handlers
    // of the edits and boxes whose value changes.
    void LoadSettings();

    // A user's change of a control, reported by the front end once the control shows it: an
    // edit's text changed (typed, pasted, cut), a list's entry picked (the one already selected
    // may be picked again), a check box clicked, a flat button pressed. Runs the control's handler
    // (edTitleChange, cbYearChange, cbID3v11Click, SpeedButton1Click, ...); a control that has
    // none is ignored. Each handler writes its setting first; a write the system refuses ends the
    // handler there and is shown in the general error box (an error icon, the OS's reason and the
    // file's path). The program's own changes run the same handlers (SetEditText, SetBoxChecked).
    void UserChanged(Control control);

    // A key pressed in lwFileList, as a virtual-key code: Delete removes the selected row.
    void lwFileListKeyDown(int virtualKey);

    // The current hint changed: the status bar shows its part after the first "|", or all of it.
    void ApplicationEventsHint(const std::string& hint);

    // The pointer is now over this control (Control::None: outside the window). The current hint
    // is the hint of the control or of its nearest container that has one; when it changes,
    // ApplicationEventsHint runs. Until the first control with a hint, the start text stays.
    void PointerOver(Control control);

    // A drop on the window: the paths replace DroppedFiles and CatcherDropFiles runs. refused are
    // the dropped items that name no single existing path, as the front end received them (UTF-8);
    // they touch nothing and are named in one error box.
    void DropFiles(std::vector<std::string> paths, std::vector<std::string> refused = {});
    // The same for paths kept in one text, as the Qt window parses a drop's list.
    void DropPaths(PathTexts paths, std::vector<std::string> refused);

    // The drop routing: the page and two option boxes choose the job for DroppedFiles; then the
    // refused items of the drop are reported.
    void CatcherDropFiles();

    // The values the jobs read, from the controls.
    TagSettings CurrentTagSettings() const;

    const DroppedFiles& droppedFiles() const { return DroppedFiles_; }
    const SettingsFile& settingsFile() const { return *SettingsFile_; }

private:
    // The handlers of the controls, each bound to the control in its name (RunHandlerOf).
    void edTitleChange();
    void edArtistChange();
    void edAlbumChange();
    void edCommentChange();
    void cbYearChange();
    void cbGenreChange();
    void cbTrackNumChange();
    void cbID3v11Click();
    void cbAppendFNameClick();
    void cbTranslitFileNameClick();
    void cbRemoveTagsClick();
    void SpeedButton1Click();  // "Clear all fields", after asking
    void sbClearListClick();   // "Clear list", after asking
    void RunHandlerOf(Control control);

    // Runs a handler. The handlers that the program's own changes run inside another handler let a
    // refused write travel on, ending the step that made the change too; the outermost one shows it.
    void Guarded(const std::function<void()>& handler);
    void ShowGeneralError(const std::exception& error);

    // Setting an edit to a different text runs its change handler; a box to a different state,
    // its click handler. Equal values run nothing.
    void SetEditText(Control edit, const std::string& text);
    void SetBoxChecked(Control box, bool checked);

    // A text field's handler: its setting written, then its counter of what is left of limit.
    void TextChanged(Control edit, Setting setting, Control counter, int limit);
    void UpdateCounter(Control edit, Control counter, int limit);
    void ReportRefusedItems();

    WindowView& view_;
    std::string settingsPath_;
    std::string journalPath_;  // the journal of runs beside the settings (Journal.h)
    std::unique_ptr<SettingsFile> SettingsFile_;
    DroppedFileList DroppedFiles_;
    std::vector<std::string> refused_;
    int handlerDepth_ = 0;
    std::string currentHint_;
};

} // namespace quillmark
