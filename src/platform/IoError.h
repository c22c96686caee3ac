// SPDX-License-Identifier: MIT
#pragma once
// The one error type of file work: which operation failed, on which path, and why (the OS's text).
//
// How file work tells a failure, in this layer and every one above it:
// - A failure that stops a step (an open, a read, a write, a cut, a rename, a flush, an attribute
//   set, a folder made) raises IoError, with the step's own operation; the journal's raises
//   JournalFailure, which names the journal. Whoever may go on past it (a job with more paths, a
//   cleanup, a step whose failure the next one tells) catches it, and where it tells nothing it
//   says why beside the catch.
// - What a job reports of each path is one per-file outcome: FileOutcome (FilePlan.h), the same for
//   a run and for its dry run, whose failure keeps the path, the reason and what was done before;
//   where a failed plan ends the job, the plan keeps the step the reason belongs to. Below the
//   jobs, a tag write, a removal and a rename all answer one ChangeResult (ChangeResult.h): done,
//   nothing to do, a link left alone, failed (before the change: at which step) and why, done but
//   the times not given back, where the file is now; the jobs make their FileOutcome of it in one
//   place (OutcomeOf, FilePlan.h). A batch of removals answers each file apart, as none may stop
//   the others.
// - A question whose "no" is an answer, not a failure, answers a plain value: bool or optional
//   (does anything exist at the path, its attributes where it has some), and a foretelling of the
//   system's answer (AccessCheck.h) answers a Refusal: refused, because of the reason, or not.
// - A failure that does not stop the work but is told after it is kept as the IoError it would
//   have raised (std::optional<IoError>): settings that could not be read, whose defaults are used;
//   the flush of one file system among several (FileSystemFlush), which stops none of the others.
// Results that tell a failure are [[nodiscard]].
#include <stdexcept>
#include <string>

namespace quillmark {

class IoError : public std::runtime_error {
public:
    // errorNumber is an errno value on Linux and a Windows error code (GetLastError) on Windows;
    // 0 where the failure is ours (a short read, a read-only file).
    IoError(std::string operation, std::string path, int errorNumber, std::string reason = {});

    const std::string& operation() const noexcept { return operation_; }
    const std::string& path() const noexcept { return path_; }
    int errorNumber() const noexcept { return errorNumber_; }
    const std::string& reason() const noexcept { return reason_; }
    // Whether the system said that the file to be made exists already.
    bool AlreadyExists() const noexcept;

private:
    std::string operation_;
    std::string path_;
    int errorNumber_;
    std::string reason_;
};

// The system's text for an error number as IoError takes it (strerror on Linux, the system message
// of a Windows error code on Windows): the one part of the error that differs by system.
std::string SystemErrorText(int errorNumber);

} // namespace quillmark
