// SPDX-License-Identifier: MIT
#include "win32/MainWindow.h"

#include "win32/ControlIds.h"
#include "win32/ResourceIds.h"

#include <exception>
#include <utility>
#include <vector>

namespace quillmark::win32ui {

namespace {

constexpr wchar_t kMainClass[] = L"QuillmarkMain";
// Without a sizing border or a maximize box the user cannot change the window's size, which suits
// a layout of fixed positions.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES;

// A picture's caption is not shown; it names the icon. A caption other than "logo" or "maker"
// gives the player icon.
int PictureResource(const ControlInfo& info)
{
    const std::string name = info.caption;
    return name == "logo" ? IDI_LOGO : name == "maker" ? IDI_MAKER : IDI_PLAYER;
}

// Still in layout pixels; the creation functions do the scaling.
Place PlaceOf(const ControlInfo& info)
{
    return Place{info.left, info.top, info.width, info.height};
}

} // namespace

MainWindow::MainWindow(HINSTANCE instance, std::string settingsPath)
    : instance_(instance), scale_(Scale::OfSystem()), model_(*this, std::move(settingsPath))
{
    // The model receives this view before any window exists, so FormCreate has to wait until Build
    // has made the controls.
    Build();
    model_.FormCreate();
}

MainWindow::~MainWindow()
{
    // window_ is already null when the user has closed the window, since WM_DESTROY clears it. The
    // fonts go last, after the controls that were drawn with them.
    if (window_)
        DestroyWindow(window_);
    DeleteFonts(fonts_);
}

// ---------------------------------------------------------------------------------------------
// Building

void MainWindow::Build()
{
    // The control classes, the container class and the fonts are needed by the loop below, so they
    // come first.
    INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX),
                                 ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&classes);
    RegisterContainerClass(instance_);
    fonts_ = CreateFonts(scale_);

    // Containers come before what they hold, so every container exists when its controls are made.
    // An edit reports its starting text as a change (EN_CHANGE): that is no change of the user's.
    programChange_ = true;
    for (const ControlInfo& info : ControlTable()) {
        if (info.control == Control::None)
            continue;
        // The main window stores its own handle in windows_, and has no container to look up.
        if (info.kind == ControlKind::Window) {
            CreateMainWindow(info);
            continue;
        }
        HWND control = CreateControl(info, Window(info.container));
        // Stored at once, because later entries of the table find their container through Window.
        windows_[static_cast<std::size_t>(info.control)] = control;
        if (!info.visible)
            ShowWindow(control, SW_HIDE);
    }

    // The keyboard focus moves through a container's controls in the order of its windows: each
    // control of the focus order is placed right behind the one before it in the same container.
    const auto& order = FocusOrder();
    // Window order counts only among siblings, so a pair in different containers is left as it is.
    // For a and b in one group box and c in another, b goes behind a and c stays.
    for (std::size_t i = 1; i < order.size(); ++i) {
        if (ContainerOf(order[i]) == ContainerOf(order[i - 1]))
            SetWindowPos(Window(order[i]), Window(order[i - 1]), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    ShowPage(0);
    // From here on a text change counts as the user's and reaches the model.
    programChange_ = false;
    DragAcceptFiles(window_, TRUE);
}

void MainWindow::CreateMainWindow(const ControlInfo& info)
{
    WNDCLASSEXW main = WindowClassOf(instance_, Procedure, kMainClass);
    main.hIcon = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDI_QUILLMARK), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    main.hIconSm = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDI_QUILLMARK), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    RegisterClassExW(&main);

    // The client area at its fixed size, a fixed border, centred in the primary screen's work area.
    RECT frame{0, 0, scale_(info.width), scale_(info.height)};
    AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const std::wstring caption = WideFromCp1251(info.caption);
    CreateWindowExW(kExStyle, kMainClass, caption.c_str(), kStyle, work.left + (work.right - work.left - width) / 2,
                    work.top + (work.bottom - work.top - height) / 2, width, height, nullptr, nullptr, instance_, this);
    windows_[static_cast<std::size_t>(Control::fmMain)] = window_;
}

HWND MainWindow::CreateControl(const ControlInfo& info, HWND container)
{
    const Scale& s = scale_;
    const int id = ControlIdOf(info.control);
    const std::wstring caption = WideFromCp1251(info.caption);
    const Place place = PlaceOf(info);
    switch (info.kind) {
    case ControlKind::Pages: {
        HWND tabs = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP,
                                    s(info.left), s(info.top), s(info.width), s(info.height), container,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
        SendMessageW(tabs, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.normal), FALSE);
        return tabs;
    }
    case ControlKind::Page: {
        // A tab of the page control, and a page window over the tab control's display area, above
        // it, so that the page (not the tab control's body) is what lies under the pointer.
        HWND tabs = Window(info.container);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        std::wstring text = caption;
        item.pszText = text.data();
        const auto index = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
        SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        RECT area{};
        GetClientRect(tabs, &area);
        SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
        MapWindowPoints(tabs, GetParent(tabs), reinterpret_cast<POINT*>(&area), 2);
        HWND page = CreatePage(GetParent(tabs), id, area);
        SetWindowPos(page, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return page;
    }
    case ControlKind::StatusBar: {
        HWND bar = CreateWindowExW(0, STATUSCLASSNAMEW, L"",
                                   WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER,
                                   s(info.left), s(info.top), s(info.width), s(info.height), container,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
        SendMessageW(bar, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.normal), FALSE);
        // One panel across the whole bar, standing for a simple status bar. As a part, its text can also
        // be read by other programs (WM_GETTEXT), as screen readers and tests do.
        int panelEnd = -1;
        SendMessageW(bar, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&panelEnd));
        SendMessageW(bar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(caption.c_str()));
        return bar;
    }
    case ControlKind::GroupBox:
        return CreateGroupBox(container, id, place, caption, fonts_.normal, s);
    case ControlKind::Label:
        return CreateLabel(container, id, place, caption, fonts_.normal, s);
    case ControlKind::BoldLabel:
        return CreateLabel(container, id, place, caption, fonts_.bold, s);
    case ControlKind::ItalicLabel:
        return CreateLabel(container, id, place, caption, fonts_.italic, s);
    case ControlKind::Edit: {
        HWND edit = CreateEdit(container, id, place, fonts_.normal, s);
        SetWindowTextW(edit, caption.c_str());
        return edit;
    }
    case ControlKind::List: {
        HWND list = CreateDropDownList(container, id, place, fonts_.normal, s);
        for (const std::string& entry : ListEntries(info.control)) {
            const std::wstring text = WideFromCp1251(entry);
            SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(info.start), 0);
        return list;
    }
    case ControlKind::FlatButton:
        return CreateFlatButton(container, id, place, caption, fonts_.normal, s);
    case ControlKind::CheckBox: {
        HWND box = CreateCheckBox(container, id, place, caption, fonts_.normal, s);
        SendMessageW(box, BM_SETCHECK, info.start != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
        return box;
    }
    case ControlKind::ListView: {
        HWND list = CreateReportList(container, id, place, fonts_.normal, s);
        for (std::size_t index = 0; index < kFileListColumns.size(); ++index) {
            std::wstring caption = WideFromCp1251(kFileListColumns[index].caption);
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.cx = s(kFileListColumns[index].width);
            column.pszText = caption.data();
            SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
        }
        return list;
    }
    case ControlKind::Picture:
        return CreatePicture(container, id, place, PictureResource(info), s);
    case ControlKind::Window:
        break;
    }
    return nullptr;
}

void MainWindow::ShowPage(int index)
{
    // TCM_SETCURSEL does not raise TCN_SELCHANGE, so OnNotify can call this method without
    // starting a loop. An index outside 0 to 2 leaves no page visible.
    SendMessageW(Window(Control::PageControl), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    const Control pages[] = {Control::tsSetup, Control::tsCoder, Control::tsAbout};
    for (int page = 0; page < 3; ++page)
        ShowWindow(Window(pages[page]), page == index ? SW_SHOW : SW_HIDE);
}

void MainWindow::Show()
{
    // The window is created without WS_VISIBLE, so it stays hidden until this call.
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    // The keyboard focus starts on the first control that takes it, as in a dialog.
    if (HWND first = GetNextDlgTabItem(window_, nullptr, FALSE))
        SetFocus(first);
}

int MainWindow::RunMessageLoop()
{
    MSG message{};
    // GetMessageW returns 0 for WM_QUIT and -1 for an error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Has to come before IsDialogMessageW, which may dispatch the message itself. Mouse
        // messages go to the control under the pointer, so Handle would not see those over a
        // control.
        TrackPointer(message);
        // Gives the window the keyboard handling of a dialog, such as moving with Tab. Once the
        // window is destroyed window_ is null, and what is still queued is dispatched the plain
        // way.
        if (window_ != nullptr && IsDialogMessageW(window_, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The value given to PostQuitMessage, which is 0 when the window closes.
    return static_cast<int>(message.wParam);
}

// ---------------------------------------------------------------------------------------------
// The view: changes the model makes. None of them is reported back as the user's.

std::string MainWindow::Text(Control control) const
{
    return Cp1251FromWide(WindowText(Window(control)));
}

void MainWindow::SetText(Control control, const std::string& cp1251)
{
    HWND window = Window(control);
    const std::wstring text = WideFromCp1251(cp1251);
    // An edit sends EN_CHANGE before SetWindowTextW returns, so the flag needs to be on only for
    // this one call.
    programChange_ = true;
    SetWindowTextW(window, text.c_str());
    programChange_ = false;
    // Labels are as large as their text and have to follow it; other kinds keep the size of the
    // layout.
    const ControlKind kind = InfoOf(control).kind;
    if (kind == ControlKind::Label || kind == ControlKind::BoldLabel || kind == ControlKind::ItalicLabel)
        FitLabelToText(window);
}

void MainWindow::SetVisible(Control control, bool visible)
{
    HWND window = Window(control);
    ShowWindow(window, visible ? SW_SHOWNA : SW_HIDE);
    RedrawArea(window);
}

void MainWindow::SetEnabled(Control control, bool enabled)
{
    EnableWindow(Window(control), enabled ? TRUE : FALSE);
}

bool MainWindow::Checked(Control control) const
{
    return SendMessageW(Window(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void MainWindow::SetChecked(Control control, bool checked)
{
    // BM_SETCHECK sends no BN_CLICKED, so programChange_ is not needed here.
    SendMessageW(Window(control), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

int MainWindow::Position(Control control) const
{
    // The tab's index for the page control, the selected entry's for a drop-down list; -1 means
    // nothing is selected.
    if (control == Control::PageControl)
        return static_cast<int>(SendMessageW(Window(control), TCM_GETCURSEL, 0, 0));
    return static_cast<int>(SendMessageW(Window(control), CB_GETCURSEL, 0, 0));
}

void MainWindow::SetPosition(Control control, int position)
{
    // Selecting the tab alone would leave the old page on the screen; ShowPage changes both.
    if (control == Control::PageControl) {
        ShowPage(position);
        return;
    }
    // Sends no CBN_SELCHANGE, so the model does not hear of its own change. Position -1 clears the
    // selection.
    SendMessageW(Window(control), CB_SETCURSEL, static_cast<WPARAM>(position), 0);
}

void MainWindow::SetLeft(Control control, int left)
{
    MoveLeft(Window(control), left, scale_);
}

void MainWindow::SetTypingLimit(Control edit, int characters)
{
    // Holds for later input only; a text already in the edit stays, even if it is longer.
    SendMessageW(Window(edit), EM_SETLIMITTEXT, static_cast<WPARAM>(characters), 0);
}

void MainWindow::SetStatusText(const std::string& cp1251)
{
    const std::wstring text = WideFromCp1251(cp1251);
    SendMessageW(Window(Control::StatusBar), SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

int MainWindow::SelectedRow() const
{
    // Starting from -1 searches from the first row on. The list allows a single selection, so the
    // first hit is the only one; -1 means that no row is selected.
    return static_cast<int>(SendMessageW(Window(Control::lwFileList), LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                         MAKELPARAM(LVNI_SELECTED, 0)));
}

void MainWindow::DeleteRow(int row)
{
    // The rows below move up by one: after row 2 is deleted, the old row 3 is row 2. Row numbers
    // kept elsewhere have to follow.
    SendMessageW(Window(Control::lwFileList), LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
}

void MainWindow::ClearRows()
{
    SendMessageW(Window(Control::lwFileList), LVM_DELETEALLITEMS, 0, 0);
}

int MainWindow::AddRow(const std::string& fileName)
{
    HWND list = Window(Control::lwFileList);
    std::wstring text = WideFromCp1251(fileName);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    // The row count as index puts the new row at the end: with 3 rows present it becomes row 3.
    // The number returned is the one SetCodec takes, or -1 if the insertion failed.
    item.iItem = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = text.data();
    return static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

void MainWindow::SetCodec(int row, const std::string& label)
{
    std::wstring text = WideFromCp1251(label);
    LVITEMW item{};
    // Subitem 1 is the second column. The row travels in wParam, so iItem can stay 0.
    item.iSubItem = 1;
    item.pszText = text.data();
    SendMessageW(Window(Control::lwFileList), LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&item));
}

MessageAnswer MainWindow::Show(const std::string& text, const std::string& caption, MessageIcon icon,
                               MessageButtons buttons)
{
    // A "\r" breaks the line in a Windows box as it stands.
    const UINT iconFlag = icon == MessageIcon::Error      ? MB_ICONERROR
                          : icon == MessageIcon::Question ? MB_ICONQUESTION
                                                          : MB_ICONINFORMATION;
    const UINT buttonFlags = buttons == MessageButtons::YesNo ? MB_YESNO : MB_OK;
    // The box runs a message loop of its own until it is answered. Meanwhile Procedure still
    // receives messages, but TrackPointer does not run.
    const int answer = MessageBoxW(window_, WideFromCp1251(text).c_str(), WideFromCp1251(caption).c_str(),
                                   iconFlag | buttonFlags);
    if (buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    // Anything but a clear Yes counts as No, including the 0 that MessageBoxW returns when it
    // fails.
    return answer == IDYES ? MessageAnswer::Yes : MessageAnswer::No;
}

// ---------------------------------------------------------------------------------------------
// Input: what the user did, handed to the model

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // lpCreateParams is the this pointer given to CreateWindowExW. Keeping it in the window's user
    // data lets this static procedure find its object for each later message.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages, such as WM_GETMINMAXINFO, arrive before WM_NCCREATE, when no object is
    // attached yet.
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    try {
        return self->Handle(message, wParam, lParam);
    } catch (const std::exception& error) {
        // Nothing may unwind through the system's frames. The model answers the errors it knows;
        // anything else is told here rather than lost.
        MessageBoxW(window, WideFromUtf8(error.what()).c_str(), WideFromCp1251(kApplicationTitle).c_str(),
                    MB_ICONERROR | MB_OK);
        return 0;
    }
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // The low word is the control's identifier, the high word the notification code. Enter and
        // Escape arrive as identifiers 1 and 2 from IsDialogMessageW; 1 - 1000 is below zero, so
        // ControlOfId gives None and nothing happens.
        OnCommand(ControlOfId(LOWORD(wParam)), HIWORD(wParam));
        return 0;
    case WM_NOTIFY:
        OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
        return 0;
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_CLOSE:
        // DestroyWindow sends WM_DESTROY before it returns, so the case below runs inside this
        // call.
        DestroyWindow(window_);
        return 0;
    case WM_DESTROY:
        // A null window_ tells the destructor that there is nothing left to destroy and the
        // message loop to leave out the dialog handling. Clearing windows_ drops handles that are
        // about to become invalid.
        window_ = nullptr;
        windows_.fill(nullptr);
        PostQuitMessage(0);
        return 0;
    default:
        // The colour requests that containers pass up end here too, and get the system's default
        // brush.
        return DefWindowProcW(window_, message, wParam, lParam);
    }
}

// Each kind of control reports the user's change with its own notification.
void MainWindow::OnCommand(Control control, int code)
{
    if (programChange_ || control == Control::None)
        return;
    const ControlKind kind = InfoOf(control).kind;
    const bool changed = (kind == ControlKind::Edit && code == EN_CHANGE) ||
                         (kind == ControlKind::List && code == CBN_SELCHANGE) ||
                         ((kind == ControlKind::CheckBox || kind == ControlKind::FlatButton) && code == BN_CLICKED);
    if (changed)
        model_.UserChanged(control);
}

void MainWindow::OnNotify(const NMHDR& header)
{
    // TCN_SELCHANGE comes after the tab has changed, so Position is already the new tab; the page
    // is switched here without the model. NMLVKEYDOWN begins with an NMHDR, which is what allows
    // the cast for LVN_KEYDOWN.
    const Control control = ControlOfId(static_cast<int>(header.idFrom));
    if (control == Control::PageControl && header.code == TCN_SELCHANGE)
        ShowPage(Position(Control::PageControl));
    else if (control == Control::lwFileList && header.code == LVN_KEYDOWN)
        model_.lwFileListKeyDown(reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey);  // whatever modifiers are held
}

// The paths as the shell gives them, in its order. An item that names nothing that exists (a
// shell item without a file behind it) is handed on as refused. The window is not brought to the front.
void MainWindow::OnDropFiles(HDROP drop)
{
    PathTexts paths;  // one text for all of them, not a string each
    std::vector<std::string> refused;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT index = 0; index < count; ++index) {
        const UINT length = DragQueryFileW(drop, index, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        const UINT copied = DragQueryFileW(drop, index, path.data(), length + 1);
        path.resize(copied);
        const std::string hostPath = Utf8FromWide(path);
        if (TakesDroppedPath(hostPath))
            paths.Add(hostPath);
        else
            refused.push_back(hostPath);
    }
    DragFinish(drop);
    if (paths.Count() > 0 || !refused.empty())
        model_.DropPaths(std::move(paths), std::move(refused));
}

// The innermost listed control under the pointer, found by position from the window down,
// skipping only invisible windows: a disabled control is found too (the system sends its mouse
// messages to its parent), and so is a control inside a group box. A window of a control's own
// (a list view's header) counts as that control.
Control MainWindow::ControlAt(POINT screen) const
{
    // Goes down one level at a time, for instance from the page to a group box to an edit. It
    // stops when no child lies under the point, which the call reports by returning the window
    // itself, or null if the point is outside it.
    HWND current = window_;
    for (;;) {
        POINT point = screen;
        ScreenToClient(current, &point);
        HWND child = ChildWindowFromPointEx(current, point, CWP_SKIPINVISIBLE);
        if (child == nullptr || child == current)
            break;
        current = child;
    }
    // Climbs back from the innermost window to the first one that is in the table. Comparing the
    // handle as well rules out a control's inner window whose identifier happens to fall into the
    // same range. Reaching the top means the pointer is over bare window area.
    for (HWND window = current; window != nullptr; window = GetParent(window)) {
        if (window == window_)
            return Control::fmMain;
        const Control control = ControlOfId(GetDlgCtrlID(window));
        if (control != Control::None && Window(control) == window)
            return control;
    }
    return Control::None;
}

void MainWindow::TrackPointer(const MSG& message)
{
    // Leaves out messages for windows that are not part of this one, such as the open list of a
    // drop-down, which is no child of it.
    if (window_ == nullptr || (message.hwnd != window_ && !IsChild(window_, message.hwnd)))
        return;
    if (message.message == WM_MOUSEMOVE) {
        // To be told when the pointer leaves this window, for another of ours or for outside.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, message.hwnd, 0};
        // One request brings a single WM_MOUSELEAVE, so it is renewed with each move.
        TrackMouseEvent(&track);
        ReportPointer(ControlAt(message.pt));
    } else if (message.message == WM_MOUSELEAVE) {
        // Leaving one control often means entering another of the same window, so the pointer's
        // present position decides, not the message.
        POINT pointer{};
        GetCursorPos(&pointer);
        HWND under = WindowFromPoint(pointer);
        RECT client{};
        GetClientRect(window_, &client);
        MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&client), 2);
        // The first two tests fail when another window covers the spot. The last one rules out
        // caption and border, for which WindowFromPoint also returns window_.
        const bool inside = under != nullptr && (under == window_ || IsChild(window_, under)) && PtInRect(&client, pointer);
        ReportPointer(inside ? ControlAt(pointer) : Control::None);
    } else if (message.message == WM_NCMOUSEMOVE && message.hwnd == window_) {
        ReportPointer(Control::None);  // the caption and the border are not the window's area
    }
}

void MainWindow::ReportPointer(Control control)
{
    // Moves within one control are dropped, so the model hears only of changes. pointerKnown_ lets
    // the very first report through, whatever pointerOver_ holds at the start.
    if (pointerKnown_ && control == pointerOver_)
        return;
    pointerKnown_ = true;
    pointerOver_ = control;
    model_.PointerOver(control);
}

} // namespace quillmark::win32ui
