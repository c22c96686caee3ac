// SPDX-License-Identifier: MIT
#include "platform/RunningProgram.h"

#include "platform/IoError.h"
#include "platform/Win32Support.h"

#include <vector>

namespace quillmark {

// Windows: the path of the executable as the system loaded it (GetModuleFileNameW), in UTF-8.
std::string RunningExecutablePath()
{
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            throw win32::LastError("GetModuleFileNameW", "the running program");
        if (length < buffer.size()) {
            std::wstring path(buffer.data(), length);
            if (path.starts_with(L"\\\\?\\") && path.size() - 4 < MAX_PATH)
                path = path.substr(4);
            return win32::Utf8(path.c_str());
        }
        buffer.resize(buffer.size() * 2);  // the path was cut: ask again with more room
    }
}

} // namespace quillmark
