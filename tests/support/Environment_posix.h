// SPDX-License-Identifier: MIT
#pragma once
// Linux form of support/Environment.h.
#include <cstdlib>
#include <optional>
#include <string>

namespace quillmark::testing {

inline void SetVariable(const char* name, const std::optional<std::string>& value)
{
    value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
}

} // namespace quillmark::testing
