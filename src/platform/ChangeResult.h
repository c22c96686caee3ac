// SPDX-License-Identifier: MIT
#pragma once
// What one change of a file came to, as the layers that change files answer it: the tag store's
// tag written and tag cut, and the rename after a tag. The jobs make their per-file outcome of it
// in one place (OutcomeOf, FilePlan.h); a batch of cuts keeps one for each of its files.
#include <cstdint>
#include <string>

namespace quillmark {

struct [[nodiscard]] ChangeResult {
    enum Kind : std::uint8_t {
        Done,         // the change is made (a cut: and it is on the disk)
        NothingToDo,  // the file needed no change: no tag to cut (also a file shorter than one), a
                      // folder, a name that needs no change
        // A path a walk listed that is a symbolic link now: left as it is, as the walk leaves one,
        // and neither it nor what it leads to is changed.
        LinkLeftAlone,
        // Not made, or not known to be made (a cut not known to be on the disk, a file that still
        // ends in a tag): failure says why.
        Failed,
    };
    Kind kind = Failed;
    // Failed: why, in the system's words ("No space left on device") or ours ("a file of that
    // name exists", "the file no longer ends in a tag; not cut").
    std::string failure{};
    // Failed before the change was tried, the file untouched, where a job tells that apart: the
    // step that failed, as IoError names it (a tag write's open, or "read the tag of" for a file
    // shorter than a tag). Empty where the change itself failed.
    std::string failedStep{};
    // Done, but (FileTimes::Keep) the file's times could not be given back: why.
    std::string timesFailure{};
    // Done by a rename: where the file is now. Empty where the file stays where it was.
    std::string movedTo{};

    // True for Done (also where the times were not given back), as the old yes-or-no answers were.
    explicit operator bool() const noexcept { return kind == Done; }
};

} // namespace quillmark
