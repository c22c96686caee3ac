// SPDX-License-Identifier: MIT
#include "platform/TestKillPoint.h"

#include "platform/Win32Support.h"
#include "text/KillPointSetting.h"

#include <cstdlib>

namespace quillmark {

void TestKillPoint(const char* name)
{
    static KillPointSetting wanted(std::getenv("QUILLMARK_TEST_KILL_AT"));  // read at the first call
    if (!wanted.Passing(name))
        return;
    // Windows has no signals: the nearest to a kill ends the process without its cleanup.
    ::TerminateProcess(::GetCurrentProcess(), 137);
}

} // namespace quillmark
