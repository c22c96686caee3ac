// SPDX-License-Identifier: MIT
#include "processing/DropHandling.h"

#include "platform/FileSystem.h"
#include "processing/Journal.h"
#include "processing/Quillmark_Processing.h"
#include "text/TextCodec.h"

#include <exception>

namespace quillmark {
namespace {

void RunJob(ActivePage page, const TagSettings& settings, const DroppedFiles& files, MessageBox& box,
            FileList& list, FailedFiles& failed, const std::string& journalPath)
{
    if (page == ActivePage::Coders) {
        ListEncoders(files, list);
        return;
    }
    if (files.Count() > 0 && IsDirectory(files.Path(0))) {
        box.Show("You've dropped a directory. Please select all files\r in it and then drop them onto a Quillmark "
                 "window.",
                 "Directory's not supported", MessageIcon::Error, MessageButtons::Ok);
        return;
    }
    // The window's runs are journaled as the command line's are, named as the window's.
    JobOptions options;
    if (!journalPath.empty())
        options.journal = JournalRequest{journalPath, settings.removeTags ? "quillmark window: strip"
                                                      : settings.writeV11 ? "quillmark window: tag --v11"
                                                                          : "quillmark window: tag", {}};
    if (settings.removeTags)
        StripTags(files, box, failed, options);
    else
        WriteTags(settings, files, box, failed, options);
}

} // namespace

void HandleDroppedFiles(ActivePage page, const TagSettings& settings, const DroppedFiles& files,
                        MessageBox& box, FileList& list, const std::string& journalPath)
{
    FailedFiles failed;
    try {
        RunJob(page, settings, files, box, list, failed, journalPath);
    } catch (const JournalFailure& failure) {
        box.Show(Utf8ToCp1251(failure.what()), "Error", MessageIcon::Error, MessageButtons::Ok);
    } catch (const std::exception&) {
        // In practice the I/O errors that HasTag and the probes let through; any other error
        // ends the job the same way rather than the program.
        box.Show("An error occured while processing the files.\r\"Read-only\" atribute must be disabled.", "Error",
                 MessageIcon::Error, MessageButtons::Ok);
    }
    // After the job's own box, or after the error box for the files before the one it ended at.
    if (!failed.empty())
        box.Show(FailureMessage(failed), "Error", MessageIcon::Error, MessageButtons::Ok);
}

} // namespace quillmark
