// SPDX-License-Identifier: MIT
#include "platform/IoError.h"

#include <cerrno>
#include <cstring>

namespace quillmark {

std::string SystemErrorText(int errorNumber)
{
    return std::strerror(errorNumber);
}

bool IoError::AlreadyExists() const noexcept
{
    return errorNumber_ == EEXIST;
}

} // namespace quillmark
