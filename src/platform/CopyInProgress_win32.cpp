// SPDX-License-Identifier: MIT
#include "platform/CopyInProgress.h"

#include "platform/Win32Support.h"

#include <mutex>

namespace quillmark {
namespace {

// Windows has no signals: Ctrl-C, Ctrl-Break and the console's closing, logoff and shutdown reach
// the program as console control events, on a thread of the system's own. The mark is guarded by
// one lock, which the platform's steps (create and mark; rename or delete and clear) hold too, so
// the handler runs between two steps, never inside one.
std::recursive_mutex gLock;
std::wstring gCopyPath;      // empty when no copy is in progress
HANDLE gCopyHandle = nullptr;
bool gOnInterrupt = false;
bool gOnTerminate = false;

BOOL WINAPI DeleteCopyAndEnd(DWORD event)
{
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    const bool terminate = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    if ((interrupt && !gOnInterrupt) || (terminate && !gOnTerminate) || (!interrupt && !terminate))
        return FALSE;  // the system's own handling
    // Left locked: the program ends next, and no copy may be put in place after this.
    gLock.lock();
    if (!gCopyPath.empty()) {
        if (gCopyHandle != nullptr)
            ::CloseHandle(gCopyHandle);
        ::DeleteFileW(gCopyPath.c_str());
    }
    // The exit statuses a shell shows for the Linux program ended by SIGINT and SIGTERM.
    ::ExitProcess(interrupt ? 130 : 143);
}

} // namespace

void DeleteCopyInProgressOn(std::initializer_list<EndingSignal> signals)
{
    for (const EndingSignal ending : signals) {
        // The POSIX signals beyond these two have no Windows event.
        if (ending == EndingSignal::Interrupt)
            gOnInterrupt = true;
        else if (ending == EndingSignal::Terminate)
            gOnTerminate = true;
    }
    ::SetConsoleCtrlHandler(DeleteCopyAndEnd, TRUE);
}

void FailWritesPastTheFileSizeLimit()
{
}

EndingSignalsHeld::EndingSignalsHeld()
{
    gLock.lock();
}

EndingSignalsHeld::~EndingSignalsHeld()
{
    gLock.unlock();
}

void MarkCopyInProgress(const std::string& path)
{
    std::lock_guard lock(gLock);
    gCopyPath = win32::SystemPath(path);
    gCopyHandle = nullptr;
}

void ClearCopyInProgress()
{
    std::lock_guard lock(gLock);
    gCopyPath.clear();
    gCopyHandle = nullptr;
}

namespace win32 {

void MarkCopyHandle(HANDLE handle)
{
    std::lock_guard lock(gLock);
    gCopyHandle = handle;
}

} // namespace win32
} // namespace quillmark
