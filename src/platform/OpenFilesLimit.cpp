// SPDX-License-Identifier: MIT
#include "platform/OpenFilesLimit.h"

#include <sys/resource.h>

namespace quillmark {

std::size_t FilesOpenAtOnce()
{
    static const std::size_t allowed = [] {
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
            return static_cast<std::size_t>(1024);
        // The soft limit is a default kept low for programs that select() on descriptors; this one
        // does not, and may take what the hard limit allows.
        if (limit.rlim_cur < limit.rlim_max) {
            struct rlimit raised = limit;
            raised.rlim_cur = limit.rlim_max;
            if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
                limit = raised;
        }
        if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > (1u << 30))
            return static_cast<std::size_t>(1u << 30);
        return static_cast<std::size_t>(limit.rlim_cur);
    }();
    return allowed;
}

} // namespace quillmark
