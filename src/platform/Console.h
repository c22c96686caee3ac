#pragma once
// The program's standard output and error as streams of UTF-8 text, and what ends it from the
// keyboard. Linux: std::cout and std::cerr as they are. Windows: a console gets the text as UTF-16
// through WriteConsoleW, so that Cyrillic shows whatever the console's code page; a file or pipe
// gets the UTF-8 bytes, the same bytes as on Linux.
#include <ostream>

namespace quillmark {

std::ostream& StandardOutput();
std::ostream& StandardError();

// Whether standard error is a terminal (a console on Windows), where a progress line may be drawn.
bool StandardErrorIsTerminal();

// From now on Ctrl-C ends the program with exit status 130. On Windows (Ctrl-C, Ctrl-Break, the
// console closed) it first removes the temporary copy of a tag removal in progress, so that no
// ".$$$" file stays behind and the file keeps its bytes. On Linux SIGINT keeps its default.
void EndOnInterrupt();

} // namespace quillmark
