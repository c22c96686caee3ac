// SPDX-License-Identifier: MIT
#include "platform/TestKillPoint.h"

#include "text/KillPointSetting.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace quillmark {

void TestKillPoint(const char* name)
{
    static KillPointSetting wanted(std::getenv("QUILLMARK_TEST_KILL_AT"));  // read at the first call
    if (!wanted.Passing(name))
        return;
    ::kill(::getpid(), SIGKILL);
    ::_exit(137);
}

} // namespace quillmark
