// SPDX-License-Identifier: MIT
#include "cli/UndoCommand.h"

#include "cli/Commands.h"
#include "cli/Printable.h"
#include "platform/IoError.h"
#include "processing/Journal.h"
#include "processing/Undo.h"
#include "text/Paths.h"

#include <algorithm>
#include <optional>

namespace quillmark::cli {
namespace {

std::string UndoMessage(const std::string& path, const std::string& reason)
{
    return "quillmark-cli: undo: " + Displayable(path + ": " + reason);
}

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// What a PutBack writes, in words: "would cut off the tag the run appended".
std::string RestoreText(const UndoFilePlan& file, const JournalChange& change)
{
    const std::string bytes = GroupedNumber(static_cast<std::int64_t>(change.replaced.size()));
    switch (file.restore) {
    case UndoFilePlan::CutAppended: return "would cut off the tag the run appended";
    case UndoFilePlan::WriteBack: return "would write back the " + bytes + " bytes the run wrote over";
    case UndoFilePlan::AppendRemoved: return "would append again the " + bytes + " bytes the run cut off";
    case UndoFilePlan::NameOnly: break;
    }
    return {};
}

std::string PlanAsText(const UndoFilePlan& file, const JournalChange& change)
{
    switch (file.action) {
    case UndoFilePlan::AsBefore: return "as before the run, unchanged";
    case UndoFilePlan::NotMade: return "not changed by the run, unchanged";
    case UndoFilePlan::Refused: return "would fail: " + file.reason;
    case UndoFilePlan::PutBack: break;
    }
    const std::string rename = file.renameTo.empty() ? std::string() : "rename it back to \"" + FileNamePart(file.renameTo) + "\"";
    if (!file.restoresBytes)
        return "would " + rename;
    return RestoreText(file, change) + (rename.empty() ? std::string() : ", then " + rename);
}

std::string PlanAsJson(const UndoFilePlan& file, const JournalChange& change)
{
    const char* action = "unchanged";
    if (file.action == UndoFilePlan::Refused)
        action = "fail";
    else if (file.action == UndoFilePlan::PutBack && !file.restoresBytes)
        action = "rename";
    else if (file.action == UndoFilePlan::PutBack) {
        switch (file.restore) {
        case UndoFilePlan::CutAppended: action = "remove"; break;
        case UndoFilePlan::WriteBack: action = "overwrite"; break;
        case UndoFilePlan::AppendRemoved: action = "append"; break;
        case UndoFilePlan::NameOnly: action = "rename"; break;
        }
    }
    std::string json = "{\"file\": " + JsonFileName(file.path) + ", \"action\": \"" + action + "\"";
    json += std::string(", \"fails\": ") + (file.Fails() ? "true" : "false");
    json += ", \"reason\": " + (file.reason.empty() ? std::string("null") : JsonString(file.reason));
    if (file.action == UndoFilePlan::PutBack) {
        json += ", \"bytes\": " + std::to_string(file.restoresBytes ? change.replaced.size() : 0);
        json += ", \"renameTo\": " + (file.renameTo.empty() ? std::string("null") : JsonFileName(file.renameTo));
    }
    return json + "}";
}

// The run as its lines name it: "Run ID (COMMAND)", a command longer than a line cut short with
// "...", as a run over every file of a folder names every one.
std::string RunText(const JournalRun& run)
{
    constexpr std::size_t kLongest = 60;
    std::string command = run.command;
    if (command.size() > kLongest) {
        std::size_t cut = kLongest;
        while (cut > 0 && (static_cast<unsigned char>(command[cut]) & 0xC0) == 0x80)
            --cut;  // not inside a character
        command = command.substr(0, cut) + "...";
    }
    return "Run " + Displayable(run.id) + " (" + Displayable(command) + ")";
}

std::optional<std::size_t> RunNamed(const std::vector<JournalRun>& runs, const std::string& id)
{
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].id == id)
            return i;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::size_t> RunToUndo(const std::vector<JournalRun>& runs)
{
    for (std::size_t i = runs.size(); i-- > 0;) {
        const JournalRun& run = runs[i];
        if (run.undone)
            continue;
        if (!run.closed && !run.undoes.empty()) {
            const std::optional<std::size_t> undoing = RunNamed(runs, run.undoes);
            if (undoing && !runs[*undoing].undone)
                return undoing;
            continue;
        }
        // A closed run that changed nothing needs no undo; one that ended before it could tell is
        // the user's last run all the same, and its undo says that nothing was changed.
        if (!run.changes.empty() || !run.closed)
            return i;
    }
    return std::nullopt;
}

int RunUndo(const Request& request, const std::string& commandLine, Console& console)
{
    const std::string journalPath = JournalPathOfThisCopy();
    const JournalContents contents = ReadJournal(journalPath);
    // A record that failed its check is never trusted: the files it named stay as they are, and
    // the user hears of it.
    for (const std::string& damage : contents.damage)
        console.err << UndoMessage(journalPath, damage) << '\n';
    std::optional<std::size_t> chosen;
    if (!request.runId.empty()) {
        chosen = RunNamed(contents.runs, request.runId);
        if (!chosen) {
            console.err << "quillmark-cli: undo: --run: " << Displayable(Quoted(request.runId))
                        << " is not a run of the journal " << Displayable(journalPath)
                        << "\nTry 'quillmark-cli history' for the runs it holds.\n";
            return kUsage;
        }
    } else {
        chosen = RunToUndo(contents.runs);
        if (!chosen) {
            console.err << "quillmark-cli: undo: " << Displayable(journalPath) << ": no run to undo\n";
            return kFailed;
        }
    }
    const JournalRun& run = contents.runs[*chosen];
    // A run some of whose records failed their checks is not put back in part, as if it were whole.
    if (contents.Damaged(run.id)) {
        console.err << UndoMessage(journalPath, "run " + run.id + " is damaged in the journal; nothing was put back")
                    << '\n';
        return kFailed;
    }
    const UndoPlan plan = PlanUndo(run);
    int refused = 0;
    for (const UndoFilePlan& file : plan.files)
        refused += file.Fails() ? 1 : 0;

    if (request.dryRun) {
        int planned = 0;
        for (const UndoFilePlan& file : plan.files) {
            const JournalChange& change = run.changes[file.change];
            if (request.json)
                console.out << (planned++ == 0 ? "[\n  " : ",\n  ") << PlanAsJson(file, change);
            else
                console.out << Displayable(file.path + ": " + PlanAsText(file, change)) << '\n';
        }
        if (request.json) {
            console.out << (planned == 0 ? "[]\n" : "\n]\n");
        } else {
            int putBack = 0;
            for (const UndoFilePlan& file : plan.files)
                putBack += file.action == UndoFilePlan::PutBack ? 1 : 0;
            console.out << RunText(run) << ": " << putBack << " file(s) would be put back; nothing was changed.\n";
        }
        // The undo would stop before its first change where its journal could not take its run.
        bool unjournaled = false;
        if (!request.noJournal) {
            std::int64_t bytes = 0;
            for (const JournalChange& change : UndoChanges(run, plan))
                bytes += JournalLineSize(change);
            const std::string refusal = bytes == 0 ? std::string() : JournalRefusal(journalPath, bytes);
            if (!refusal.empty()) {
                console.out.flush();
                console.err << "quillmark-cli: undo: " << Displayable(JournalFailureText(journalPath, refusal)) << '\n';
                unjournaled = true;
            }
        }
        return refused > 0 || unjournaled ? kFailed : kDone;
    }

    std::optional<JournalWriter> journal;
    IndexRanges journaled;
    if (!request.noJournal) {
        try {
            journal.emplace(JournalWriter::Open(journalPath));
            journal->Begin(commandLine, run.id);
            for (const JournalChange& change : UndoChanges(run, plan))
                journal->Add(change);
            journal->Commit();
        } catch (const IoError& error) {
            console.err << "quillmark-cli: undo: " << Displayable(JournalFailureText(journalPath, error.reason()))
                        << "; nothing was put back\n";
            return kFailed;
        }
    }
    std::vector<UndoMoveResult> results;
    try {
        results = CarryOutUndo(run, plan, [&](std::size_t move) {
            if (plan.moves[move].FinishesFile())
                journaled.Add(plan.moves[move].change);
        });
    } catch (const IoError& error) {
        console.err << UndoMessage(error.path(), error.reason()) << '\n';
        return kFailed;
    }
    if (journal) {
        try {
            journal->Close(journaled);
        } catch (const IoError& error) {
            console.err << UndoMessage(journalPath, "cannot close the undo's run in the journal: " + error.reason())
                        << '\n';
            return kFailed;
        }
    }

    int failed = refused;
    int putBack = 0;
    int workedOn = refused;
    for (const UndoFilePlan& file : plan.files) {
        if (file.Fails())
            console.err << UndoMessage(file.path, file.reason) << '\n';
    }
    std::vector<bool> fileFailed(plan.files.size(), false);
    for (std::size_t m = 0; m < results.size(); ++m) {
        const UndoMove& move = plan.moves[m];
        const UndoFilePlan& file = plan.files[move.file];
        const UndoMoveResult& result = results[m];
        workedOn += move.FinishesFile() ? 1 : 0;
        if (fileFailed[move.file])
            continue;  // told with its first half
        if (!result.made) {
            ++failed;
            fileFailed[move.file] = true;
            const std::string done = result.bytesPutBack ? "bytes put back, not renamed: " : "";
            console.err << UndoMessage(file.path, done + result.failure) << '\n';
        } else if (move.FinishesFile()) {
            ++putBack;
            if (!result.timesFailure.empty()) {
                ++failed;
                console.err << UndoMessage(file.path, "put back, times not kept: " + result.timesFailure) << '\n';
            }
            if (!result.attributesFailure.empty()) {
                ++failed;
                console.err << UndoMessage(file.path, "put back, attributes not given back: " + result.attributesFailure)
                            << '\n';
            }
        }
    }
    console.out << RunText(run) << ": " << putBack << " file(s) were put back.\n";
    if (failed > 0)
        console.err << "quillmark-cli: undo: " << failed << " of " << workedOn << " file(s) failed\n";
    return failed > 0 ? kFailed : kDone;
}

} // namespace quillmark::cli
