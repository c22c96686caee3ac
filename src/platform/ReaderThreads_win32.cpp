// SPDX-License-Identifier: MIT
#include "platform/ReaderThreads.h"

#include "text/TextRoutines.h"

#include <windows.h>

#include <cstdlib>

namespace quillmark {

int ProcessorsAvailable()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) || process == 0)
        return 1;
    int count = 0;
    for (; process != 0; process &= process - 1)
        ++count;
    return count;
}

std::optional<int> ReaderThreadsAsked()
{
    const char* value = std::getenv("QUILLMARK_READERS");
    const std::optional<std::int32_t> count = value == nullptr ? std::nullopt : ParseInteger(value);
    if (!count || *count < 1 || *count > 64)
        return std::nullopt;
    return *count;
}

} // namespace quillmark
