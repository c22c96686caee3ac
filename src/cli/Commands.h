// SPDX-License-Identifier: MIT
#pragma once
// quillmark-cli's commands over the window's jobs: tag runs WriteTags (WriteTagsV1 / WriteTagsV11),
// edit EditTags, strip StripTags, detect ListEncoders; a dry run prints the plans the job makes
// (FilePlan.h) and changes nothing; show, detect and translit only read, and open files so.
#include "cli/Console.h"

#include <string>
#include <vector>

namespace quillmark::cli {

// kFailed: a file failed (each is told on standard error), an I/O error stopped the command, or
// standard output was lost (CloseOutput).
enum ExitStatus { kDone = 0, kFailed = 1, kUsage = 2 };

// Runs one command line (the words after the program's name) and gives its exit status. A usage
// error, an unreadable settings file among them, is found before any file is touched. Unlike the
// window, every job goes on past a file it cannot do (it cannot be opened, is too short, read-only
// or gone): the file is told on standard error with the reason, and the status is 1. An I/O error
// that is no one file's (a folder a walk cannot list) ends the command; the files before stay done.
int RunCommandLine(const std::vector<std::string>& words, Console& console);

// Where --settings looks without a file: the settings file of the window beside this program,
// wherever that copy keeps it (beside it, or in the user's folder for an installed copy).
std::string WindowSettingsPath();

} // namespace quillmark::cli
