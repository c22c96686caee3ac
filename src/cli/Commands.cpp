// SPDX-License-Identifier: MIT
#include "cli/Commands.h"

#include "cli/CommandLine.h"
#include "cli/FileArguments.h"
#include "cli/HelpText.h"
#include "cli/Printable.h"
#include "cli/ShowAudio.h"
#include "cli/TagView.h"
#include "cli/UndoCommand.h"
#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/IoError.h"
#include "platform/ReaderThreads.h"
#include "text/Paths.h"
#include "text/TextCodec.h"
#include "text/TextRoutines.h"
#include "processing/Genres.h"
#include "processing/Journal.h"
#include "processing/Quillmark_Processing.h"
#include "processing/ReadInOrder.h"
#include "processing/Settings.h"
#include "processing/SettingsLocation.h"
#include "translit/Translit.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace quillmark::cli {
namespace {

// Every line the commands print goes through Displayable: it holds names and tag texts.
void Say(Console& console, const std::string& line)
{
    console.out << Displayable(line) << '\n';
}

// Every message about a file has one form, "quillmark-cli: COMMAND: PATH: reason": the path bare,
// the reason in the system's own words ("No such file or directory") or ours.
std::string FileMessage(Command command, const std::string& path, const std::string& reason)
{
    return "quillmark-cli: " + CommandWord(command) + ": " + Displayable(path + ": " + reason);
}

TagSettings SettingsFor(const Request& request)
{
    if (!request.fromSettingsFile)
        return request.tag;
    const std::string path = request.settingsPath.empty() ? WindowSettingsPath() : request.settingsPath;
    // The window would start from defaults; here a missing file is far likelier a mistyped name,
    // and an unreadable one would overwrite every tag with empty fields. The read-only open says
    // why it cannot open one ("No such file or directory", "Permission denied") and refuses what
    // is no regular file (a folder, a FIFO). The messages are about a file: "COMMAND: PATH: reason".
    try {
        File::OpenForReading(path).Close();
    } catch (const IoError& error) {
        throw UsageError(CommandWord(request.command) + ": " + path + ": cannot read the settings file: " +
                         error.reason());
    }
    const SettingsFile file(path);
    if (file.tooLarge())
        throw UsageError(CommandWord(request.command) + ": " + path + ": the settings file is larger than 1 MiB");
    // A file the window would not read either (one in an encoding that is not guessed at).
    if (file.readError())
        throw UsageError(CommandWord(request.command) + ": " + path + ": cannot read the settings file: " +
                         file.readError()->reason());
    return ReadTagSettings(file);
}

// How to ask for the form that fits, after the core's words of what the other form could not
// hold: the option that gives it.
std::string FormHint(FormThatFits form)
{
    switch (form) {
    case FormThatFits::ID3v1: return " (--v1 makes it ID3v1)";
    case FormThatFits::ID3v11: return " (--v11 keeps it)";
    case FormThatFits::None: break;
    }
    return {};
}

// A note of the --from-v2 fields, with the option that keeps a track the ID3v1 form drops.
std::string NoteText(const FieldsFromV2& fields, std::size_t index)
{
    return fields.notes[index] + (fields.trackDroppedNote == index ? FormHint(FormThatFits::ID3v11) : std::string());
}

// One line on standard error for every file the job could not do: "quillmark-cli: strip: PATH: reason".
void ReportFailures(const Request& request, const FailedFiles& failed, Console& console)
{
    for (const FileFailure& failure : failed) {
        // A cut made whose times were not given back: the command line names what it removed.
        const std::string text = failure.partDone == PartDone::RemovedTimesNotKept
                                     ? "ID3v1 tag" + failure.blocksCut + " removed, " + FailedStepText(failure)
                                     : FailureText(failure) + FormHint(failure.formThatFits);
        console.err << FileMessage(request.command, failure.path, text) << '\n';
    }
}

// The files of the command line: a file named is taken as it is (the job's own filter decides on
// it); a walk takes the files whose extension qualifies and counts the rest.
CollectedFiles CollectCommandPaths(const Request& request)
{
    // show and detect open each file for reading at once, and that open tells a file from a folder
    // or a missing path: their paths are not looked at before.
    const bool lookedAtByOpen = request.command == Command::Show || request.command == Command::Detect;
    return CollectFiles(
        request.operands, request.recursive,
        [&request](std::string_view name) { return HasMp3Extension(std::string(name), request.anyCase); },
        lookedAtByOpen);
}

// A path that show or detect could not open as a regular file and took without a look of its own:
// where it names no file at all or a folder, the usage error the look would have raised.
void RefuseUnlookedOperand(const Request& request, const std::string& path)
{
    if (request.recursive)
        return;  // every operand was looked at, for the walk
    if (const std::optional<std::string> refusal = OperandRefusal(path))
        throw UsageError(CommandWord(request.command) + ": " + *refusal);
}

// What the walks left alone is no failure: each link or other file is named as it is met, and the
// command ends with one line that counts everything the walks skipped and why.
void ReportWalkSkipped(const Request& request, const CollectedFiles& collected, Console& console)
{
    for (const SkippedEntry& skipped : collected.skipped)
        console.err << FileMessage(request.command, skipped.path, std::string("skipped, ") + SkipReasonText(skipped.reason))
                    << '\n';
}

void ReportWalkSkips(const Request& request, const CollectedFiles& collected, Console& console)
{
    int links = 0;
    int others = 0;
    for (const SkippedEntry& skipped : collected.skipped)
        ++(skipped.reason == SkipReason::SymbolicLink ? links : others);
    const int total = collected.unwanted + links + others;
    if (total == 0)
        return;
    std::string why;
    const auto add = [&why](int count, const std::string& reason) {
        if (count > 0)
            why += (why.empty() ? "" : ", ") + std::to_string(count) + " " + reason;
    };
    add(collected.unwanted, request.anyCase ? "not ending in \".mp3\" in any case" : "not ending in \".mp3\"");
    add(links, "symbolic link(s), not followed");
    add(others, "not regular file(s)");
    console.err << "quillmark-cli: " << CommandWord(request.command) << ": the walk skipped " << total
                << " file(s): " << why << '\n';
}

// A field's text in quotes; a quote in it is escaped, so that the text's end shows. (Backslashes
// stay: Displayable already writes controls as "\xNN".)
std::string Quote(const std::string& cp1251)
{
    std::string quoted = "\"";
    for (const char c : ForTerminal(cp1251)) {
        if (c == '"')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The record as the dry run tells it, in the order of the tag's fields. v11 is the plan's form:
// an ID3v1.1 record with the track 0 reads as ID3v1, but is told as the ID3v1.1 it was asked as.
std::string RecordAsText(const TagRecord& record, bool v11)
{
    const ID3v1Fields fields = FieldsOf(record);
    std::string text = "title " + Quote(fields.title);
    text += ", artist " + Quote(fields.artist);
    text += ", album " + Quote(fields.album);
    text += fields.year.empty() ? std::string(", no year") : ", year " + ForTerminal(fields.year);
    text += ", comment " + Quote(fields.comment);
    text += ", genre " + GenreLabel(fields.genre);
    if (v11)
        text += ", track " + std::to_string(fields.track);
    return text;
}

std::string JsonOrNull(const std::string& text, bool given)
{
    return given ? JsonString(text) : "null";
}

// Where each field of a --from-v2 record came from, and what the plan says of them, in words:
// "; from ID3v2: title TIT2, genre TCON; genre "Русский рок" is not an ID3v1 genre: 255".
// Fields the command line gave, or the tag lacks, are not named.
std::string FromV2AsText(const FieldsFromV2& fields)
{
    std::string sources;
    const auto add = [&sources](const char* field, const std::string* from) {
        if (from != nullptr)
            sources += std::string(sources.empty() ? "" : ", ") + field + " " + *from;
    };
    const auto text = [](const std::optional<TextFromV2>& value) { return value ? &value->from : nullptr; };
    const auto number = [](const std::optional<NumberFromV2>& value) { return value ? &value->from : nullptr; };
    add("title", text(fields.title));
    add("artist", text(fields.artist));
    add("album", text(fields.album));
    add("year", text(fields.year));
    add("comment", text(fields.comment));
    add("genre", number(fields.genre));
    add("track", number(fields.track));
    std::string said = "; from ID3v2: " + (sources.empty() ? std::string("no field") : sources);
    for (std::size_t i = 0; i < fields.notes.size(); ++i)
        said += "; " + NoteText(fields, i);
    return said;
}

std::string TextFromV2AsJson(const std::optional<TextFromV2>& value)
{
    if (!value)
        return "null";
    std::string json = "{\"text\": " + JsonString(Cp1251ToUtf8(value->cp1251)) + ", \"from\": " + JsonString(value->from) +
                       ", \"shortened\": " + (value->shortened ? "true" : "false");
    if (value->shortened)
        json += ", \"whole\": " + JsonString(Cp1251ToUtf8(value->whole));
    return json + "}";
}

std::string NumberFromV2AsJson(const std::optional<NumberFromV2>& value)
{
    if (!value)
        return "null";
    return "{\"value\": " + std::to_string(value->value) + ", \"from\": " + JsonString(value->from) + "}";
}

std::string FromV2AsJson(const FieldsFromV2& fields)
{
    std::string json = "{\"title\": " + TextFromV2AsJson(fields.title);
    json += ", \"artist\": " + TextFromV2AsJson(fields.artist);
    json += ", \"album\": " + TextFromV2AsJson(fields.album);
    json += ", \"year\": " + TextFromV2AsJson(fields.year);
    json += ", \"comment\": " + TextFromV2AsJson(fields.comment);
    json += ", \"genre\": " + NumberFromV2AsJson(fields.genre);
    json += ", \"track\": " + NumberFromV2AsJson(fields.track);
    json += ", \"notes\": [";
    for (std::size_t i = 0; i < fields.notes.size(); ++i)
        json += (i == 0 ? "" : ", ") + JsonString(NoteText(fields, i));
    return json + "]}";
}

// Where a recode's texts were read from: ", read as KOI8-R (0.97)", or ", read as KOI8-R as its
// ID3v2 tag has it"; empty for any other plan.
std::string RecodedText(const FilePlan& plan)
{
    if (!plan.recoded)
        return "";
    const std::string name(TextEncodingName(plan.recoded->encoding));
    if (plan.recoded->byID3v2)
        return ", read as " + name + " as its ID3v2 tag has it";
    return ", read as " + name + " (" + RecodeScoreText(plan.recoded->score) + ")";
}

// A plan in words: what the run will do with the path, and the failure it comes to after a change
// in the words the run says it (FailedStepText).
std::string PlanAsText(const FilePlan& plan)
{
    const FileOutcome foreseen = ForeseenOutcome(plan);
    const std::string then =
        foreseen.kind == FileOutcome::Failed ? ", then would fail: " + FailedStepText(foreseen.failure) : "";
    switch (plan.action) {
    case FilePlan::Skip:
        return "skipped, " + plan.reason;
    case FilePlan::Fail:
        return "would fail: " + plan.reason + FormHint(plan.formThatFits);
    case FilePlan::Unchanged:
        if (plan.folder)
            return "a folder, unchanged";
        return plan.clearsReadOnly ? "would clear its read-only attribute; has no tag" : "has no tag, unchanged";
    case FilePlan::Remove:
        if (plan.clearsReadOnly)
            return "would clear its read-only attribute, then remove its tag" + CutBlocksText(plan.cut.cut) + then;
        return "would remove its tag" + CutBlocksText(plan.cut.cut) + then;
    case FilePlan::Write:
        break;
    }
    std::string text = std::string(plan.overwrite ? "would overwrite its tag" : "would append a tag") +
                       (plan.v11 ? " (ID3v1.1)" : " (ID3v1)") + RecodedText(plan) + ": " +
                       RecordAsText(plan.record, plan.v11) +
                       (plan.fromV2 ? FromV2AsText(*plan.fromV2) : std::string()) + then;
    if (foreseen.kind != FileOutcome::Failed && !plan.renameTo.empty()) {
        text += ", then rename it to \"" + FileNamePart(plan.renameTo) + "\"";
        if (!plan.renameNote.empty())
            text += " (" + plan.renameNote + ")";
    }
    return text;
}

std::string PlanAsJson(const FilePlan& plan)
{
    const char* action = "fail";
    switch (plan.action) {
    case FilePlan::Skip: action = "skip"; break;
    case FilePlan::Fail: action = "fail"; break;
    case FilePlan::Unchanged: action = "unchanged"; break;
    case FilePlan::Remove: action = "remove"; break;
    case FilePlan::Write: action = plan.overwrite ? "overwrite" : "append"; break;
    }
    std::string json = "{\"file\": " + JsonFileName(plan.path) + ", \"action\": \"" + action + "\"";
    json += std::string(", \"fails\": ") + (plan.WouldFail() ? "true" : "false");
    // A change that would be made without its times given back gives that as its reason.
    const std::string reason = plan.reason.empty() ? plan.timesFailure : plan.reason + FormHint(plan.formThatFits);
    json += ", \"reason\": " + JsonOrNull(reason, !reason.empty());
    if (plan.action == FilePlan::Write) {
        json += ", \"tag\": " + RecordAsJson(plan.record, plan.v11);
        json += ", \"renameTo\": " + (plan.renameTo.empty() ? std::string("null") : JsonFileName(plan.renameTo));
        json += ", \"renameFailure\": " + JsonOrNull(plan.renameFailure, !plan.renameFailure.empty());
        if (!plan.renameNote.empty())
            json += ", \"renameNote\": " + JsonString(plan.renameNote);
        if (plan.fromV2)
            json += ", \"fromV2\": " + FromV2AsJson(*plan.fromV2);
        if (plan.recoded)
            json += ", \"recodedFrom\": {\"encoding\": " + JsonString(std::string(TextEncodingName(plan.recoded->encoding))) +
                    ", \"score\": " + RecodeScoreText(plan.recoded->score) +
                    ", \"byID3v2\": " + (plan.recoded->byID3v2 ? "true" : "false") + "}";
    } else if (plan.action == FilePlan::Remove || plan.action == FilePlan::Unchanged) {
        json += std::string(", \"clearsReadOnly\": ") + (plan.clearsReadOnly ? "true" : "false");
        // Only where the cut takes more than the tag, so that a plain removal's object stays as it was.
        if (!plan.cut.cut.blocks.empty()) {
            json += ", \"blocksRemoved\": [";
            for (std::size_t i = 0; i < plan.cut.cut.blocks.size(); ++i) {
                EndBlock named;
                named.kind = plan.cut.cut.blocks[i].kind;
                json += std::string(i == 0 ? "" : ", ") + "{\"type\": " + JsonString(named.Type()) +
                        ", \"bytes\": " + std::to_string(plan.cut.cut.blocks[i].size) + "}";
            }
            json += "]";
        }
    }
    return json + "}";
}

// What the CLI does with each plan of a job: a dry run prints it (as a line or a JSON object);
// a run names the files it skips on standard error. A walked file found a symbolic link by the job
// is added to walkSkipped, and so counted in the walk's last line as a link the walk met.
class PlanPrinter final : public PlanListener {
public:
    PlanPrinter(const Request& request, Console& console, ProgressLine& progress,
                std::vector<SkippedEntry>& walkSkipped)
        : request_(request), console_(console), progress_(progress), walkSkipped_(walkSkipped)
    {
    }

    void Planned(const FilePlan& plan) override
    {
        // A run prints its skips only; the progress line is cleared where it is drawn.
        printed_ = progress_.Shown() || request_.dryRun || plan.action == FilePlan::Skip;
        progress_.Clear();
        if (plan.action == FilePlan::Skip)
            ++skipped_;
        if (plan.action == FilePlan::Skip && plan.walked != nullptr && plan.reason == LinkSkipReason())
            walkSkipped_.push_back({plan.path, SkipReason::SymbolicLink});
        if (!request_.dryRun) {
            if (plan.action == FilePlan::Skip)
                console_.err << "quillmark-cli: " << CommandWord(request_.command) << ": "
                             << Displayable(plan.path + ": skipped, " + plan.reason) << '\n';
            return;
        }
        if (request_.json)
            console_.out << (planned_++ == 0 ? "[\n  " : ",\n  ") << PlanAsJson(plan);
        else
            Say(console_, plan.path + ": " + PlanAsText(plan));
    }

    bool MayHaveWaited() const override { return printed_; }

    // The files the job skipped (a name not ending in ".mp3", a link put in a file's place).
    int Skipped() const { return skipped_; }

    // The dry run's last line (the JSON array's end), with the job's counts; whether a file
    // would fail.
    bool Finish(const JobCounts& counts)
    {
        if (request_.json)
            console_.out << (planned_ == 0 ? "[]\n" : "\n]\n");
        else if (request_.command != Command::Strip && counts.processed == 0)
            Say(console_, "There were no MP3 files to handle!");
        else
            Say(console_, std::to_string(counts.processed) + " file(s) would be processed; nothing was changed.");
        return counts.failed > 0;
    }

private:
    const Request& request_;
    Console& console_;
    ProgressLine& progress_;
    std::vector<SkippedEntry>& walkSkipped_;
    int planned_ = 0;
    int skipped_ = 0;
    bool printed_ = true;  // the last plan's telling wrote to the console
};

// How many threads read the files of a show or detect: a few, where there are enough files for
// them to pay (a thread costs some files' reading to start); QUILLMARK_READERS sets the count.
int ReadersFor(int files)
{
    if (const std::optional<int> asked = ReaderThreadsAsked())
        return *asked;
    constexpr int kFilesForAReader = 16;
    return std::clamp(std::min(files / kFilesForAReader, ProcessorsAvailable()), 1, 4);
}

// One file of a show as a reader thread leaves it for the telling: its listing (lines or a JSON
// object), or why it could not be read. The buffers keep their room from file to file.
struct ShownFile {
    std::string path;
    std::string listing;
    std::string damage;   // a damaged block's words, told beside the listing
    std::string failure;  // the reason the file could not be read
    bool read = false;
};

// A file that cannot be read is added to failed, and the listing goes on. The files are read by a
// few threads at once (ReadInOrder) and told in their order, exactly as one thread tells them.
void ShowTags(const Request& request, const CommandFiles& files, Console& console, ProgressLine& progress,
              FailedFiles& failed)
{
    const auto readFile = [&](int index, ShownFile& shown) {
        shown.path = files.PathAgain(index);
        shown.listing.clear();
        FileLayout layout;
        try {
            layout = ReadFileLayout(shown.path);
        } catch (const IoError& error) {
            shown.read = false;
            shown.failure = error.reason();
            return;
        }
        shown.read = true;
        shown.damage = layout.end.damage;
        if (request.json)
            shown.listing = TagAsJson(shown.path, layout, request.looksLike);
        else
            AppendTagAsText(shown.listing, shown.path, layout, request.looksLike);
    };
    int told = 0;
    const auto tellFile = [&](int, ShownFile& shown) {
        if (!shown.read) {
            RefuseUnlookedOperand(request, shown.path);
            failed.push_back({shown.path, shown.failure});
        }
        progress.Clear();
        if (!shown.read)
            return;
        if (request.json)
            console.out << (told++ == 0 ? "\n  " : ",\n  ");
        console.out << shown.listing;
        // A damaged block is told beside the listing, which shows what was read before it.
        if (!shown.damage.empty())
            console.err << FileMessage(request.command, shown.path, shown.damage) << '\n';
    };
    const auto showAll = [&] {
        const int readers = ReadersFor(files.Count());
        ReadInOrder<ShownFile>(files.Count(), readers, 16 * static_cast<std::size_t>(readers), readFile, tellFile,
                               [&](int index) { progress.Update(index + 1, files.Count()); });
    };
    if (!request.json)
        return showAll();
    // The array is closed also when an error ends the listing, so that what was printed parses.
    console.out << "[";
    try {
        showAll();
    } catch (...) {
        console.out << "\n]\n";
        throw;
    }
    console.out << "\n]\n";
}

// "17 Rock", one a line; or a JSON array of {"number": 17, "name": "Rock"}.
void PrintGenres(bool json, Console& console)
{
    const auto& names = GenreNames();
    if (json)
        console.out << "[";
    for (int genre = 0; genre < kGenreCount; ++genre) {
        const std::string name = names[static_cast<std::size_t>(genre)];
        if (json)
            console.out << (genre == 0 ? "\n  " : ",\n  ") << "{\"number\": " << genre << ", \"name\": " << JsonString(name)
                        << "}";
        else
            console.out << genre << ' ' << name << '\n';
    }
    if (json)
        console.out << "\n]\n";
}

void PrintTransliterated(const std::vector<std::string>& names, TranslitScheme scheme, Console& console)
{
    for (const std::string& name : names) {
        const std::string file = FileNamePart(name);
        Say(console, name.substr(0, name.size() - file.size()) + TransliterateFileName(file, scheme).name);
    }
}

// A word of the command line as a POSIX shell would take it back: bare where it holds nothing the
// shell reads, else in single quotes.
std::string ShellWord(const std::string& word)
{
    const bool bare = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                              "0123456789_./=:,+-@%^") == std::string::npos;
    if (bare)
        return word;
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// What the user ran, as the journal keeps it.
std::string CommandLineText(const std::vector<std::string>& words)
{
    std::string text = "quillmark-cli";
    for (const std::string& word : words)
        text += " " + ShellWord(word);
    return text;
}

// The runs of the journal, oldest first: "ID  TIME  CHANGED/PLANNED  STATE  COMMAND", STATE being
// "done", "undone", "unclosed" (the run ended before its closing record: killed, or a journal that
// filled up) or "damaged" (a line of it failed its check); or a JSON array. Damaged lines are told
// on standard error, and make the exit status 1.
int PrintHistory(const Request& request, Console& console)
{
    const std::string path = JournalPathOfThisCopy();
    JournalContents contents;
    try {
        contents = ReadJournal(path);
    } catch (const IoError& error) {
        console.err << FileMessage(request.command, path, error.reason()) << '\n';
        return kFailed;
    }
    if (request.json)
        console.out << "[";
    int shown = 0;
    for (const JournalRun& run : contents.runs) {
        const bool damaged = contents.Damaged(run.id);
        const char* state = damaged ? "damaged" : run.undone ? "undone" : !run.closed ? "unclosed" : "done";
        if (request.json) {
            console.out << (shown++ == 0 ? "\n  " : ",\n  ") << "{\"id\": " << JsonString(run.id)
                        << ", \"time\": " << JsonString(UtcTimeText(run.startedAt))
                        << ", \"command\": " << JsonString(run.command) << ", \"changed\": " << run.changed.size()
                        << ", \"planned\": " << run.changes.size() << ", \"undone\": " << (run.undone ? "true" : "false")
                        << ", \"closed\": " << (run.closed ? "true" : "false")
                        << ", \"damaged\": " << (damaged ? "true" : "false")
                        << ", \"undoes\": " << (run.undoes.empty() ? std::string("null") : JsonString(run.undoes)) << "}";
        } else {
            console.out << Displayable(run.id + "  " + UtcTimeText(run.startedAt) + "  " +
                                       std::to_string(run.changed.size()) + "/" + std::to_string(run.changes.size()) +
                                       "  " + state + "  " + run.command)
                        << '\n';
        }
    }
    if (request.json)
        console.out << (shown == 0 ? "]\n" : "\n]\n");
    for (const std::string& damage : contents.damage)
        console.err << FileMessage(request.command, path, damage) << '\n';
    return contents.damage.empty() ? kDone : kFailed;
}

// failed gathers the files the job could not do; failing is set where a dry run foresees one.
// Returns how many files the job skipped.
int RunJob(const Request& request, const TagSettings& settings, const CommandFiles& files, Console& console,
           ProgressLine& progress, FailedFiles& failed, bool& failing, std::vector<SkippedEntry>& walkSkipped,
           const std::string& commandLine)
{
    TerminalMessageBox box(console, progress);
    PlanPrinter printer(request, console, progress, walkSkipped);
    JobOptions options;
    options.goOnPastFailures = true;  // unlike the window: every file is tried, and each failure told
    options.anyCaseExtension = request.anyCase;
    options.dryRun = request.dryRun;
    options.listener = &printer;
    options.times = request.preserveTime ? FileTimes::Keep : FileTimes::Update;
    options.names = request.names;
    if (!request.noJournal)
        options.journal = JournalRequest{JournalPathOfThisCopy(), commandLine, {}};
    JobCounts counts;
    switch (request.command) {
    case Command::Tag:
        counts = WriteTags(settings, files, box, failed, options);
        break;
    case Command::Edit:
    case Command::Recode:
        counts = EditTags(request.edit, files, box, failed, options);
        break;
    case Command::Strip:
        counts = StripTags(files, box, failed, options);
        break;
    case Command::Detect: {
        PrintingFileList list(console, progress, files, request.json);
        options.beforeFailing = [&request](const std::string& path) { RefuseUnlookedOperand(request, path); };
        options.readers = ReadersFor(files.Count());
        // A query writes nothing: a file the user may only read is answered too.
        ListEncoders(files, list, options, &failed, ProbeAccess::ReadOnly);
        break;
    }
    case Command::Show:
        ShowTags(request, files, console, progress, failed);
        break;
    case Command::Help:
    case Command::Version:
    case Command::Translit:
    case Command::Genres:
    case Command::History:
    case Command::Undo:
        break;
    }
    if (request.dryRun && printer.Finish(counts))
        failing = true;
    // The run would stop before its first change: the dry run says why, and fails as the run would.
    if (request.dryRun && !counts.journalRefusal.empty()) {
        console.out.flush();
        console.err << "quillmark-cli: " << CommandWord(request.command) << ": " << Displayable(counts.journalRefusal)
                    << '\n';
        failing = true;
    }
    return printer.Skipped();
}

// The last line after a run with failures: how many of the files worked on (those not skipped)
// failed, the files changed but not renamed or without their times among them.
void ReportFailureCount(const Request& request, const FailedFiles& failed, int workedOn, Console& console)
{
    if (failed.empty())
        return;
    console.err << "quillmark-cli: " << CommandWord(request.command) << ": " << failed.size() << " of " << workedOn
                << " file(s) failed\n";
}

} // namespace

std::string WindowSettingsPath()
{
    return SettingsPathOfCopy(JoinPath(DirectoryPart(ExecutablePath()), "quillmark"), FoldersOfThisUser());
}

int RunCommandLine(const std::vector<std::string>& words, Console& console)
{
    Request request;
    CollectedFiles collected;
    TagSettings settings;
    try {
        request = ParseCommandLine(words);
        switch (request.command) {
        case Command::Help:
            console.out << (request.fullHelp ? FullHelpText() : HelpText(request.helpOf));
            return kDone;
        case Command::Genres:
            PrintGenres(request.json, console);
            return kDone;
        case Command::History:
            return PrintHistory(request, console);
        case Command::Version:
            console.out << "quillmark-cli " << QUILLMARK_VERSION << '\n'
                        << "Copyright (c) 2026 Velmora Software\n"
                           "License MIT: <https://opensource.org/licenses/MIT>.\n"
                           "This is free software: you are free to change and redistribute it.\n"
                           "There is NO WARRANTY, to the extent permitted by law.\n";
            return kDone;
        case Command::Translit:
            PrintTransliterated(request.operands, request.names.scheme, console);
            return kDone;
        case Command::Undo:
            return RunUndo(request, CommandLineText(words), console);
        default:
            break;
        }
        try {
            collected = CollectCommandPaths(request);
        } catch (const UsageError& error) {
            // "PATH: No such file or directory": a message about a file, which names the command.
            throw UsageError(CommandWord(request.command) + ": " + error.what());
        }
        if (request.command == Command::Tag)
            settings = SettingsFor(request);
    } catch (const UsageError& error) {
        console.err << "quillmark-cli: " << Displayable(error.what())
                    << "\nTry 'quillmark-cli --help' for more information.\n";
        return kUsage;
    } catch (const IoError& error) {
        console.err << FileMessage(request.command, error.path(), error.reason()) << '\n';
        return kFailed;
    }

    ReportWalkSkipped(request, collected, console);
    ProgressLine progress(console.err, console.progress);
    const CommandFiles files(std::move(collected.files), progress);
    FailedFiles failed;
    bool failing = false;
    // The files that failed before an I/O error stopped the job are told first, in the order of
    // the files, then the error.
    const auto stopped = [&](const std::string& message) {
        progress.Clear();
        console.out.flush();
        ReportFailures(request, failed, console);
        ReportWalkSkips(request, collected, console);
        console.err << message << '\n';
        return kFailed;
    };
    int skipped = 0;
    try {
        skipped = RunJob(request, settings, files, console, progress, failed, failing, collected.skipped,
                         CommandLineText(words));
    } catch (const IoError& error) {
        return stopped(FileMessage(request.command, error.path(), error.reason()));
    } catch (const UsageError& error) {
        // A path show or detect took unlooked names no file: the usage error, alone, as before
        // any file was read; what was shown of the files before it stays shown.
        progress.Clear();
        console.out.flush();
        console.err << "quillmark-cli: " << Displayable(error.what())
                    << "\nTry 'quillmark-cli --help' for more information.\n";
        return kUsage;
    } catch (const std::exception& error) {
        return stopped("quillmark-cli: " + CommandWord(request.command) + ": " + Displayable(error.what()));
    }
    progress.Clear();
    console.out.flush();
    ReportFailures(request, failed, console);
    ReportWalkSkips(request, collected, console);
    ReportFailureCount(request, failed, files.Count() - skipped, console);
    return failed.empty() && !failing ? kDone : kFailed;
}

} // namespace quillmark::cli
