#pragma once
// The main window as native Win32 controls: the design's pages, group boxes and controls at their
// pixels (scaled once by the system's DPI / 96), the status bar, and the three ways input reaches
// the window model: control notifications, dropped files (WM_DROPFILES) and the control under the
// pointer. What any of it does is the model's: this class only shows and forwards.
#include "win32/Controls.h"

#include <map>
#include <string>
#include <vector>

namespace quillmark::win32ui {

// What the window hands on, and to whom: implemented over the window model.
class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    virtual void ControlChanged(int controlId) = 0;   // an edit's text, a list's choice, a box's click
    virtual void ButtonPressed(int controlId) = 0;    // a flat button
    virtual void ListKeyDown(int key) = 0;            // a key in the file list
    virtual void FilesDropped(std::vector<std::string> hostPaths) = 0;
    virtual void PointerOver(int controlId) = 0;      // 0: outside the window
};

class MainWindow {
public:
    explicit MainWindow(HINSTANCE instance);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Builds the window and its controls, hidden; events go to the given receiver from then on.
    void Create(WindowEvents& events);
    void Show();
    // Runs the message loop until the window is closed; returns the program's exit code.
    int RunMessageLoop();

    HWND handle() const { return window_; }
    HWND Control(int id) const;
    const Scale& scale() const { return scale_; }

    // The page showing: 0 "ID3v1 setup", 1 "Coders", 2 "About".
    int ShowingPage() const;

    // Changes the program makes. None of them reports back as a change of the user's.
    void SetText(int id, const std::wstring& text);
    void SetVisible(int id, bool visible);
    void SetEnabled(int id, bool enabled);
    void SetChecked(int id, bool checked);
    void SetListIndex(int id, int index);
    void SetLeft(int id, int left);
    void SetMaxLength(int id, int length);
    void SetStatusText(const std::wstring& text);

    std::wstring Text(int id) const;
    bool Checked(int id) const;
    int ListIndex(int id) const;

    // The file list.
    int AddFileRow(const std::wstring& name);
    void SetFileRowCodec(int row, const std::wstring& codec);
    int SelectedFileRow() const;  // -1: none
    void RemoveFileRow(int row);
    void ClearFileRows();

    int ShowMessage(const std::wstring& text, const std::wstring& caption, UINT flags);

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void BuildSetupPage(HWND page);
    void BuildCoderPage(HWND page);
    void BuildAboutPage(HWND page);
    void Remember(HWND control);
    void FillList(int id, const std::vector<std::wstring>& entries, int selected);
    void ShowPage(int index);
    void OnCommand(int id, int code);
    LRESULT OnNotify(const NMHDR& header);
    void OnDropFiles(HDROP drop);
    // The pointer, from the messages of the loop: the window's own, its children's, and leaving.
    void TrackPointer(const MSG& message);
    int ControlAt(POINT screen) const;
    void ReportPointer(int id);

    HINSTANCE instance_;
    Scale scale_;
    Fonts fonts_;
    HWND window_ = nullptr;
    HWND tabs_ = nullptr;
    HWND statusBar_ = nullptr;
    HWND pages_[3] = {nullptr, nullptr, nullptr};
    std::map<int, HWND> controls_;
    WindowEvents* events_ = nullptr;
    int programChange_ = 0;   // > 0 while the program itself changes a control
    int pointerOver_ = -1;    // the control last reported; -1 none yet
};

} // namespace quillmark::win32ui
