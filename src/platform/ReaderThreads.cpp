// SPDX-License-Identifier: MIT
#include "platform/ReaderThreads.h"

#include "text/TextRoutines.h"

#include <cstdlib>
#include <sched.h>

namespace quillmark {

int ProcessorsAvailable()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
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
