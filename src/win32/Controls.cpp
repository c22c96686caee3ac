// SPDX-License-Identifier: MIT
#include "win32/Controls.h"

#include "text/TextCodec.h"


namespace quillmark::win32ui {

namespace {

constexpr wchar_t kContainerClass[] = L"QuillmarkContainer";

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the system's wide text is UTF-16");

std::u16string Utf16Of(std::wstring_view wide)
{
    return std::u16string(wide.begin(), wide.end());
}

std::wstring WideOf(std::u16string_view utf16)
{
    return std::wstring(utf16.begin(), utf16.end());
}

// The module of the running program, which owns the container class and holds the icon resources.
HINSTANCE Instance()
{
    return GetModuleHandleW(nullptr);
}

// Notifications of the controls inside a page or a group box go to the top-level window, which
// owns the handlers; so do the colour requests, so that one place decides the background.
bool ForwardToTop(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // A control notifies its direct parent only, so a container has to pass the message up.
    // SendMessageW waits for the answer, which keeps pointers in lParam valid and lets a colour
    // request return its brush through result. On false, result is left alone and the caller
    // handles the message itself.
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_DRAWITEM:
        result = SendMessageW(GetAncestor(window, GA_ROOT), message, wParam, lParam);
        return true;
    default:
        return false;
    }
}

LRESULT CALLBACK ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (ForwardToTop(window, message, wParam, lParam, result))
        return result;
    return DefWindowProcW(window, message, wParam, lParam);
}

// A group box is a system button, which would do nothing with the notifications of controls placed
// inside it. Everything else, drawing included, stays with the button's own procedure.
LRESULT CALLBACK GroupBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    LRESULT result = 0;
    if (ForwardToTop(window, message, wParam, lParam, result))
        return result;
    return DefSubclassProc(window, message, wParam, lParam);
}

// The edits take only what Windows-1251 can hold: a typed character outside it is refused, and
// so is a paste that holds one, whole. The length limit is the edit's own (EM_LIMITTEXT, set by
// the model), which holds for typing and cuts a long paste to what fits, and lets a longer text
// set by the program stand.
LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_CHAR) {
        const auto c = static_cast<wchar_t>(wParam);
        if (c >= 0x20 && !FitsCp1251(Utf16Of(std::wstring_view(&c, 1)))) {
            MessageBeep(MB_OK);
            return 0;
        }
    } else if (message == WM_PASTE) {
        std::wstring text;
        if (IsClipboardFormatAvailable(CF_UNICODETEXT) && OpenClipboard(window)) {
            if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
                if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
                    text = chars;
                    GlobalUnlock(data);
                }
            }
            CloseClipboard();
        }
        if (!FitsCp1251(Utf16Of(text))) {
            MessageBeep(MB_OK);
            return 0;
        }
    } else if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(window, EditProc, 1);
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// A flat button takes no keyboard focus: a click leaves the focus where it was.
LRESULT CALLBACK FlatButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_SETFOCUS) {
        // wParam is the window that just lost the focus; it gets it straight back. It is null when
        // no window of this thread had the focus.
        if (auto previous = reinterpret_cast<HWND>(wParam); previous != nullptr && IsWindow(previous))
            SetFocus(previous);
        return 0;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(window, FlatButtonProc, 1);
    return DefSubclassProc(window, message, wParam, lParam);
}

// The caption is copied because a string_view need not end in a null. For a child window the menu
// parameter carries the control identifier. A width of -1 becomes 0, to be corrected by the caller
// once the font is known. At 144 DPI a left of 10 becomes 15.
HWND CreateChild(HWND parent, int id, const wchar_t* windowClass, std::wstring_view caption, DWORD style,
                 DWORD exStyle, const Place& place, const Scale& scale, int height)
{
    const std::wstring text(caption);
    HWND child = CreateWindowExW(exStyle, windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | style,
                                 scale(place.left), scale(place.top), scale(place.width < 0 ? 0 : place.width),
                                 scale(height), parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 Instance(), nullptr);
    return child;
}

// Size in system pixels of the text in the given font, measured without drawing. An empty text is
// measured as a space, so that the height stays that of a line. DT_NOPREFIX counts an ampersand as
// a visible character.
SIZE TextSize(HWND window, HFONT font, std::wstring_view text)
{
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font);
    RECT rect{0, 0, 0, 0};
    const std::wstring copy(text.empty() ? std::wstring_view(L" ") : text);
    DrawTextW(dc, copy.c_str(), static_cast<int>(copy.size()), &rect, DT_CALCRECT | DT_NOPREFIX | DT_LEFT);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// The control only borrows the font; whoever made it deletes it.
void SetFont(HWND window, HFONT font)
{
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

} // namespace

Scale Scale::OfSystem()
{
    // Without a screen context or a usable value the scale falls back to 96 DPI, where layout and
    // system pixels are equal.
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return Scale(dpi > 0 ? dpi : 96);
}

std::wstring WideFromCp1251(std::string_view cp1251)
{
    return WideOf(Cp1251ToUtf16(cp1251));
}

std::string Cp1251FromWide(std::wstring_view wide)
{
    return Utf16ToCp1251(Utf16Of(wide));
}

std::string Utf8FromWide(std::wstring_view wide)
{
    return Utf16ToUtf8(Utf16Of(wide));
}

std::wstring WideFromUtf8(std::string_view utf8)
{
    return WideOf(Utf8ToUtf16(utf8));
}

Fonts CreateFonts(const Scale& scale)
{
    const auto make = [&scale](int weight, BOOL italic) {
        // A negative height asks for the height of the characters, a positive one for that of the
        // whole line cell. At 144 DPI, 11 becomes 16.5, rounded by MulDiv to 17.
        return CreateFontW(-scale(11), 0, 0, 0, weight, italic, FALSE, FALSE, RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Verdana");
    };
    return Fonts{make(FW_NORMAL, FALSE), make(FW_BOLD, FALSE), make(FW_NORMAL, TRUE)};
}

// Call this after the controls that use the fonts are gone. The handles are cleared, so a second
// call does nothing.
void DeleteFonts(Fonts& fonts)
{
    for (HFONT* font : {&fonts.normal, &fonts.bold, &fonts.italic}) {
        if (*font)
            DeleteObject(*font);
        *font = nullptr;
    }
}

WNDCLASSEXW WindowClassOf(HINSTANCE instance, WNDPROC procedure, const wchar_t* name)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    return windowClass;
}

void RegisterContainerClass(HINSTANCE instance)
{
    const WNDCLASSEXW container = WindowClassOf(instance, ContainerProc, kContainerClass);
    RegisterClassExW(&container);
}

// The area is already in system pixels relative to the parent, so it is not scaled again. The page
// starts hidden, and WS_EX_CONTROLPARENT lets the Tab key reach the controls inside it.
HWND CreatePage(HWND parent, int id, const RECT& area)
{
    return CreateWindowExW(WS_EX_CONTROLPARENT, kContainerClass, L"", WS_CHILD | WS_CLIPSIBLINGS, area.left,
                           area.top, area.right - area.left, area.bottom - area.top, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
}

// Created with no height; the font has to be set before FitLabelToText, which measures with the
// font it asks the label for.
HWND CreateLabel(HWND parent, int id, const Place& place, std::wstring_view caption, HFONT font, const Scale& scale)
{
    HWND label = CreateChild(parent, id, L"STATIC", caption, SS_LEFT | SS_NOPREFIX, 0, place, scale, 0);
    SetFont(label, font);
    FitLabelToText(label);
    return label;
}

void FitLabelToText(HWND label)
{
    const auto font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
    const SIZE size = TextSize(label, font, WindowText(label));
    SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND CreateGroupBox(HWND parent, int id, const Place& place, std::wstring_view caption, HFONT font,
                    const Scale& scale)
{
    // WS_CLIPCHILDREN keeps the box from painting over the controls inside it. The height comes
    // from the place here, so it has to be given.
    HWND group = CreateChild(parent, id, L"BUTTON", caption, BS_GROUPBOX | WS_CLIPCHILDREN | WS_GROUP,
                             WS_EX_CONTROLPARENT, place, scale, place.height);
    SetFont(group, font);
    SetWindowSubclass(group, GroupBoxProc, 1, 0);  // removed with the window
    return group;
}

HWND CreateEdit(HWND parent, int id, const Place& place, HFONT font, const Scale& scale)
{
    HWND edit = CreateChild(parent, id, L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, place, scale,
                            21);
    SetFont(edit, font);
    SetWindowSubclass(edit, EditProc, 1, 0);
    return edit;
}

HWND CreateDropDownList(HWND parent, int id, const Place& place, HFONT font, const Scale& scale)
{
    // The height given here is the closed field and its open list together; the list opens 8 rows
    // high (CB_SETMINVISIBLE), and the closed field is made 21 layout pixels high below.
    HWND list = CreateChild(parent, id, L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, place,
                            scale, 21 + 8 * 16);
    SetFont(list, font);
    SendMessageW(list, CB_SETMINVISIBLE, 8, 0);
    RECT closed{};
    GetWindowRect(list, &closed);
    // Item -1 is the closed field. Its height excludes the frame, so it is changed by the
    // difference between wanted and actual window height: with a field of 18, a window of 24 and
    // 21 wanted, it becomes 18 + 21 - 24 = 15.
    const int field = static_cast<int>(SendMessageW(list, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    const int wanted = scale(21);
    if (field > 0 && closed.bottom - closed.top != wanted)
        SendMessageW(list, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field + wanted - (closed.bottom - closed.top));
    return list;
}

HWND CreateCheckBox(HWND parent, int id, const Place& place, std::wstring_view caption, HFONT font,
                    const Scale& scale)
{
    HWND box = CreateChild(parent, id, L"BUTTON", caption, BS_AUTOCHECKBOX | WS_TABSTOP, 0, place, scale, 17);
    SetFont(box, font);
    // As wide as box and caption, so that all of it answers a click and nothing more does.
    const SIZE text = TextSize(box, font, caption);
    // The text is already measured in system pixels, so only the 19 is scaled: at 144 DPI it
    // becomes 29. A width in the place has no effect.
    SetWindowPos(box, nullptr, 0, 0, scale(13 + 6) + text.cx, scale(17), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return box;
}

HWND CreateFlatButton(HWND parent, int id, const Place& place, std::wstring_view caption, HFONT font,
                      const Scale& scale)
{
    // Without WS_TABSTOP the Tab key passes the button by; FlatButtonProc covers the focus that a
    // click would bring.
    HWND button = CreateChild(parent, id, L"BUTTON", caption, BS_PUSHBUTTON | BS_FLAT, 0, place, scale, 20);
    SetFont(button, font);
    SetWindowSubclass(button, FlatButtonProc, 1, 0);
    return button;
}

HWND CreateReportList(HWND parent, int id, const Place& place, HFONT font, const Scale& scale)
{
    HWND list = CreateChild(parent, id, WC_LISTVIEWW, L"",
                            LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP, WS_EX_CLIENTEDGE, place,
                            scale, place.height);
    SetFont(list, font);
    // The first value is the mask and the second the new state, so other extended styles keep
    // theirs.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    return list;
}

HWND CreatePicture(HWND parent, int id, const Place& place, int iconResource, const Scale& scale)
{
    HWND picture = CreateChild(parent, id, L"STATIC", L"", SS_ICON | SS_REALSIZECONTROL, 0, place, scale,
                               place.height);
    // The icon holds the picture at several sizes; the one for this DPI is taken, or the nearest scaled.
    auto* icon = static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(iconResource), IMAGE_ICON,
                                                scale(place.width), scale(place.height), LR_DEFAULTCOLOR));
    SendMessageW(picture, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    // An SS_ICON control may resize itself to its image, so the size is set again after the icon
    // is in place.
    SetWindowPos(picture, nullptr, 0, 0, scale(place.width), scale(place.height),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return picture;
}

void MoveLeft(HWND control, int left, const Scale& scale)
{
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    RedrawArea(control);
    SetWindowPos(control, nullptr, scale(left), rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void RedrawArea(HWND control)
{
    // Invalidated from the top window down: the page under the group box (which clips no children)
    // erases the area with its brush, then the group box and the controls on it draw themselves.
    HWND top = GetAncestor(control, GA_ROOT);
    RECT area{};
    GetWindowRect(control, &area);
    MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&area), 2);
    RedrawWindow(top, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

std::wstring WindowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    // One more character than the length, for the terminating null, which the resize below cuts
    // off. A failed call gives an empty text.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

} // namespace quillmark::win32ui
