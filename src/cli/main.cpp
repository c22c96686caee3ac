// quillmark-cli: the command-line companion of the window, over the same jobs.
#include "cli/Commands.h"
#include "platform/Console.h"
#include "platform/CopyInProgress.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Ctrl-C or a kill during a strip must not leave the partial copy of a large file behind.
    quillmark::DeleteCopyInProgressOn({quillmark::EndingSignal::Interrupt, quillmark::EndingSignal::Terminate});
    const std::vector<std::string> words(argv + 1, argv + argc);
    quillmark::cli::Console console{quillmark::StandardOutput(), quillmark::StandardError(),
                                    quillmark::StandardErrorIsTerminal()};
    return quillmark::cli::CloseOutput(quillmark::cli::RunCommandLine(words, console), console);
}
