// SPDX-License-Identifier: MIT
#include "platform/TestKillPoint.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace quillmark {
namespace {

struct KillAt {
    std::string name;
    long passing = 1;
    long passed = 0;
};

// The point the variable names, read at the first call.
KillAt* Wanted()
{
    static KillAt* const wanted = [] () -> KillAt* {
        const char* value = std::getenv("QUILLMARK_TEST_KILL_AT");
        if (value == nullptr || *value == '\0')
            return nullptr;
        auto* at = new KillAt;
        const std::string text = value;
        const auto colon = text.find(':');
        at->name = text.substr(0, colon);
        if (colon != std::string::npos)
            at->passing = std::strtol(text.c_str() + colon + 1, nullptr, 10);
        return at;
    }();
    return wanted;
}

} // namespace

void TestKillPoint(const char* name)
{
    KillAt* wanted = Wanted();
    if (wanted == nullptr || wanted->name != name || ++wanted->passed != wanted->passing)
        return;
    ::kill(::getpid(), SIGKILL);
    ::_exit(137);
}

} // namespace quillmark
