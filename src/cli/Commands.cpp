#include "cli/Commands.h"

#include "cli/CommandLine.h"
#include "cli/FileArguments.h"
#include "cli/Printable.h"
#include "cli/TagView.h"
#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/IoError.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "platform/TextRoutines.h"
#include "processing/Quillmark_Processing.h"
#include "processing/Settings.h"
#include "processing/SettingsLocation.h"
#include "translit/Translit.h"

#include <exception>

namespace quillmark::cli {
namespace {

// Every line the commands print goes through Displayable: it holds names and tag texts.
void Say(Console& console, const std::string& line)
{
    console.out << Displayable(line) << '\n';
}

std::string ErrorText(const IoError& error)
{
    return "cannot " + error.operation() + " '" + error.path() + "': " + error.reason();
}

TagSettings SettingsFor(const Request& request)
{
    if (!request.fromSettingsFile)
        return request.tag;
    const std::string path = request.settingsPath.empty() ? WindowSettingsPath() : request.settingsPath;
    // The window would start from defaults; here a missing file is far likelier a mistyped name,
    // and an unreadable one would overwrite every tag with empty fields.
    if (!FileExists(path))
        throw UsageError("--settings: there is no settings file '" + path + "'");
    // The read-only open refuses what is no regular file (a folder, a FIFO) and says why it cannot
    // open the rest ("Permission denied").
    try {
        File::OpenForReading(path).Close();
    } catch (const IoError& error) {
        throw UsageError("--settings: cannot read the settings file '" + path + "': " + error.reason());
    }
    const SettingsFile file(path);
    if (file.tooLarge())
        throw UsageError("--settings: the settings file '" + path + "' is larger than 1 MiB");
    return ReadTagSettings(file);
}

// Only tag and strip have files that fail and let the job go on.
const char* CommandName(Command command)
{
    return command == Command::Strip ? "strip" : "tag";
}

// One line on standard error for every file the job could not do: "quillmark-cli: strip: PATH: reason".
void ReportFailures(const Request& request, const FailedFiles& failed, Console& console)
{
    for (const FileFailure& failure : failed) {
        console.err << "quillmark-cli: " << CommandName(request.command) << ": "
                    << Displayable(failure.path + ": " + (failure.tagged ? "tagged, not renamed: " : "") + failure.reason)
                    << '\n';
    }
}

// The tagging job's walk, told instead of done: the same filter, helpers and tag test. A file the
// job would stop at (read-only, too short) or leave unrenamed is told as such, the walk goes on to
// tell the rest, and the run then ends with status 1 (failing is set).
void DryRunTag(const TagSettings& settings, const CommandFiles& files, Console& console, ProgressLine& progress,
               bool& failing)
{
    int processed = 0;
    for (int i = 0; i < files.Count(); ++i) {
        const std::string path = files.Path(i);
        progress.Clear();
        if (ExtensionOf(path) != ".mp3") {
            Say(console, path + ": skipped, its name does not end in \".mp3\"");
            continue;
        }
        std::string change;
        try {
            change = HasTag(path) ? "would overwrite its tag" : "would append a tag";
        } catch (const IoError& error) {
            Say(console, path + ": would fail: " + error.reason());
            failing = true;
            continue;
        }
        const std::string hostName = FileNamePart(path);
        if (settings.appendFileName) {
            const std::string name = NameToCp1251(hostName).cp1251;
            const std::string title = TitleFromFileName(name).substr(0, TagRecord::kTextWidth);
            change += ", title \"" + ForTerminal(title) + "\"";
            if (settings.writeV11)
                change += ", track " + std::to_string(TrackFromFileName(name) & 0xFF);
        }
        if (settings.translitFileName) {
            const auto [newName, keptBecause] = TransliterateFileName(hostName);
            if (!keptBecause.empty()) {
                change += ", then keep its name: " + keptBecause;
                failing = true;
            } else if (newName != hostName && FileExists(JoinPath(DirectoryPart(path), newName))) {
                change += ", then keep its name: \"" + newName + "\" exists";
                failing = true;
            }
            else if (newName != hostName)
                change += ", then rename it to \"" + newName + "\"";
        }
        Say(console, path + ": " + change);
        ++processed;
    }
    if (processed == 0)
        Say(console, "There were no MP3 files to handle!");
    else
        Say(console, std::to_string(processed) + " file(s) would be processed; nothing was changed.");
}

// RemoveTag's steps, told instead of done. A read-only file cannot be opened before its attribute
// is cleared, so whether it has a tag stays open. A path the removal would fail at is told as such,
// and the run then ends with status 1 (failing is set).
void DryRunStrip(const CommandFiles& files, Console& console, ProgressLine& progress, bool& failing)
{
    int done = 0;
    for (int i = 0; i < files.Count(); ++i) {
        const std::string path = files.Path(i);
        progress.Clear();
        const std::string target = ResolveLinks(path);
        const PathKind kind = KindOf(target);
        const auto attributes = GetFileAttributes(target);
        std::string change;
        if (kind.kind == PathKind::Unknown) {
            change = "would fail: " + kind.failure;
        } else if (kind.kind == PathKind::Other) {
            change = "would fail: not a regular file";
        } else if (kind.kind == PathKind::Directory) {
            change = "a folder, unchanged";
        } else if (attributes && IsReadOnly(*attributes)) {
            change = "would clear its read-only attribute, then remove its tag if it has one";
        } else {
            try {
                change = ReadTrailingTag(target) ? "would remove its tag" : "has no tag, unchanged";
            } catch (const IoError& error) {
                change = "would fail: " + error.reason();
            }
        }
        if (change.rfind("would fail: ", 0) == 0)
            failing = true;
        else
            ++done;
        Say(console, path + ": " + change);
    }
    Say(console, std::to_string(done) + " file(s) would be processed; nothing was changed.");
}

void ShowTags(const Request& request, const CommandFiles& files, Console& console, ProgressLine& progress)
{
    if (!request.json) {
        for (int i = 0; i < files.Count(); ++i) {
            const std::string path = files.Path(i);
            const auto tag = ReadTrailingTag(path);
            progress.Clear();
            console.out << TagAsText(path, tag);
        }
        return;
    }
    // The array is closed also when an error ends the listing, so that what was printed parses.
    console.out << "[";
    try {
        for (int i = 0; i < files.Count(); ++i) {
            const std::string path = files.Path(i);
            const auto tag = ReadTrailingTag(path);
            progress.Clear();
            console.out << (i == 0 ? "\n  " : ",\n  ") << TagAsJson(path, tag);
        }
    } catch (...) {
        console.out << "\n]\n";
        throw;
    }
    console.out << "\n]\n";
}

void PrintTransliterated(const std::vector<std::string>& names, Console& console)
{
    for (const std::string& name : names) {
        const std::string file = FileNamePart(name);
        Say(console, name.substr(0, name.size() - file.size()) + TransliteratedFileName(file));
    }
}

// failed gathers the files the job could not do; failing is set where a dry run finds one.
void RunJob(const Request& request, const TagSettings& settings, const CommandFiles& files, Console& console,
            ProgressLine& progress, FailedFiles& failed, bool& failing)
{
    TerminalMessageBox box(console, progress);
    switch (request.command) {
    case Command::Tag:
        if (request.dryRun)
            DryRunTag(settings, files, console, progress, failing);
        else if (settings.writeV11)
            WriteTagsV11(settings, files, box, failed);
        else
            WriteTagsV1(settings, files, box, failed);
        break;
    case Command::Strip:
        if (request.dryRun)
            DryRunStrip(files, console, progress, failing);
        else
            StripTags(files, box, failed);
        break;
    case Command::Detect: {
        PrintingFileList list(console, progress, files);
        ListEncoders(files, list);
        break;
    }
    case Command::Show:
        ShowTags(request, files, console, progress);
        break;
    case Command::Help:
    case Command::Version:
    case Command::Translit:
        break;
    }
}

} // namespace

std::string WindowSettingsPath()
{
    return SettingsPathOfCopy(JoinPath(DirectoryPart(ExecutablePath()), "quillmark"), FoldersOfThisUser());
}

int RunCommandLine(const std::vector<std::string>& words, Console& console)
{
    Request request;
    std::vector<std::string> paths;
    TagSettings settings;
    try {
        request = ParseCommandLine(words);
        switch (request.command) {
        case Command::Help:
            console.out << HelpText();
            return kDone;
        case Command::Version:
            console.out << "quillmark-cli " << QUILLMARK_VERSION << '\n'
                        << "Copyright (c) 2026 Velmora Software\n"
                           "License MIT: <https://opensource.org/licenses/MIT>.\n"
                           "This is free software: you are free to change and redistribute it.\n"
                           "There is NO WARRANTY, to the extent permitted by law.\n";
            return kDone;
        case Command::Translit:
            PrintTransliterated(request.operands, console);
            return kDone;
        default:
            break;
        }
        paths = CollectFiles(request.operands, request.recursive);
        if (request.command == Command::Tag)
            settings = SettingsFor(request);
    } catch (const UsageError& error) {
        console.err << "quillmark-cli: " << Displayable(error.what())
                    << "\nTry 'quillmark-cli --help' for more information.\n";
        return kUsage;
    } catch (const IoError& error) {
        console.err << "quillmark-cli: " << Displayable(ErrorText(error)) << '\n';
        return kFailed;
    }

    ProgressLine progress(console.err, console.progress);
    const CommandFiles files(std::move(paths), progress);
    FailedFiles failed;
    bool failing = false;
    // The files that failed before an I/O error stopped the job are told first, in the order of
    // the files, then the error.
    const auto stopped = [&](const std::string& message) {
        progress.Clear();
        console.out.flush();
        ReportFailures(request, failed, console);
        console.err << "quillmark-cli: " << Displayable(message) << '\n';
        return kFailed;
    };
    try {
        RunJob(request, settings, files, console, progress, failed, failing);
    } catch (const IoError& error) {
        return stopped(ErrorText(error));
    } catch (const std::exception& error) {
        return stopped(error.what());
    }
    progress.Clear();
    console.out.flush();
    ReportFailures(request, failed, console);
    return failed.empty() && !failing ? kDone : kFailed;
}

} // namespace quillmark::cli
