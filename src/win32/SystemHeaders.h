// SPDX-License-Identifier: MIT
#pragma once
// The Win32 headers of the front end, in one place. windows.h makes macros of names that the core
// uses for its own (MessageBox, DeleteFile ...): they are undone here, and the front end calls the
// system's functions by their "W" names.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#undef MessageBox
#undef DeleteFile
#undef GetFileAttributes
#undef SetFileAttributes
#undef SetCurrentDirectory
