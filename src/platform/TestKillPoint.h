// SPDX-License-Identifier: MIT
#pragma once
// Places where the suite ends the program as a crash or a kill would, to see what it leaves.
namespace quillmark {

// Ends this process at once, as SIGKILL does (Windows: TerminateProcess), where the environment's
// QUILLMARK_TEST_KILL_AT names this point: "NAME" at its first passing, "NAME:N" at its Nth. Read
// once; without the variable every call only counts. For tests alone: nothing else sets it.
void TestKillPoint(const char* name);

} // namespace quillmark
