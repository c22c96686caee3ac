// SPDX-License-Identifier: MIT
#pragma once
// What another process has open (Linux, through /proc): the tests that stop the program at a
// system call ask it which file the call's descriptor is.
#include <cstdio>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace quillmark::testing {

// The file that the descriptor fd of process pid is open on; empty where /proc does not tell.
inline std::string FileOf(pid_t pid, unsigned long long fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%d/fd/%llu", static_cast<int>(pid), fd);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

} // namespace quillmark::testing
