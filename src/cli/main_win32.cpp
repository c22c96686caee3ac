// SPDX-License-Identifier: MIT
// quillmark-cli on Windows: the arguments come from the wide command line, in UTF-16, and are made
// UTF-8 as everywhere else in the program; the narrow ones would be in the ANSI code page, which
// cannot hold Cyrillic on most systems.
#include "cli/Commands.h"
#include "platform/Console.h"
#include "platform/CopyInProgress.h"
#include "text/TextCodec.h"

#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv)
{
    // Ctrl-C, Ctrl-Break or the console closed during a strip must not leave the partial copy of a
    // large file behind.
    quillmark::DeleteCopyInProgressOn(quillmark::kEveryEndingSignal);
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i)
        words.push_back(quillmark::Utf16ToUtf8(reinterpret_cast<const char16_t*>(argv[i])));
    quillmark::cli::Console console{quillmark::StandardOutput(), quillmark::StandardError(),
                                    quillmark::StandardErrorIsTerminal()};
    const int status = quillmark::cli::CloseOutput(quillmark::cli::RunCommandLine(words, console), console);
    console.err.flush();
    return status;
}
