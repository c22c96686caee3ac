// SPDX-License-Identifier: MIT
// quillmark-cli: the command-line companion of the window, over the same jobs.
#include "cli/Commands.h"
#include "platform/Console.h"
#include "platform/CopyInProgress.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Ctrl-C, a kill, a closed terminal or pipe during a write must not leave a partial copy behind;
    // a write past ulimit -f fails that one file.
    quillmark::DeleteCopyInProgressOn(quillmark::kEveryEndingSignal);
    quillmark::FailWritesPastTheFileSizeLimit();
    const std::vector<std::string> words(argv + 1, argv + argc);
    quillmark::cli::Console console{quillmark::StandardOutput(), quillmark::StandardError(),
                                    quillmark::StandardErrorIsTerminal()};
    return quillmark::cli::CloseOutput(quillmark::cli::RunCommandLine(words, console), console);
}
