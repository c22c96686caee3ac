// SPDX-License-Identifier: MIT
// The reader count asked for, read alike on both systems (getenv is the C library's on both).
#include "platform/ReaderThreads.h"

#include "text/TextRoutines.h"

#include <cstdint>
#include <cstdlib>

namespace quillmark {

std::optional<int> ReaderThreadsAsked()
{
    const char* value = std::getenv("QUILLMARK_READERS");
    const std::optional<std::int32_t> count = value == nullptr ? std::nullopt : ParseInteger(value);
    if (!count || *count < 1 || *count > 64)
        return std::nullopt;
    return *count;
}

} // namespace quillmark
