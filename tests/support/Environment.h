// SPDX-License-Identifier: MIT
#pragma once
// Sets or unsets an environment variable of this process: SetVariable(name, value), and
// SetVariable(name, std::nullopt) to remove it.
//
// One form per system, chosen by QUILLMARK_WIN32_TEST_FORMS (tests/CMakeLists.txt).
#ifdef QUILLMARK_WIN32_TEST_FORMS
#include "support/Environment_win32.h"
#else
#include "support/Environment_posix.h"
#endif
