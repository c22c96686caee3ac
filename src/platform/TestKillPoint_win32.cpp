// SPDX-License-Identifier: MIT
#include "platform/TestKillPoint.h"

#include "platform/Win32Support.h"
#include <cstdlib>
#include <string>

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
    // Windows has no signals: the nearest to a kill ends the process without its cleanup.
    ::TerminateProcess(::GetCurrentProcess(), 137);
}

} // namespace quillmark
