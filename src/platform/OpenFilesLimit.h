// SPDX-License-Identifier: MIT
#pragma once
// How many files this process may hold open at once: a run that keeps its planned files open
// until its journal is on the disk asks before it opens more.
#include <cstddef>

namespace quillmark {

// Linux: the soft limit of open files, first raised to the hard limit (setrlimit), once a process.
// Windows has no such limit short of memory: a large number.
std::size_t FilesOpenAtOnce();

} // namespace quillmark
