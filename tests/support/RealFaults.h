// SPDX-License-Identifier: MIT
#pragma once
// Ways for a test to make the operating system fail for real: a small memory file system that
// fills up, and a child process that runs as an unprivileged user, where root may not simply
// write anywhere. Each says, when this process may not do it, why, for GTEST_SKIP().
//
// One form per system, as the platform layer has: tests/CMakeLists.txt defines
// QUILLMARK_WIN32_TEST_FORMS for the Windows build, and this header takes that build's form.
#ifdef QUILLMARK_WIN32_TEST_FORMS
#include "support/RealFaults_win32.h"
#else
#include "support/RealFaults_posix.h"
#endif
