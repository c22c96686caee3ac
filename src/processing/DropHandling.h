// SPDX-License-Identifier: MIT
#pragma once
// What one drop of files starts: the page showing and two option boxes choose exactly one job,
// a directory as first path is refused, and an error that escapes the job gets one error box.
#include "processing/JobInterfaces.h"

#include <string>

namespace quillmark {

enum class ActivePage { Setup, Coders, About };

// CatcherDropFiles' decision: which job runs for one drop. Any error that escapes the job is
// answered with the one error box; work done on earlier files stays done. Files the job could
// not do are then named in one more box, captioned "Error" (FailureMessage).
// journalPath: the journal of runs the tag and strip jobs write before their first change
// (Journal.h); empty for none. A journal that cannot be written stops the job before it changes a
// file, and its box, captioned "Error", says why (JournalFailureText).
void HandleDroppedFiles(ActivePage page, const TagSettings& settings, const DroppedFiles& files,
                        MessageBox& box, FileList& list, const std::string& journalPath = {});

} // namespace quillmark
