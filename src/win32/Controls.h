// SPDX-License-Identifier: MIT
#pragma once
// The Win32 building blocks of the window: the DPI scale, the fonts, and one function per kind of
// control of the window (label, edit, drop-down list, check box, flat button, group box, list
// view, status bar, picture), each placed in the layout's pixels and scaled once. Containers (the
// pages and the group boxes) hand their controls' notifications on to the top-level window, so
// that a control can sit inside its group box and still be heard.
#include "processing/JobInterfaces.h"

#include "win32/SystemHeaders.h"

#include <string>
#include <string_view>

namespace quillmark::win32ui {

// The layout's pixels at 96 DPI, turned into the system's pixels. Read once at start.
class Scale {
public:
    explicit Scale(int dpi) : dpi_(dpi) {}
    static Scale OfSystem();
    int dpi() const { return dpi_; }
    int operator()(int layoutPixels) const { return MulDiv(layoutPixels, dpi_, 96); }

private:
    int dpi_;
};

// The system's UTF-16 (wchar_t is 16 bits wide on Windows) <-> the platform's text codec, which
// holds every conversion: Windows-1251 text of the core, and host paths (UTF-8 on the inside, as
// the platform layer takes them).
std::wstring WideFromCp1251(std::string_view cp1251);
std::string Cp1251FromWide(std::wstring_view wide);
std::string Utf8FromWide(std::wstring_view wide);
std::wstring WideFromUtf8(std::string_view utf8);

struct Fonts {
    HFONT normal = nullptr;
    HFONT bold = nullptr;
    HFONT italic = nullptr;
};
// Verdana with a character height of 11 layout pixels, Cyrillic character set.
Fonts CreateFonts(const Scale& scale);
void DeleteFonts(Fonts& fonts);

// Registers the window classes of the containers; hinstance is the program's.
void RegisterContainerClass(HINSTANCE instance);
// The program's window classes alike: the procedure, the arrow cursor and the dialog face's colour
// behind; the caller adds what is its own (the main window's icons) and registers it.
WNDCLASSEXW WindowClassOf(HINSTANCE instance, WNDPROC procedure, const wchar_t* name);
// A page of the tab control: a plain button-face container that passes notifications on.
HWND CreatePage(HWND parent, int id, const RECT& area);

struct Place {
    int left;
    int top;
    int width = -1;   // -1: as wide as the caption needs
    int height = -1;  // -1: the kind's own height
};

// All of these take layout pixels and return the new child, with its font set.
HWND CreateLabel(HWND parent, int id, const Place& place, std::wstring_view caption, HFONT font,
                 const Scale& scale);
HWND CreateGroupBox(HWND parent, int id, const Place& place, std::wstring_view caption, HFONT font,
                    const Scale& scale);
// An edit without a typing limit of its own: the model sets it (WindowView::SetTypingLimit).
HWND CreateEdit(HWND parent, int id, const Place& place, HFONT font, const Scale& scale);
HWND CreateDropDownList(HWND parent, int id, const Place& place, HFONT font, const Scale& scale);
HWND CreateCheckBox(HWND parent, int id, const Place& place, std::wstring_view caption, HFONT font,
                    const Scale& scale);
HWND CreateFlatButton(HWND parent, int id, const Place& place, std::wstring_view caption, HFONT font,
                      const Scale& scale);
HWND CreateReportList(HWND parent, int id, const Place& place, HFONT font, const Scale& scale);
HWND CreatePicture(HWND parent, int id, const Place& place, int iconResource, const Scale& scale);

// Resizes a label to its caption after the caption changed (the counters).
void FitLabelToText(HWND label);
// Moves a control to a new left edge in layout pixels, keeping its top, and draws anew the area it
// left (RedrawArea).
void MoveLeft(HWND control, int left, const Scale& scale);
// Erases the area that the control covers, shown or hidden, and draws again what lies there. A
// group box erases nothing inside its frame, so the pixels of a control hidden or moved within one
// would stay on the screen until something drew the page again (Windows' own window manager does
// it; Wine without one does not).
void RedrawArea(HWND control);

std::wstring WindowText(HWND window);

} // namespace quillmark::win32ui
