// SPDX-License-Identifier: MIT
#pragma once
// The main window as native Win32 controls, built from the window's control table: every control
// at its pixels (scaled once, at start, by the system's DPI / 96), inside its page or group box as
// in its layout. It implements the window model's view and hands the model the user's actions:
// control notifications, dropped files (WM_DROPFILES) and the control under the pointer. What any
// of that does is the model's (window/Quillmark_Main.h); this class only shows and forwards.
#include "win32/Controls.h"
#include "window/Quillmark_Main.h"
#include "window/WindowView.h"

#include <array>
#include <string>

namespace quillmark::win32ui {

class MainWindow final : public WindowView {
public:
    // Builds the window, hidden, and runs the model's FormCreate, which loads the settings file
    // (its boxes, if any, are owned by the hidden window, as at any start of the program).
    MainWindow(HINSTANCE instance, std::string settingsPath);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    void Show();
    // Runs the message loop until the window is closed; returns the program's exit code.
    int RunMessageLoop();

    // WindowView
    std::string Text(Control control) const override;
    void SetText(Control control, const std::string& cp1251) override;
    void SetVisible(Control control, bool visible) override;
    void SetEnabled(Control control, bool enabled) override;
    bool Checked(Control control) const override;
    void SetChecked(Control control, bool checked) override;
    int Position(Control control) const override;
    void SetPosition(Control control, int position) override;
    void SetLeft(Control control, int left) override;
    void SetTypingLimit(Control edit, int characters) override;
    void SetStatusText(const std::string& cp1251) override;
    int SelectedRow() const override;
    void DeleteRow(int row) override;
    void ClearRows() override;
    MessageAnswer Show(const std::string& text, const std::string& caption, MessageIcon icon,
                       MessageButtons buttons) override;
    int AddRow(const std::string& fileName) override;
    void SetCodec(int row, const std::string& label) override;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void Build();
    void CreateMainWindow(const ControlInfo& info);
    HWND CreateControl(const ControlInfo& info, HWND container);
    HWND Window(Control control) const { return windows_[static_cast<std::size_t>(control)]; }
    void ShowPage(int index);

    void OnCommand(Control control, int code);
    void OnNotify(const NMHDR& header);
    void OnDropFiles(HDROP drop);
    // The pointer, from the messages of the loop: moves over the window and its children, leaving.
    void TrackPointer(const MSG& message);
    Control ControlAt(POINT screen) const;
    void ReportPointer(Control control);

    HINSTANCE instance_;
    Scale scale_;
    Fonts fonts_;
    HWND window_ = nullptr;
    std::array<HWND, kControlCount> windows_{};
    bool programChange_ = false;  // while the model changes a control: its notifications are not the user's
    Control pointerOver_ = Control::None;
    bool pointerKnown_ = false;
    TfmMain model_;
};

} // namespace quillmark::win32ui
