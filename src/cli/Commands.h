#pragma once
// quillmark-cli's commands over the window's jobs: tag runs WriteTagsV1 / WriteTagsV11, strip runs
// StripTags, detect runs ListEncoders; show, translit and the dry runs only read.
#include "cli/Console.h"

#include <string>
#include <vector>

namespace quillmark::cli {

// kFailed: a file failed (each is told on standard error), an I/O error stopped the command, or
// standard output was lost (CloseOutput).
enum ExitStatus { kDone = 0, kFailed = 1, kUsage = 2 };

// Runs one command line (the words after the program's name) and gives its exit status. A usage
// error, an unreadable settings file among them, is found before any file is touched. An I/O error
// ends the command at the file where it arose, as it ends a job in the window: the files before it
// stay done. A file the job could not do is told and the job goes on with the next.
int RunCommandLine(const std::vector<std::string>& words, Console& console);

// Where --settings looks without a file: the settings file of the window beside this program,
// wherever that copy keeps it (beside it, or in the user's folder for an installed copy).
std::string WindowSettingsPath();

} // namespace quillmark::cli
