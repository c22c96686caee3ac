// SPDX-License-Identifier: MIT
#pragma once
// The jobs run on one drop of files, and the helpers that read a title and a track from a file name.
// I/O errors that a job does not catch end it at the file where they arose and reach the caller.
#include "codecs/MP3Codecs.h"
#include "processing/FilePlan.h"
#include "processing/JobInterfaces.h"
#include "tagstore/ID3v1Tag.h"

#include <string>
#include <string_view>

namespace quillmark {

// Every job: a path a walk listed (DroppedFiles::WalkedFrom) that a symbolic link has taken the
// place of, by the time it is planned or opened, is skipped and told to the listener as a Skip plan
// with the walk's words (LinkSkipReason); it is neither done nor failed, and nothing it leads to
// is touched. A path dropped or named is followed.

// A journaled run (JobOptions::journal) plans and opens this many files, writes their entries to
// the journal with one flush, then changes them, and takes the next as many (fewer where the
// system lets a process hold fewer files open): a flush each so many files costs less than holding
// a whole batch open, whose kernel objects then no longer fit its caches. The flush of one part
// goes on while the next part is planned, so that up to twice as many files are open at once; a
// file changes only after its own part's flush.
inline constexpr std::size_t kJournaledFilesAtOnce = 1024;

// The record every file of a tagging job starts from: texts cut to their fields, the year from
// its list position, the comment cut to 28 bytes and the track in byte 126 for ID3v1.1.
TagRecord BuildTagRecord(const TagSettings& settings, bool v11);

// Writes a complete new ID3v1 (ID3v1.1) tag into every ".mp3" of the drop, optionally with title
// and track from the file name and a transliterating rename, then reports the count of files
// processed. Each path is planned (FilePlan.h) and the plan carried out. A file whose write failed
// is added to failed and not counted; one whose rename failed, or whose times could not be given
// back, is added with that part done (PartDone) and counted. When files failed and none was
// processed, no count is shown. A file that the tag test fails on (it cannot be opened for
// writing, it is too short) ends the job there with an IoError, unless options.goOnPastFailures
// adds it to failed instead. A dry run shows no count and adds no failure; its counts are those
// the run would give (ForeseenOutcome).
JobCounts WriteTagsV1(const TagSettings& settings, const DroppedFiles& files, MessageBox& box, FailedFiles& failed,
                      const JobOptions& options = {});
JobCounts WriteTagsV11(const TagSettings& settings, const DroppedFiles& files, MessageBox& box, FailedFiles& failed,
                       const JobOptions& options = {});

// The tagging job the settings choose: WriteTagsV11 with "Write ID3v1.1 tag", else WriteTagsV1.
JobCounts WriteTags(const TagSettings& settings, const DroppedFiles& files, MessageBox& box, FailedFiles& failed,
                    const JobOptions& options = {});

// The tagging job's walk with the file's own tag changed as edit says (ApplyEdit) instead of a
// new one; the same filter, rename, count and failure rules.
JobCounts EditTags(const TagEdit& edit, const DroppedFiles& files, MessageBox& box, FailedFiles& failed,
                   const JobOptions& options = {});

// Cuts the trailing tag off every dropped path, whatever its extension, then reports the number
// of paths done: removed (also where its times could not be given back, which is added to failed
// as RemovedTimesNotKept), without a tag, or folders. A path whose removal failed, or is planned to
// fail, is added to failed instead; when every path failed, no count is shown. Never raises for a
// path. A dry run shows no count and adds no failure; its counts are those the run would give.
JobCounts StripTags(const DroppedFiles& files, MessageBox& box, FailedFiles& failed, const JobOptions& options = {});

// The step that failed and why, as a dry run tells it after the change it foresees: "REASON",
// "not renamed: REASON", "times not kept: REASON".
std::string FailedStepText(const FileFailure& failure);

// What became of the file, as the run tells it: FailedStepText, after what was done all the same:
// "tagged, not renamed: REASON", "tagged, times not kept: REASON", "removed, times not kept: REASON".
std::string FailureText(const FileFailure& failure);

// The "Error" box's text for failed files: a line "NAME: FailureText" for each, at most ten, then
// "\x85 and N more" (Windows-1251 for "... and N more"). Lines are broken by "\r".
std::string FailureMessage(const FailedFiles& failed);

// The first label the probes give, in order: "Lame, CBR", "Lame, VBR", "Xing, CBR", "Lame, VBR"
// for a bare "Xing" header, else "Unknown (Fraunhofer IIS?)". Raises the probes' IoError. The
// file is opened once (FileProbe), as access says.
std::string DetectEncoder(const std::string& path, ProbeAccess access = ProbeAccess::ReadWrite);

// DetectEncoder's label and, through the same open, where the audio begins and what its first
// frame says (ReadAudioStart). The audio ends before an ID3v1 tag where the file's last 128 bytes
// begin with "TAG". Raises where DetectEncoder raises, and the reads' IoError.
struct EncoderFindings {
    std::string label;
    AudioStart audio;
};
EncoderFindings DetectEncoderAndAudio(const std::string& path, ProbeAccess access = ProbeAccess::ReadWrite);

// Adds a row with the file name for every ".mp3" of the drop, then its label. A probe's IoError
// ends the job at that file: its row keeps an empty label and later paths get no row. With
// options.goOnPastFailures the file is added to failed (which must be given) and the job goes on.
// The listener hears of the paths skipped. access: how each file is opened (DetectEncoder); a list
// that ShowsAudio gets DetectEncoderAndAudio's findings. With options.readers above 1 that many
// threads probe the files (DroppedFiles::PathAgain must then be safe to call from them), and the
// list, the listener and failed hear of them in this thread, in order, as with one.
void ListEncoders(const DroppedFiles& files, FileList& list, const JobOptions& options = {},
                  FailedFiles* failed = nullptr, ProbeAccess access = ProbeAccess::ReadWrite);

// name is a file-name part in Windows-1251. The text between the first "-" (or the start) and
// the last four characters, leading blanks removed.
std::string TitleFromFileName(std::string_view name);

// The first two characters as an integer, -9 to 99; 0 when they are not one.
int TrackFromFileName(std::string_view name);

} // namespace quillmark
