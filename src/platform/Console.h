// SPDX-License-Identifier: MIT
#pragma once
// The program's standard output and error as streams of UTF-8 text. Linux: standard output through
// a buffer of its own over descriptor 1, which keeps the first failure of a write; standard error is
// std::cerr. Windows: a console gets the text as UTF-16 through WriteConsoleW, so that Cyrillic
// shows whatever the console's code page; a file or pipe gets the UTF-8 bytes, the same bytes as on
// Linux. What a Ctrl-C does is CopyInProgress.h's.
#include <optional>
#include <ostream>
#include <string>

namespace quillmark {

std::ostream& StandardOutput();
std::ostream& StandardError();

// Whether standard error is a terminal (a console on Windows), where a progress line may be drawn.
bool StandardErrorIsTerminal();

// Flushes standard output and closes it, once, at the end of the program. Gives the system's reason
// ("No space left on device") when something written to it was lost: a write or the close failed.
// Nothing when all of it arrived, and nothing when the reader had gone (a closed pipe: EPIPE; on
// Windows, which has no SIGPIPE, ERROR_NO_DATA and ERROR_BROKEN_PIPE, and under Wine for a Unix
// pipe ERROR_PIPE_NOT_CONNECTED), since `| head` stops reading on purpose. After the first failed
// write the rest of the output is dropped.
std::optional<std::string> CloseStandardOutput();

} // namespace quillmark
