// SPDX-License-Identifier: MIT
#pragma once
// quillmark-cli undo: the journaled run to put back (the last one not undone, or --run ID), its
// plan told as a dry run tells it (PlanUndo, Undo.h), or carried out as a run that is journaled
// itself before it changes a byte, so that an undo can be undone in turn.
#include "cli/CommandLine.h"
#include "cli/Console.h"

#include <string>
#include <vector>

namespace quillmark {
struct JournalRun;
}

namespace quillmark::cli {

// The run an undo without --run puts back: the newest run that no closed run has undone, but for
// closed runs that changed nothing; an undo that did not finish (ended by a crash or a signal)
// stands for the run it was undoing, so that undo finishes it. Nothing where every run is undone.
// (An index into runs.)
std::optional<std::size_t> RunToUndo(const std::vector<JournalRun>& runs);

// The exit status (Commands.h): 1 where a file was refused or failed, the journal could not be
// written (nothing changed then), or holds no run to undo; 2 for an unknown --run. commandLine:
// what the user ran, as the journal keeps it.
int RunUndo(const Request& request, const std::string& commandLine, Console& console);

} // namespace quillmark::cli
