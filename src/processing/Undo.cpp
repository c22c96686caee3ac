// SPDX-License-Identifier: MIT
#include "processing/Undo.h"

#include "platform/AccessCheck.h"
#include "platform/CopyInProgress.h"
#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/HostSystem.h"
#include "platform/IoError.h"
#include "platform/TestKillPoint.h"
#include "text/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace quillmark {
namespace {

bool SameFile(const JournalChange& change, const std::optional<FileIdentity>& identity)
{
    return identity && identity->device == change.device && identity->number == change.number;
}

// The file's state against the run's change, from its size and last bytes: as the run left it
// (After), as the run found it (Before), or neither.
enum class Found { After, Before, Neither };

Found StateOf(const JournalChange& change, std::int64_t size, std::string_view last)
{
    const auto endsIn = [&](const std::string& tail) {
        return last.size() >= tail.size() && last.substr(last.size() - tail.size()) == tail;
    };
    if (size == change.SizeAfter() && endsIn(change.written))
        return Found::After;
    if (size == change.SizeBefore() && endsIn(change.replaced))
        return Found::Before;
    return Found::Neither;
}

// Why a file that is the run's, at a size and with last bytes as found, is not as the run left it.
std::string ChangedSinceReason(const JournalChange& change, std::int64_t size)
{
    if (size != change.SizeAfter())
        return "changed since the run: size " + GroupedNumber(size) + ", was " + GroupedNumber(change.SizeAfter());
    return "changed since the run: its last " + GroupedNumber(static_cast<std::int64_t>(change.written.size())) +
           " bytes are not those the run wrote";
}

// What the file at path is, read without opening it for writing nor moving its access time: the
// identity, the size and as many last bytes as either state of the change has.
struct Look {
    bool opened = false;
    std::string failure;  // why it did not open
    bool same = false;    // the run's file (device and number)
    std::int64_t size = 0;
    Found state = Found::Neither;
};

Look LookAt(const std::string& path, const JournalChange& change)
{
    Look look;
    try {
        const FileTail tail = ReadTail(path, std::max(change.written.size(), change.replaced.size()));
        look.opened = true;
        look.same = SameFile(change, tail.identity);
        look.size = tail.size;
        look.state = StateOf(change, tail.size, tail.bytes);
    } catch (const IoError& error) {
        look.failure = error.reason();
    }
    return look;
}

UndoFilePlan::Restore RestoreOf(const JournalChange& change)
{
    if (change.replaced == change.written)
        return UndoFilePlan::NameOnly;
    if (change.replaced.empty())
        return UndoFilePlan::CutAppended;
    if (change.written.empty())
        return UndoFilePlan::AppendRemoved;
    return UndoFilePlan::WriteBack;
}

constexpr char kFreeNameEnding[] = ".quillmark-undo";

// The file of one change, looked for where the run left it, then where a run ended before its
// rename left it.
UndoFilePlan PlanFile(const JournalRun& run, std::size_t index)
{
    const JournalChange& change = run.changes[index];
    UndoFilePlan plan;
    plan.change = index;
    plan.restore = RestoreOf(change);
    plan.path = change.pathAfter;
    const bool renamed = change.pathAfter != change.pathBefore;
    Look after = LookAt(change.pathAfter, change);
    if (renamed && !after.opened) {
        // An undo of this run that ended between the halves of a rename through a free name left
        // the file there, its bytes put back.
        const std::string freeName = change.pathAfter + kFreeNameEnding;
        const Look there = LookAt(freeName, change);
        if (there.opened && there.same && there.state == Found::Before) {
            plan.path = freeName;
            after = there;
        }
    }
    if (after.opened && after.same && after.state != Found::Neither) {
        // Under its new name: the bytes as the run wrote them, or (a change of the name alone, or
        // one the run did not get to write) as it found them.
        plan.action = UndoFilePlan::PutBack;
        plan.restoresBytes = after.state == Found::After && plan.restore != UndoFilePlan::NameOnly;
        plan.renameTo = renamed ? change.pathBefore : std::string();
        if (!plan.restoresBytes && !renamed)
            plan.action = UndoFilePlan::AsBefore;
    } else if (renamed && !(after.opened && after.same)) {
        const Look before = LookAt(change.pathBefore, change);
        if (before.opened && before.same) {
            plan.path = change.pathBefore;
            if (before.state == Found::After && plan.restore != UndoFilePlan::NameOnly) {
                plan.action = UndoFilePlan::PutBack;
                plan.restoresBytes = true;
            } else if (before.state != Found::Neither) {
                plan.action = UndoFilePlan::AsBefore;
            } else {
                plan.reason = ChangedSinceReason(change, before.size);
            }
        } else if (after.opened) {
            plan.reason = "changed since the run: another file has its name";
        } else {
            plan.reason = after.failure;
        }
    } else if (after.opened && !after.same) {
        plan.reason = "changed since the run: another file has its name";
    } else if (after.opened) {
        plan.reason = ChangedSinceReason(change, after.size);
    } else {
        plan.reason = after.failure;
    }
    // A change the run's closing record does not list was not made, unless the file shows it made
    // (in part: the bytes written, the rename failed): the file is not the undo's to refuse.
    if (run.closed && plan.action != UndoFilePlan::PutBack &&
        std::find(run.changed.begin(), run.changed.end(), index) == run.changed.end()) {
        plan.action = UndoFilePlan::NotMade;
        plan.reason.clear();
    }
    if (plan.action == UndoFilePlan::PutBack && plan.restoresBytes && change.attributesBefore) {
        if (const std::optional<FileAttributes> now = GetFileAttributes(plan.path))
            plan.attributesNow = static_cast<std::uint32_t>(*now);
    }
    return plan;
}

// The name as the file system tells names apart, so that two spellings of one name are one: the
// folder's identity and the entry's name as the system compares names (EntriesOnTheWay), so that
// "m/b.mp3", "m/./b.mp3" and, on Windows, "m\\b.mp3" and "M/B.mp3" are one name. The path's text
// where its folder does not answer.
std::string NameKey(const std::string& path)
{
    const std::vector<EntryInFolder> entries = EntriesOnTheWay(path);
    if (!entries.empty() && entries.front().known) {
        const EntryInFolder& entry = entries.front();
        return std::to_string(entry.device) + ':' + std::to_string(entry.folder) + ':' +
               NameAsSystemCompares(entry.name);
    }
    return NameAsSystemCompares(path);
}

// The files whose names the undo changes, with the keys of where each is and where it goes.
struct Movers {
    std::vector<std::size_t> files;     // indices into UndoPlan::files
    std::vector<NameChange> keys;       // from and to, as NameKey gives them, one for each
};

Movers MoversOf(const UndoPlan& plan)
{
    Movers movers;
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        const UndoFilePlan& file = plan.files[i];
        if (file.action == UndoFilePlan::PutBack && !file.renameTo.empty()) {
            movers.files.push_back(i);
            movers.keys.push_back({NameKey(file.path), NameKey(file.renameTo)});
        }
    }
    return movers;
}

// Refuses each rename whose old name a file holds that stays where it is: one the undo leaves, or
// one it does not know. A refused file stays too, and so may hold another's old name in turn.
void RefuseTakenNames(UndoPlan& plan, const Movers& movers)
{
    const auto moves = [&plan](std::size_t i) { return plan.files[i].action == UndoFilePlan::PutBack; };
    std::unordered_map<std::string, std::size_t> mover;  // a name's key: the file there that is to move
    for (std::size_t m = 0; m < movers.files.size(); ++m)
        mover.emplace(movers.keys[m].from, movers.files[m]);
    // Where no file that is to move holds the old name, any file there stays.
    std::vector<bool> takenNow(movers.files.size(), false);
    for (std::size_t m = 0; m < movers.files.size(); ++m) {
        if (mover.find(movers.keys[m].to) == mover.end())
            takenNow[m] = FileExists(plan.files[movers.files[m]].renameTo);
    }
    for (bool refused = true; refused;) {
        refused = false;
        for (std::size_t m = 0; m < movers.files.size(); ++m) {
            const std::size_t i = movers.files[m];
            UndoFilePlan& file = plan.files[i];
            if (!moves(i))
                continue;
            const auto found = mover.find(movers.keys[m].to);
            if (found != mover.end() ? found->second == i || moves(found->second) : !takenNow[m])
                continue;
            file.action = UndoFilePlan::Refused;
            file.reason = "its old name \"" + FileNamePart(file.renameTo) + "\" is taken by another file";
            file.restoresBytes = false;
            refused = true;
        }
    }
}

// A name beside path that no file has, nor any other of this undo's free names.
std::string FreeNameBeside(const std::string& path, std::set<std::string>& chosen)
{
    for (int attempt = 1;; ++attempt) {
        const std::string name =
            path + kFreeNameEnding + (attempt == 1 ? std::string() : "-" + std::to_string(attempt));
        if (!FileExists(name) && chosen.insert(NameKey(name)).second)
            return name;
    }
}

// The bytes put back under the open file, re-checked first as the plan checked them, and the times
// given back where the run kept them: why they were not, where the system refused.
std::string PutBytesBack(File& file, const JournalChange& change)
{
    if (!SameFile(change, file.Identity()))
        throw IoError("check", file.path(), 0, "changed since the run: another file has its name");
    const std::int64_t size = file.SizeWhenOpened();
    std::string last(change.written.size() + 1, '\0');
    last.resize(file.ReadAtMost(change.tailAt, last.data(), last.size()));
    if (size != change.SizeAfter() || last != change.written)
        throw IoError("check", file.path(), 0, ChangedSinceReason(change, size));
    std::optional<EndingSignalsHeld> held;
    if (change.timesKept)
        held.emplace();
    try {
        if (!change.replaced.empty())
            file.WriteAt(change.tailAt, change.replaced.data(), change.replaced.size());
        if (change.SizeBefore() < size)
            file.Truncate(change.SizeBefore());
    } catch (const IoError&) {
        // A full disk can take part of a longer tail: the file goes back to what the run left.
        try {
            file.WriteAt(change.tailAt, change.written.data(), change.written.size());
            file.Truncate(change.SizeAfter());
        } catch (const IoError&) {
        }
        throw;
    }
    if (!change.timesKept)
        return {};
    try {
        file.SetTimes(change.timesBefore);
        return {};
    } catch (const IoError& error) {
        return error.reason();
    }
}

} // namespace

std::string GroupedNumber(std::int64_t number)
{
    const std::string digits = std::to_string(number < 0 ? -number : number);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return number < 0 ? "-" + grouped : grouped;
}

std::vector<RenameStep> OrderRenames(const std::vector<NameChange>& renames, const std::vector<std::size_t>& priority)
{
    // The file at each name among those still to move.
    std::unordered_map<std::string_view, std::size_t> holder;
    for (std::size_t i = 0; i < renames.size(); ++i)
        holder.emplace(renames[i].from, i);
    std::vector<bool> done(renames.size(), false);
    std::vector<bool> atFreeName(renames.size(), false);
    std::vector<RenameStep> steps;
    steps.reserve(renames.size() + 2);
    // The file holding i's target, where it still waits to move from there and is not i.
    const auto blocker = [&](std::size_t i) -> std::optional<std::size_t> {
        const auto found = holder.find(renames[i].to);
        if (found == holder.end() || found->second == i)
            return std::nullopt;
        return found->second;
    };
    for (const std::size_t start : priority) {
        if (done[start])
            continue;
        // Follow who holds whose target, to a rename that waits for nobody or back into the chain.
        std::vector<std::size_t> chain{start};
        std::unordered_set<std::size_t> onChain{start};
        std::optional<std::size_t> cycleAt;
        while (const std::optional<std::size_t> next = blocker(chain.back())) {
            if (onChain.count(*next) != 0) {
                cycleAt = next;
                break;
            }
            chain.push_back(*next);
            onChain.insert(*next);
        }
        if (cycleAt) {
            steps.push_back({*cycleAt, UndoMove::ToFreeName});
            atFreeName[*cycleAt] = true;
            holder.erase(renames[*cycleAt].from);
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            steps.push_back({*it, atFreeName[*it] ? UndoMove::FromFreeName : UndoMove::Whole});
            done[*it] = true;
            if (const auto found = holder.find(renames[*it].from); found != holder.end() && found->second == *it)
                holder.erase(found);
        }
    }
    return steps;
}

UndoPlan PlanUndo(const JournalRun& run)
{
    UndoPlan plan;
    plan.files.reserve(run.changes.size());
    for (std::size_t i = run.changes.size(); i-- > 0;)
        plan.files.push_back(PlanFile(run, i));
    const Movers movers = MoversOf(plan);
    RefuseTakenNames(plan, movers);

    // The files that keep their names first, in the files' order; then the renames, in an order
    // that never takes a name another file holds.
    std::size_t changes = 0;
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        if (plan.files[i].action == UndoFilePlan::PutBack && plan.files[i].renameTo.empty())
            plan.moves.push_back({i, UndoMove::Whole, changes++});
    }
    std::vector<NameChange> renames;
    std::vector<std::size_t> fileOf;
    for (std::size_t m = 0; m < movers.files.size(); ++m) {
        if (plan.files[movers.files[m]].action == UndoFilePlan::PutBack) {
            renames.push_back(movers.keys[m]);
            fileOf.push_back(movers.files[m]);
        }
    }
    std::vector<std::size_t> priority(renames.size());
    for (std::size_t i = 0; i < priority.size(); ++i)
        priority[i] = i;
    std::set<std::string> freeNames;
    std::vector<std::size_t> changeOf(plan.files.size(), 0);
    for (const RenameStep& step : OrderRenames(renames, priority)) {
        const std::size_t file = fileOf[step.rename];
        if (step.kind == UndoMove::ToFreeName)
            plan.files[file].byWayOf = FreeNameBeside(plan.files[file].path, freeNames);
        if (step.kind != UndoMove::FromFreeName)
            changeOf[file] = changes++;
        plan.moves.push_back({file, step.kind, changeOf[file]});
    }
    return plan;
}

std::vector<JournalChange> UndoChanges(const JournalRun& run, const UndoPlan& plan)
{
    std::vector<JournalChange> changes;
    changes.reserve(plan.moves.size());
    for (const UndoMove& move : plan.moves) {
        if (move.kind == UndoMove::FromFreeName)
            continue;  // the second half of the file's change
        const UndoFilePlan& file = plan.files[move.file];
        const JournalChange& original = run.changes[file.change];
        JournalChange change;
        change.device = original.device;
        change.number = original.number;
        change.pathBefore = file.path;
        change.pathAfter = file.renameTo.empty() ? file.path : file.renameTo;
        if (file.restoresBytes) {
            change.tailAt = original.tailAt;
            change.replaced = original.written;
            change.written = original.replaced;
            // The undo gives the file the times it had before the run, which it had after it too.
            change.timesBefore = original.timesBefore;
            change.timesKept = original.timesKept;
            if (original.attributesBefore)
                change.attributesBefore = file.attributesNow;
        } else {
            change.tailAt = original.SizeBefore();  // the name alone: nothing replaced, nothing written
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

std::vector<UndoMoveResult> CarryOutUndo(const JournalRun& run, const UndoPlan& plan,
                                         const std::function<void(std::size_t move)>& madeMove)
{
    std::vector<UndoMoveResult> results(plan.moves.size());
    std::vector<bool> atFreeName(plan.files.size(), false);
    for (std::size_t m = 0; m < plan.moves.size(); ++m) {
        const UndoMove& move = plan.moves[m];
        const UndoFilePlan& file = plan.files[move.file];
        const JournalChange& change = run.changes[file.change];
        UndoMoveResult& result = results[m];
        std::string from = file.path;
        std::string to = move.kind == UndoMove::ToFreeName ? file.byWayOf : file.renameTo;
        try {
            if (move.kind == UndoMove::FromFreeName) {
                if (!atFreeName[move.file])
                    throw IoError("rename", from, 0, "not put back: its first rename was not made");
                from = file.byWayOf;
            } else if (file.restoresBytes) {
                // Where the run cleared the file's read-only attribute to change it, the undo may
                // too: it sets the attributes the file had before the run once the bytes are back.
                if (change.attributesBefore && file.attributesNow && IsReadOnly(*file.attributesNow))
                    SetArchiveOnly(from, *file.attributesNow);
                File opened = File::OpenExisting(from, change.timesKept ? AccessTime::Kept : AccessTime::Moves);
                result.timesFailure = PutBytesBack(opened, change);
                result.bytesPutBack = true;
                opened.Close();
                if (change.attributesBefore) {
                    try {
                        SetFileAttributes(from, *change.attributesBefore);
                    } catch (const IoError& error) {
                        // The bytes are back; the attributes not being so is told with the file.
                        result.attributesFailure = error.reason();
                    }
                }
            } else if (!SameFile(change, QueryFileIdentity(from))) {
                throw IoError("check", from, 0, "changed since the run: another file has its name");
            }
            if (!to.empty()) {
                try {
                    RenameNoReplace(from, to);
                } catch (const IoError& error) {
                    if (!error.AlreadyExists())
                        throw;
                    throw IoError("rename", from, error.errorNumber(),
                                  move.kind == UndoMove::ToFreeName ? "its free name was taken in the meantime"
                                                                    : "its old name is taken by another file");
                }
            }
            if (move.kind == UndoMove::ToFreeName)
                atFreeName[move.file] = true;
            result.made = true;
        } catch (const IoError& error) {
            result.failure = error.reason();
        }
        if (result.made && madeMove)
            madeMove(m);
        if (move.FinishesFile())
            TestKillPoint("undo-between-files");
    }
    return results;
}

} // namespace quillmark
