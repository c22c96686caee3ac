// SPDX-License-Identifier: MIT
#pragma once
// Shared by the Win32 sources of the platform layer only (the *_win32.cpp files): windows.h stays
// behind them, its macros never reach the core. Paths and texts are UTF-8 inside, UTF-16 here.
#include "platform/FileSystem.h"
#include "platform/IoError.h"

#include <string>
#include <windows.h>

// windows.h makes these names macros for their "W" forms; the platform layer has functions of
// these names, and calls the Win32 ones by their "W" names.
#undef GetFileAttributes
#undef SetFileAttributes
#undef DeleteFile
#undef SetCurrentDirectory
#undef MessageBox

namespace quillmark::win32 {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const wchar_t* wide);

// The exact form of the path, the one place where every path the platform layer opens, tests,
// renames or deletes is made: "\\?\" + the absolute path ("\\?\UNC\server\share\..." for a
// share), built as text from the current folder and the name, "/" made "\", "." and ".." folded
// here. So the file a listing shows is the file opened: a name with a trailing dot or blank, a
// device name such as "con.mp3", and a path past the 260 characters of MAX_PATH name the file
// they spell (GetFullPathNameW would drop the dot and make "con.mp3" the console). A path given
// in the "\\?\" or "\\.\" form is taken as it stands. Messages keep the path the user gave.
std::wstring SystemPath(const std::string& path);

// Makes the folder the current folder, and the one SystemPath makes relative paths absolute
// against: SystemPath reads the current folder once, not at every conversion.
bool ChangeCurrentFolder(const std::string& folder);

// The system's text for a Windows error code, without its line end.
std::string ErrorText(DWORD code);

// An IoError for the last error of the calling thread.
IoError LastError(const std::string& operation, const std::string& path);

// Whether the file has the read-only attribute. Windows refuses to write, replace or delete such a
// file; Wine does not refuse root, so the layer asks itself before doing any of those.
bool HasReadOnlyAttribute(const std::wstring& systemPath);

// What GetFileInformationByHandle tells of the file open as handle (FileSystem_win32.cpp): volume
// serial, file index and link count, size and last write; known is false when it cannot be asked.
// finalPath: the file's final path (GetFinalPathNameByHandleW, FILE_NAME_NORMALIZED and
// VOLUME_NAME_DOS) where the caller has it already; else it is asked here.
FileIdentity IdentityOfHandle(HANDLE handle, bool& known, const std::wstring* finalPath = nullptr);

// The handle of the copy in progress (CopyInProgress.h), which the Ctrl-C handler closes before it
// deletes the copy: Windows deletes no file that is open without delete sharing. Null for none.
void MarkCopyHandle(HANDLE handle);

} // namespace quillmark::win32
