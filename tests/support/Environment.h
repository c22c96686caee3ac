#pragma once
// Sets or unsets an environment variable of this process (tests/win32/support/Environment.h is
// the Windows form of this header).
#include <cstdlib>
#include <optional>
#include <string>

namespace quillmark::testing {

inline void SetVariable(const char* name, const std::optional<std::string>& value)
{
    value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
}

} // namespace quillmark::testing
