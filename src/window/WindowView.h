// SPDX-License-Identifier: MIT
#pragma once
// What the window model needs of a front end: the controls of Controls.h, named by Control, with
// their texts, visibility, enabled and checked states and list positions, the status bar text,
// modal message and question boxes (MessageBox) and the rows of the encoder list (FileList).
// Qt's window implements it, the Windows window does, and the model's tests record it.
//
// The contract, for every front end:
// - Texts are Windows-1251 bytes, one byte a character; the front end converts them to its own.
//   A "\r" (or "\r\n") in a caption or box text breaks the line.
// - Setting anything through this interface only changes the control: it never calls back into
//   the model, even where the toolkit reports the change (a text-changed notification). The model
//   itself runs the handlers that run on the program's own changes.
// - The front end reports a user's change with TfmMain::UserChanged(control) after the control
//   has changed: once the user's edit is in an edit, once a check box shows its new state, once
//   the user picked a list's entry (a pick of the entry already selected may report it too),
//   once a flat button was pressed. Which handler that runs is the model's alone.
// - Hints: whenever the pointer comes to rest over a different place, the front end calls
//   TfmMain::PointerOver with the innermost listed control under it, whatever that control's state
//   (a disabled control counts as well), or Control::None outside the window. Hints are never
//   shown as tooltips.
// - Drops: the whole window is the drop target; its controls take no drops of their own (edits
//   take no text drops). A drag is answered "copy", and a drag that does not offer copy is refused.
//   The front end turns what was dropped into full local paths and hands them, with the items it
//   could not turn into exactly one existing path, to TfmMain::DropFiles.
// - Edits take only characters that Windows-1251 holds: a paste or typed text with any other
//   character is refused whole. Typing and pasting stop at the typing limit that the model sets
//   (a paste longer than what is left inserts the part that fits); a longer text set by SetText
//   stays whole.
#include "processing/JobInterfaces.h"
#include "window/Controls.h"

#include <string>

namespace quillmark {

class WindowView : public MessageBox, public FileList {
public:
    ~WindowView() override = default;

    // An edit's text, or a label's or the window's caption.
    virtual std::string Text(Control control) const = 0;
    virtual void SetText(Control control, const std::string& cp1251) = 0;

    virtual void SetVisible(Control control, bool visible) = 0;
    virtual void SetEnabled(Control control, bool enabled) = 0;

    // A check box's state.
    virtual bool Checked(Control control) const = 0;
    virtual void SetChecked(Control control, bool checked) = 0;

    // A drop-down list's selected entry (-1: none), or PageControl's page showing (0 "ID3v1 setup",
    // 1 "Coders", 2 "About"). Entries are those of ListEntries.
    virtual int Position(Control control) const = 0;
    virtual void SetPosition(Control control, int position) = 0;

    // Moves a control within its container; its top stays.
    virtual void SetLeft(Control control, int left) = 0;

    // The number of characters typing and pasting may bring an edit to. An edit has no limit of
    // its own: the model sets every edit's in FormCreate.
    virtual void SetTypingLimit(Control edit, int characters) = 0;

    virtual void SetStatusText(const std::string& cp1251) = 0;

    // The encoder list lwFileList, beyond the rows FileList adds: the selected row (-1: none),
    // removing one row, removing all.
    virtual int SelectedRow() const = 0;
    virtual void DeleteRow(int row) = 0;
    virtual void ClearRows() = 0;

    // MessageBox::Show: a modal box owned by the window, returning the button pressed.
    // FileList::AddRow, FileList::SetCodec: the rows of lwFileList.
};

} // namespace quillmark
