// SPDX-License-Identifier: MIT
#include "platform/IoError.h"

#include <cerrno>
#include <cstring>

namespace quillmark {

std::string SystemErrorText(int errorNumber)
{
    // strerror_r: show and detect read, and so fail, in several threads at once; GNU's form gives
    // the text, in the buffer or in a table of its own.
    char buffer[256];
    return ::strerror_r(errorNumber, buffer, sizeof buffer);
}

bool IoError::AlreadyExists() const noexcept
{
    return errorNumber_ == EEXIST;
}

} // namespace quillmark
