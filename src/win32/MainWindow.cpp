#include "win32/MainWindow.h"

#include "win32/ControlIds.h"
#include "win32/ResourceIds.h"


namespace quillmark::win32ui {

namespace {

constexpr wchar_t kMainClass[] = L"QuillmarkMain";
constexpr wchar_t kCaption[] = L"ID3 Quillmark v0.3.17.1 by Velmora Software";
constexpr wchar_t kStartStatus[] = L"[Using \"ID3v1\", \"Translit\" and \"MP3Codecs\" libraries by Velmora Software]";
constexpr wchar_t kDropText[] = L"DRAG'N'DROP YOUR MP3'S ONTO THIS FORM";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES;

bool IsEdit(int id)
{
    return id == ID_edTitle || id == ID_edArtist || id == ID_edAlbum || id == ID_edComment;
}

bool IsDropDownList(int id)
{
    return id == ID_cbYear || id == ID_cbGenre || id == ID_cbTrackNum;
}

bool IsCheckBox(int id)
{
    return id == ID_cbID3v11 || id == ID_cbAppendFName || id == ID_cbTranslitFileName || id == ID_cbRemoveTags;
}

bool IsLabel(HWND control)
{
    wchar_t name[16] = {};
    GetClassNameW(control, name, 16);
    return lstrcmpiW(name, L"Static") == 0 && (GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK) == SS_LEFT;
}

} // namespace

MainWindow::MainWindow(HINSTANCE instance) : instance_(instance), scale_(Scale::OfSystem()) {}

MainWindow::~MainWindow()
{
    if (window_)
        DestroyWindow(window_);
    DeleteFonts(fonts_);
}

void MainWindow::Create(WindowEvents& events)
{
    events_ = &events;
    INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES |
                                                                  ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&classes);
    RegisterContainerClass(instance_);
    fonts_ = CreateFonts(scale_);

    WNDCLASSEXW main{};
    main.cbSize = sizeof main;
    main.lpfnWndProc = Procedure;
    main.hInstance = instance_;
    main.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    main.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    main.hIcon = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDI_QUILLMARK), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    main.hIconSm = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDI_QUILLMARK), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    main.lpszClassName = kMainClass;
    RegisterClassExW(&main);

    // Client area 475 x 431, fixed border, centred in the work area of the primary screen.
    RECT frame{0, 0, scale_(475), scale_(431)};
    AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int left = work.left + (work.right - work.left - width) / 2;
    const int top = work.top + (work.bottom - work.top - height) / 2;
    window_ = CreateWindowExW(kExStyle, kMainClass, kCaption, kStyle, left, top, width, height, nullptr, nullptr,
                              instance_, this);

    tabs_ = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, 0, 0,
                            scale_(475), scale_(412), window_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_PageControl)), instance_, nullptr);
    SendMessageW(tabs_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.normal), FALSE);
    Remember(tabs_);
    const wchar_t* captions[] = {L"ID3v1 setup", L"Coders", L"About"};
    for (int index = 0; index < 3; ++index) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(captions[index]);
        SendMessageW(tabs_, TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }
    RECT area{0, 0, scale_(475), scale_(412)};
    SendMessageW(tabs_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    const int pageIds[] = {ID_tsSetup, ID_tsCoder, ID_tsAbout};
    for (int index = 0; index < 3; ++index) {
        pages_[index] = CreatePage(window_, pageIds[index], area);
        // Above the tab control, so that the page (not the tab control's body) is under the pointer.
        SetWindowPos(pages_[index], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        Remember(pages_[index]);
    }

    statusBar_ = CreateWindowExW(0, STATUSCLASSNAMEW, L"",
                                 WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 0,
                                 scale_(412), scale_(475), scale_(19), window_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_StatusBar)), instance_, nullptr);
    SendMessageW(statusBar_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.normal), FALSE);
    // One panel across the whole bar (the simple panel of the design); as a part of its own, its
    // text can be read back by other programs (WM_GETTEXT), as accessibility tools do.
    int panelEnd = -1;
    SendMessageW(statusBar_, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&panelEnd));
    Remember(statusBar_);
    SetStatusText(kStartStatus);

    BuildSetupPage(pages_[0]);
    BuildCoderPage(pages_[1]);
    BuildAboutPage(pages_[2]);
    ShowPage(0);
    DragAcceptFiles(window_, TRUE);
}

void MainWindow::Remember(HWND control)
{
    controls_[GetDlgCtrlID(control)] = control;
}

HWND MainWindow::Control(int id) const
{
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

void MainWindow::BuildSetupPage(HWND page)
{
    const Scale& s = scale_;
    const HFONT font = fonts_.normal;
    HWND g = CreateGroupBox(page, ID_gbID3v1Tag, {8, 8, 457, 225}, L"ID3v1 / ID3v1.1 tag", font, s);
    Remember(g);
    // Created in the order the keyboard focus moves: the edits, genre before year, then the track.
    Remember(CreateLabel(g, ID_lbTitle, {16, 32}, L"Title:", font, s));
    Remember(CreateEdit(g, ID_edTitle, {96, 28, 313}, 30, font, s));
    Remember(CreateLabel(g, ID_lbTitleLeft, {416, 32}, L"...10", font, s));
    Remember(CreateLabel(g, ID_lbArtist, {16, 64}, L"Artist:", font, s));
    Remember(CreateEdit(g, ID_edArtist, {96, 60, 313}, 30, font, s));
    Remember(CreateLabel(g, ID_lbArtistLeft, {416, 64}, L"...10", font, s));
    Remember(CreateLabel(g, ID_lbAlbum, {16, 96}, L"Album:", font, s));
    Remember(CreateEdit(g, ID_edAlbum, {96, 92, 313}, 30, font, s));
    Remember(CreateLabel(g, ID_lbAlbumLeft, {416, 96}, L"...10", font, s));
    Remember(CreateLabel(g, ID_lbComment, {16, 160}, L"Comment:", font, s));
    Remember(CreateEdit(g, ID_edComment, {96, 156, 313}, 30, font, s));
    Remember(CreateLabel(g, ID_lbCommentLeft, {416, 160}, L"...10", font, s));
    Remember(CreateLabel(g, ID_lbGenre, {16, 192}, L"Genre:", font, s));
    Remember(CreateDropDownList(g, ID_cbGenre, {96, 188, 201}, font, s));
    Remember(CreateLabel(g, ID_lbYear, {16, 128}, L"Year:", font, s));
    Remember(CreateDropDownList(g, ID_cbYear, {96, 124, 57}, font, s));
    Remember(CreateFlatButton(g, ID_SpeedButton1, {160, 124, 249}, L"Clear all fields", font, s));
    Remember(CreateLabel(g, ID_lbTrackNum, {16, 192}, L"Track Num.:", font, s));
    Remember(CreateDropDownList(g, ID_cbTrackNum, {360, 188, 49}, font, s));
    SetText(ID_edComment, L"Processed by Quillmark");
    for (int hidden : {ID_lbTitleLeft, ID_lbArtistLeft, ID_lbAlbumLeft, ID_lbCommentLeft, ID_lbTrackNum, ID_cbTrackNum})
        SetVisible(hidden, false);

    HWND o = CreateGroupBox(page, ID_gbOtherOptions, {8, 240, 425, 121}, L"Other options", font, s);
    Remember(o);
    Remember(CreateCheckBox(o, ID_cbID3v11, {16, 24}, L"Write ID3v1.1 tag", font, s));
    Remember(CreateCheckBox(o, ID_cbAppendFName, {16, 48}, L"Append file name and track number to the TAG", font, s));
    Remember(CreateCheckBox(o, ID_cbTranslitFileName, {16, 72}, L"...And then transliterate file name", font, s));
    Remember(CreateCheckBox(o, ID_cbRemoveTags, {16, 96}, L"Just remove fuckin' ID3 tags! :)", font, s));
    SetChecked(ID_cbAppendFName, true);

    Remember(CreateLabel(page, ID_lbDrop1, {80, 368}, kDropText, fonts_.bold, s));
}

void MainWindow::BuildCoderPage(HWND page)
{
    const Scale& s = scale_;
    const HFONT font = fonts_.normal;
    HWND g = CreateGroupBox(page, ID_GroupBox1, {8, 8, 425, 345}, L"Coder", font, s);
    Remember(g);
    Remember(CreateLabel(g, ID_Label2, {16, 24},
                         L"Quillmark can try to determine a coder. However, in some cases it's\r\n"
                         L"impossible to do it. Drop files onto the program window to see.",
                         font, s));
    Remember(CreateLabel(g, ID_Label1, {16, 64}, L"Note: CBR = Constant BitRate, VBR = Variable BitRate", font, s));
    HWND list = CreateReportList(g, ID_lwFileList, {16, 88, 393, 225}, font, s);
    Remember(list);
    const struct {
        const wchar_t* caption;
        int width;
    } columns[] = {{L"File name", 200}, {L"Codec", 180}};
    for (int index = 0; index < 2; ++index) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = s(columns[index].width);
        column.pszText = const_cast<wchar_t*>(columns[index].caption);
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
    }
    Remember(CreateFlatButton(g, ID_sbClearList, {16, 320, 393}, L"Clear list", font, s));
    Remember(CreateLabel(page, ID_lbDrop2, {80, 368}, kDropText, fonts_.bold, s));
}

void MainWindow::BuildAboutPage(HWND page)
{
    const Scale& s = scale_;
    const HFONT font = fonts_.normal;
    Remember(CreateLabel(page, ID_lbAboutHeading, {144, 16}, L"About ID3 Quillmark:", fonts_.bold, s));
    HWND info = CreateGroupBox(page, ID_gbInfo, {8, 40, 449, 321}, L"Info", font, s);
    Remember(info);
    Remember(CreatePicture(info, ID_imLogo, {16, 32, 96, 96}, IDI_LOGO, s));
    Remember(CreatePicture(info, ID_imMaker, {16, 144, 96, 28}, IDI_MAKER, s));
    Remember(CreatePicture(info, ID_imPlayer, {16, 200, 96, 32}, IDI_PLAYER, s));
    Remember(CreateLabel(info, ID_lbDescription, {128, 28},
                         L"ID3 Quillmark writes ID3v1 and ID3v1.1 tags into\r\n"
                         L"many MP3 files at once. Set the fields, drop the\r\n"
                         L"files, done. It can take titles and track numbers\r\n"
                         L"from file names and transliterate Cyrillic names\r\n"
                         L"into Latin letters.",
                         fonts_.italic, s));
    Remember(CreateLabel(info, ID_lbCredits, {128, 120}, L"By the Quillmark developers, Velmora Software.", font, s));
    Remember(CreateLabel(info, ID_lbLibraries, {128, 148},
                         L"Made with three libraries of our own:\r\n"
                         L"ID3v1 (the tag), Translit (the transliteration)\r\n"
                         L"and MP3Codecs (the coder guess).\r\n"
                         L"Runs on Windows 7, 8, 8.1, 10 and 11.",
                         font, s));
    Remember(CreateLabel(info, ID_lbGenres, {128, 224},
                         L"The genre list is the classic ID3v1 list of\r\n"
                         L"148 genres, kept as players know it.",
                         font, s));
    Remember(CreateLabel(info, ID_lbFeedback, {128, 292}, L"Feedback: quillmark@velmora.example", font, s));
}

void MainWindow::FillList(int id, const std::vector<std::wstring>& entries, int selected)
{
    HWND list = Control(id);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const std::wstring& entry : entries)
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
}

void MainWindow::Show()
{
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    // The keyboard focus starts on the first control that takes it, as in a dialog.
    if (HWND first = GetNextDlgTabItem(window_, nullptr, FALSE))
        SetFocus(first);
}

int MainWindow::RunMessageLoop()
{
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TrackPointer(message);
        if (IsDialogMessageW(window_, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

int MainWindow::ShowingPage() const
{
    return static_cast<int>(SendMessageW(tabs_, TCM_GETCURSEL, 0, 0));
}

void MainWindow::ShowPage(int index)
{
    for (int page = 0; page < 3; ++page)
        ShowWindow(pages_[page], page == index ? SW_SHOW : SW_HIDE);
}

// ---------------------------------------------------------------------------------------------
// Changes the program makes

void MainWindow::SetText(int id, const std::wstring& text)
{
    HWND control = Control(id);
    if (IsEdit(id) && WindowText(control) == text)
        return;  // an edit set to the text it shows does not change
    ++programChange_;
    SetWindowTextW(control, text.c_str());
    --programChange_;
    if (IsLabel(control))
        FitLabelToText(control);
}

void MainWindow::SetVisible(int id, bool visible)
{
    ShowWindow(Control(id), visible ? SW_SHOWNA : SW_HIDE);
}

void MainWindow::SetEnabled(int id, bool enabled)
{
    EnableWindow(Control(id), enabled ? TRUE : FALSE);
}

void MainWindow::SetChecked(int id, bool checked)
{
    SendMessageW(Control(id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void MainWindow::SetListIndex(int id, int index)
{
    SendMessageW(Control(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void MainWindow::SetLeft(int id, int left)
{
    MoveLeft(Control(id), left, scale_);
}

void MainWindow::SetMaxLength(int id, int length)
{
    SendMessageW(Control(id), EM_SETLIMITTEXT, static_cast<WPARAM>(length), 0);
}

void MainWindow::SetStatusText(const std::wstring& text)
{
    SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::wstring MainWindow::Text(int id) const
{
    return WindowText(Control(id));
}

bool MainWindow::Checked(int id) const
{
    return SendMessageW(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

int MainWindow::ListIndex(int id) const
{
    return static_cast<int>(SendMessageW(Control(id), CB_GETCURSEL, 0, 0));
}

// ---------------------------------------------------------------------------------------------
// The file list

int MainWindow::AddFileRow(const std::wstring& name)
{
    HWND list = Control(ID_lwFileList);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<wchar_t*>(name.c_str());
    return static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

void MainWindow::SetFileRowCodec(int row, const std::wstring& codec)
{
    LVITEMW item{};
    item.iSubItem = 1;
    item.pszText = const_cast<wchar_t*>(codec.c_str());
    SendMessageW(Control(ID_lwFileList), LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

int MainWindow::SelectedFileRow() const
{
    return static_cast<int>(
        SendMessageW(Control(ID_lwFileList), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_SELECTED, 0)));
}

void MainWindow::RemoveFileRow(int row)
{
    SendMessageW(Control(ID_lwFileList), LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
}

void MainWindow::ClearFileRows()
{
    SendMessageW(Control(ID_lwFileList), LVM_DELETEALLITEMS, 0, 0);
}

int MainWindow::ShowMessage(const std::wstring& text, const std::wstring& caption, UINT flags)
{
    return MessageBoxW(window_, text.c_str(), caption.c_str(), flags);
}

// ---------------------------------------------------------------------------------------------
// Input

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->Handle(message, wParam, lParam);
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_NOTIFY:
        return OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_CLOSE:
        DestroyWindow(window_);
        return 0;
    case WM_DESTROY:
        window_ = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window_, message, wParam, lParam);
    }
}

void MainWindow::OnCommand(int id, int code)
{
    if (programChange_ > 0 || events_ == nullptr)
        return;
    if (IsEdit(id) && code == EN_CHANGE)
        events_->ControlChanged(id);
    else if (IsDropDownList(id) && code == CBN_SELCHANGE)
        events_->ControlChanged(id);
    else if (IsCheckBox(id) && code == BN_CLICKED)
        events_->ControlChanged(id);
    else if ((id == ID_SpeedButton1 || id == ID_sbClearList) && code == BN_CLICKED)
        events_->ButtonPressed(id);
}

LRESULT MainWindow::OnNotify(const NMHDR& header)
{
    if (header.hwndFrom == tabs_ && header.code == TCN_SELCHANGE) {
        ShowPage(ShowingPage());
        return 0;
    }
    if (static_cast<int>(header.idFrom) == ID_lwFileList && header.code == LVN_KEYDOWN && events_ != nullptr) {
        events_->ListKeyDown(reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey);
        return 0;
    }
    return 0;
}

// The paths as the shell gives them, in its order; the window is not brought to the front.
void MainWindow::OnDropFiles(HDROP drop)
{
    std::vector<std::string> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT index = 0; index < count; ++index) {
        const UINT length = DragQueryFileW(drop, index, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        const UINT copied = DragQueryFileW(drop, index, path.data(), length + 1);
        path.resize(copied);
        if (!path.empty())
            paths.push_back(Utf8FromWide(path));
    }
    DragFinish(drop);
    if (events_ != nullptr && !paths.empty())
        events_->FilesDropped(std::move(paths));
}

// The control under the pointer, found by position from the window down, skipping only
// invisible windows: a disabled control is found too (the system sends its mouse messages to
// its parent), and so are controls inside a group box. Windows of the controls' own (a list
// view's header) count as their control.
int MainWindow::ControlAt(POINT screen) const
{
    HWND current = window_;
    for (;;) {
        POINT point = screen;
        ScreenToClient(current, &point);
        HWND child = ChildWindowFromPointEx(current, point, CWP_SKIPINVISIBLE);
        if (child == nullptr || child == current)
            break;
        current = child;
    }
    for (HWND window = current; window != nullptr && window != window_; window = GetParent(window)) {
        const int id = GetDlgCtrlID(window);
        if (controls_.count(id) != 0 && controls_.at(id) == window)
            return id;
    }
    return 0;
}

void MainWindow::TrackPointer(const MSG& message)
{
    if (window_ == nullptr || events_ == nullptr)
        return;
    const bool ours = message.hwnd == window_ || IsChild(window_, message.hwnd);
    if (!ours)
        return;
    if (message.message == WM_MOUSEMOVE) {
        // Told when the pointer leaves this window, for a move onto another or out of ours.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, message.hwnd, 0};
        TrackMouseEvent(&track);
        ReportPointer(ControlAt(message.pt));
    } else if (message.message == WM_MOUSELEAVE) {
        POINT pointer{};
        GetCursorPos(&pointer);
        HWND under = WindowFromPoint(pointer);
        const bool inside = under != nullptr && (under == window_ || IsChild(window_, under));
        RECT client{};
        GetClientRect(window_, &client);
        MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&client), 2);
        ReportPointer(inside && PtInRect(&client, pointer) ? ControlAt(pointer) : 0);
    } else if (message.message == WM_NCMOUSEMOVE && message.hwnd == window_) {
        ReportPointer(0);  // the caption and the border are outside the window's area
    }
}

void MainWindow::ReportPointer(int id)
{
    if (id == pointerOver_)
        return;
    pointerOver_ = id;
    events_->PointerOver(id);
}

} // namespace quillmark::win32ui
