// SPDX-License-Identifier: MIT
#pragma once
// Runs the built quillmark-cli as a separate process and collects what it printed and its exit
// status: RunCli(arguments[, program[, where standard output goes]]), DefaultCli() and
// CliForAnyUser() (the program an unprivileged user may start).
//
// One form per system, chosen by QUILLMARK_WIN32_TEST_FORMS (tests/CMakeLists.txt).
#ifdef QUILLMARK_WIN32_TEST_FORMS
#include "cli/CliRunner_win32.h"
#else
#include "cli/CliRunner_posix.h"
#endif
