// SPDX-License-Identifier: MIT
#pragma once
// What quillmark-cli's help says: the overview of --help, one command's help ("edit --help",
// "help edit": its usage, options and examples), and the whole of it, which the man page is made of.
#include "cli/CommandLine.h"

#include <string>

namespace quillmark::cli {

// The help of one command; Command::Help (and Version) give the overview: every command with its
// line, the options of the program itself, the rules every command keeps, and the exit statuses.
std::string HelpText(Command command = Command::Help);

// The overview with every command's usage and options in a section of its own ("Command edit:"),
// in the form help2man makes a man page of: a synopsis line per command.
std::string FullHelpText();

} // namespace quillmark::cli
