// quillmark-cli: the command-line companion of the window, over the same jobs.
#include "cli/Commands.h"
#include "platform/Console.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> words(argv + 1, argv + argc);
    quillmark::cli::Console console{quillmark::StandardOutput(), quillmark::StandardError(),
                                    quillmark::StandardErrorIsTerminal()};
    quillmark::EndOnInterrupt();
    return quillmark::cli::RunCommandLine(words, console);
}
