// SPDX-License-Identifier: MIT
#pragma once
// How many threads may read a command's files at once: the processors this program may run on
// (its affinity, as `taskset` narrows it, not every processor of the machine), and the count a
// caller asked for in QUILLMARK_READERS, which the tests set to compare one thread with several.

#include <optional>

namespace quillmark {

// The processors this program may run on now; at least 1.
int ProcessorsAvailable();

// QUILLMARK_READERS when it holds a number from 1 to 64 (as ParseInteger reads it); nothing when
// it is unset or holds anything else (then the caller chooses).
std::optional<int> ReaderThreadsAsked();

} // namespace quillmark
