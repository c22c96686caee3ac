// SPDX-License-Identifier: MIT
#pragma once
// A window view that keeps every control's state as the model set it, records the boxes shown
// and answers them, and lets a test act as the user: change a control, then report the change.
#include "window/WindowView.h"

#include <array>
#include <string>
#include <vector>

namespace quillmark::testing {

struct ShownBox {
    std::string text;
    std::string caption;
    MessageIcon icon;
    MessageButtons buttons;
};

struct ControlState {
    std::string text;
    bool visible = true;
    bool enabled = true;
    bool checked = false;
    int position = -1;
    int left = 0;
    int typingLimit = -1;  // an edit has none until the model sets one
};

class RecordingView final : public WindowView {
public:
    // Every control as the window starts it.
    RecordingView()
    {
        for (const ControlInfo& info : ControlTable()) {
            ControlState& state = states_[static_cast<std::size_t>(info.control)];
            state.text = info.caption;
            state.visible = info.visible;
            state.left = info.left;
            if (info.kind == ControlKind::CheckBox)
                state.checked = info.start != 0;
            if (info.kind == ControlKind::List || info.kind == ControlKind::Pages)
                state.position = info.start;
        }
    }

    ControlState& operator[](Control control) { return states_[static_cast<std::size_t>(control)]; }
    const ControlState& operator[](Control control) const { return states_[static_cast<std::size_t>(control)]; }

    std::string Text(Control control) const override { return (*this)[control].text; }
    void SetText(Control control, const std::string& cp1251) override { (*this)[control].text = cp1251; }
    void SetVisible(Control control, bool visible) override { (*this)[control].visible = visible; }
    void SetEnabled(Control control, bool enabled) override { (*this)[control].enabled = enabled; }
    bool Checked(Control control) const override { return (*this)[control].checked; }
    void SetChecked(Control control, bool checked) override { (*this)[control].checked = checked; }
    int Position(Control control) const override { return (*this)[control].position; }
    void SetPosition(Control control, int position) override { (*this)[control].position = position; }
    void SetLeft(Control control, int left) override { (*this)[control].left = left; }
    void SetTypingLimit(Control edit, int characters) override { (*this)[edit].typingLimit = characters; }
    void SetStatusText(const std::string& cp1251) override
    {
        (*this)[Control::StatusBar].text = cp1251;
        ++statusWrites;
    }

    int SelectedRow() const override { return selectedRow; }
    void DeleteRow(int row) override
    {
        rows.erase(rows.begin() + row);
        selectedRow = -1;
    }
    void ClearRows() override
    {
        rows.clear();
        selectedRow = -1;
    }
    int AddRow(const std::string& fileName) override
    {
        rows.push_back({fileName, {}});
        return static_cast<int>(rows.size()) - 1;
    }
    void SetCodec(int row, const std::string& label) override { rows.at(static_cast<std::size_t>(row))[1] = label; }

    MessageAnswer Show(const std::string& text, const std::string& caption, MessageIcon icon,
                       MessageButtons buttons) override
    {
        shown.push_back({text, caption, icon, buttons});
        return buttons == MessageButtons::YesNo ? answer : MessageAnswer::Ok;
    }

    std::vector<ShownBox> shown;
    MessageAnswer answer = MessageAnswer::Yes;
    std::vector<std::array<std::string, 2>> rows;
    int selectedRow = -1;
    int statusWrites = 0;

private:
    std::array<ControlState, kControlCount> states_{};
};

} // namespace quillmark::testing
