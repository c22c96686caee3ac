// SPDX-License-Identifier: MIT
#pragma once
// Putting a journaled run back (JournalRecords.h): each file the run changed gets back the bytes
// its change replaced and the name it had, and its times where the run kept them, but only where
// the file is still as the run left it. A file changed since is not touched and told with why.
// The plan reads the disk only; CarryOutUndo changes it.
#include "processing/JournalRecords.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillmark {

// What the undo does with one change of the run, decided from the file as it is now. The file is
// looked for under the name the run gave it, and under its old one, where a run ended before the
// rename left it (the bytes written, the name not yet changed).
struct UndoFilePlan {
    enum Action {
        PutBack,    // the file holds what the run wrote, or the run's new name: both are put back
        AsBefore,   // the file is as it was before the run: nothing to do
        NotMade,    // the run's closing record says it did not make the change, and the file agrees
        Refused,    // the file changed since the run, or its old name is taken: not touched (reason)
    };
    // What a PutBack writes, in the words of the run's own changes.
    enum Restore {
        NameOnly,       // the bytes are as the run found them; only the name goes back
        CutAppended,    // the tag the run appended is cut off again
        WriteBack,      // the bytes the run wrote over are written back (an overwritten tag)
        AppendRemoved,  // what the run cut off (a tag, with the blocks before it) is appended again
    };
    std::size_t change = 0;   // the run's change, an index into JournalRun::changes
    Action action = Refused;
    Restore restore = NameOnly;
    std::string path;         // where the file is now
    std::string reason;       // Refused: why, e.g. "changed since the run: size 4,001,122, was 4,001,250"
    bool restoresBytes = false;  // the file's tail is the run's `written`, to become `replaced` again
    std::string renameTo;     // PutBack: the old name it gets back; empty where it has it
    // PutBack, a rename in a cycle of renames (A->B, B->A): the free name beside the file that it
    // passes through, so that no rename ever takes a name another file still holds; empty: none.
    // The first free one of "NAME.quillmark-undo", "NAME.quillmark-undo-2" ...: an undo that ended
    // between the two halves leaves the file there, where the next undo of the run looks for it.
    std::string byWayOf;
    // PutBack of bytes where the run changed the file's attributes first (a strip that cleared
    // read-only): the attributes the file has now, which the undo gives back the run's `before`
    // (and records, for an undo of the undo). Nothing where the run left them alone or they
    // could not be read.
    std::optional<std::uint32_t> attributesNow;

    bool Fails() const { return action == Refused; }
};

// One step of the undo: a file's bytes put back and its rename, or, in a cycle of renames, the
// first or second half of that rename through the file's free name (UndoFilePlan::byWayOf).
struct UndoMove {
    enum Kind { Whole, ToFreeName, FromFreeName };
    std::size_t file = 0;  // an index into UndoPlan::files
    Kind kind = Whole;
    std::size_t change = 0;  // the undo's own change this makes (UndoChanges), or the first half of
    bool FinishesFile() const { return kind != ToFreeName; }
};

struct UndoPlan {
    std::vector<UndoFilePlan> files;  // one for each change of the run, the run's last change first
    std::vector<UndoMove> moves;      // the PutBack files' steps, in the order they are made
};

// The plan of putting run back, against the files as they are now. Never raises: a file that
// cannot be read is Refused with the system's reason.
UndoPlan PlanUndo(const JournalRun& run);

// What the undo's own journal run records, so that it can be undone in turn: one change for each
// file it puts back, from where it is to where the undo leaves it, in the order of the files'
// first moves (UndoMove::change).
std::vector<JournalChange> UndoChanges(const JournalRun& run, const UndoPlan& plan);

// What came of each move: made, or why not (the file changed between the plan and the move; its
// old name was taken in between). A move that was not made leaves its file as the plan found it,
// but for a rename that failed after its bytes were put back (bytesPutBack).
struct UndoMoveResult {
    bool made = false;
    bool bytesPutBack = false;
    std::string failure;
    std::string timesFailure;  // made, but the times the run kept could not be given back: why
    std::string attributesFailure;  // made, but the attributes the run changed were not given back: why
};

// Carries out the plan's moves in order, each file re-checked under the one open that changes it
// just before the change, as the plan checked it. madeMove is told of each move once it is made,
// before the next begins (the kill point "undo-between-files" follows each file, TestKillPoint.h).
// The files are not flushed, as a tag run's are not: where a crash loses what the undo wrote, the
// run's own journal record is still there to put it back again (--run). Results are in the order
// of the moves.
std::vector<UndoMoveResult> CarryOutUndo(const JournalRun& run, const UndoPlan& plan,
                                         const std::function<void(std::size_t move)>& madeMove = {});

// A number with a comma between every three digits: 4001122 as "4,001,122".
std::string GroupedNumber(std::int64_t number);

// The order in which renames are undone (pure: over names alone, compared as given). Each
// rename moves a file from one name to another; a rename waits until no other file holds its
// target, and renames in a cycle go through a free name: the first of the cycle moves there
// (ToFreeName), the others follow, then it moves on to its target (FromFreeName). A rename to its
// own name waits for nothing. The steps hold indices into renames.
struct NameChange {
    std::string from, to;
};
struct RenameStep {
    std::size_t rename = 0;
    UndoMove::Kind kind = UndoMove::Whole;
    bool operator==(const RenameStep&) const = default;
};
// priority: the order in which renames are taken where nothing else decides (every index once).
std::vector<RenameStep> OrderRenames(const std::vector<NameChange>& renames, const std::vector<std::size_t>& priority);

} // namespace quillmark
