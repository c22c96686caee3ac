#include "platform/Console.h"

#include <iostream>
#include <unistd.h>

namespace quillmark {

std::ostream& StandardOutput()
{
    return std::cout;
}

std::ostream& StandardError()
{
    return std::cerr;
}

bool StandardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

} // namespace quillmark
