// SPDX-License-Identifier: MIT
#include "platform/ReaderThreads.h"

#include <sched.h>

namespace quillmark {

// Counts the processors in the calling thread's affinity mask; a failed query or empty mask gives
// 1.
int ProcessorsAvailable()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}

} // namespace quillmark
