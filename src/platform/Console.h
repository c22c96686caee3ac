#pragma once
// The program's standard output and error as streams of UTF-8 text. Linux: std::cout and std::cerr
// as they are. Windows: a console gets the text as UTF-16 through WriteConsoleW, so that Cyrillic
// shows whatever the console's code page; a file or pipe gets the UTF-8 bytes, the same bytes as on
// Linux. What a Ctrl-C does is CopyInProgress.h's.
#include <ostream>

namespace quillmark {

std::ostream& StandardOutput();
std::ostream& StandardError();

// Whether standard error is a terminal (a console on Windows), where a progress line may be drawn.
bool StandardErrorIsTerminal();

} // namespace quillmark
