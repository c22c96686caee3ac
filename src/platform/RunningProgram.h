// SPDX-License-Identifier: MIT
#pragma once
// Where the running program's own file is, as the kernel reports it (not the current directory).
#include <string>

namespace quillmark {

// The absolute path of the running executable. Linux: links resolved, from /proc/self/exe; an
// executable replaced on disk while it runs (a rebuild) still gives its path, without the kernel's
// " (deleted)". Windows: as the system loaded it (GetModuleFileNameW). Raises IoError when the
// system does not tell.
std::string RunningExecutablePath();

} // namespace quillmark
