#pragma once
// The jobs run on one drop of files, and the helpers that read a title and a track from a file name.
// I/O errors that a job does not catch end it at the file where they arose and reach the caller.
#include "processing/JobInterfaces.h"
#include "tagstore/ID3v1Tag.h"

#include <string>
#include <string_view>

namespace quillmark {

// The record every file of a tagging job starts from: texts cut to their fields, the year from
// its list position, the comment cut to 28 bytes and the track in byte 126 for ID3v1.1.
TagRecord BuildTagRecord(const TagSettings& settings, bool v11);

// Writes a complete new ID3v1 (ID3v1.1) tag into every ".mp3" of the drop, optionally with title
// and track from the file name and a transliterating rename, then reports the count of files
// processed. A file whose write failed is added to failed and not counted; one whose rename
// failed is added as tagged and counted. When files failed and none was processed, no count is
// shown. The tag test's IoError ends the job at that file.
void WriteTagsV1(const TagSettings& settings, const DroppedFiles& files, MessageBox& box, FailedFiles& failed);
void WriteTagsV11(const TagSettings& settings, const DroppedFiles& files, MessageBox& box, FailedFiles& failed);

// Cuts the trailing tag off every dropped path, whatever its extension, then reports the number
// of paths done: removed, without a tag, or folders. A path whose removal failed is added to
// failed instead; when every path failed, no count is shown. Never raises for a path.
void StripTags(const DroppedFiles& files, MessageBox& box, FailedFiles& failed);

// The "Error" box's text for failed files: a line "NAME: REASON" for each (a file tagged but not
// renamed: "NAME: tagged, not renamed: REASON"), at most ten, then "\x85 and N more" (Windows-1251
// for "... and N more"). Lines are broken by "\r".
std::string FailureMessage(const FailedFiles& failed);

// The first label the probes give, in order: "Lame, CBR", "Lame, VBR", "Xing, CBR", "Lame, VBR"
// for a bare "Xing" header, else "Unknown (Fraunhofer IIS?)". Raises the probes' IoError.
std::string DetectEncoder(const std::string& path);

// Adds a row with the file name for every ".mp3" of the drop, then its label. A probe's IoError
// ends the job at that file: its row keeps an empty label and later paths get no row.
void ListEncoders(const DroppedFiles& files, FileList& list);

// name is a file-name part in Windows-1251. The text between the first "-" (or the start) and
// the last four characters, leading blanks removed.
std::string TitleFromFileName(std::string_view name);

// The first two characters as an integer, -9 to 99; 0 when they are not one.
int TrackFromFileName(std::string_view name);

} // namespace quillmark
