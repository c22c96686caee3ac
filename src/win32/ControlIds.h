// SPDX-License-Identifier: MIT
#pragma once
// The control identifier (GetDlgCtrlID) of each child window of quillmark.exe: a fixed number per
// control of the window's table (window/Controls.h), so that tools and tests outside the process
// can find a control by its name in that table.
#include "window/Controls.h"

namespace quillmark::win32ui {

inline constexpr int kFirstControlId = 1000;

constexpr int ControlIdOf(Control control)
{
    return kFirstControlId + static_cast<int>(control);
}

// Control::None for an identifier that is no control's.
constexpr Control ControlOfId(int id)
{
    const int index = id - kFirstControlId;
    return index > 0 && index < static_cast<int>(kControlCount) ? static_cast<Control>(index) : Control::None;
}

} // namespace quillmark::win32ui
