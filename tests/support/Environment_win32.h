// SPDX-License-Identifier: MIT
#pragma once
// Windows form of support/Environment.h: the C library of Windows has no setenv; _putenv_s
// with an empty value removes the variable.
#include <cstdlib>
#include <optional>
#include <string>

namespace quillmark::testing {

inline void SetVariable(const char* name, const std::optional<std::string>& value)
{
    ::_putenv_s(name, value ? value->c_str() : "");
}

} // namespace quillmark::testing
