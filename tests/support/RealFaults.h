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

// A test's first step where it needs a SmallFileSystem: skips the test, saying why, where this
// process may not make one.
#define SKIP_WITHOUT_SMALL_DISK(disk)                                                              \
    do {                                                                                           \
        if (!(disk).available())                                                                   \
            GTEST_SKIP() << "a full disk needs a tmpfs of the test's own: " << (disk).reason();   \
    } while (false)

// A test's first step where it needs an UnprivilegedChild: skips the test, saying why, where this
// process may not start one (it is not root, or the system has no user to start it as).
#define SKIP_WITHOUT_UNPRIVILEGED_CHILD()                                                          \
    do {                                                                                           \
        if (const std::string why = ::quillmark::testing::UnprivilegedChild::Unavailable(); !why.empty()) \
            GTEST_SKIP() << why;                                                                   \
    } while (false)
