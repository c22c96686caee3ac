// SPDX-License-Identifier: MIT
#include "platform/IoError.h"

#include <cstring>

namespace quillmark {

std::string SystemErrorText(int errorNumber)
{
    return std::strerror(errorNumber);
}

} // namespace quillmark
