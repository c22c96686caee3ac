// SPDX-License-Identifier: MIT
#include "platform/OpenFilesLimit.h"

namespace quillmark {

std::size_t FilesOpenAtOnce()
{
    // Handles are limited by memory alone (some 16 million a process).
    return 1u << 20;
}

} // namespace quillmark
