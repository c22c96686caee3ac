#include "cli/Commands.h"

#include "cli/CommandLine.h"
#include "cli/FileArguments.h"
#include "cli/TagView.h"
#include "platform/FileSystem.h"
#include "platform/IoError.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "platform/TextRoutines.h"
#include "processing/Quillmark_Processing.h"
#include "processing/Settings.h"
#include "translit/Translit.h"

#include <exception>

namespace quillmark::cli {
namespace {

void Say(Console& console, const std::string& line)
{
    console.out << line << '\n';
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
    // The window would start from defaults; here a missing file is far likelier a mistyped name.
    if (!FileExists(path))
        throw UsageError("--settings: there is no settings file '" + path + "'");
    return ReadTagSettings(SettingsFile(path));
}

// The tagging job's walk, told instead of done: the same filter, helpers and tag test, so that a
// file the job would stop at (read-only, too short) stops the dry run too.
void DryRunTag(const TagSettings& settings, const CommandFiles& files, Console& console, ProgressLine& progress)
{
    int processed = 0;
    for (int i = 0; i < files.Count(); ++i) {
        const std::string path = files.Path(i);
        progress.Clear();
        if (ExtensionOf(path) != ".mp3") {
            Say(console, path + ": skipped, its name does not end in \".mp3\"");
            continue;
        }
        std::string change = HasTag(path) ? "would overwrite its tag" : "would append a tag";
        const std::string hostName = FileNamePart(path);
        if (settings.appendFileName) {
            const std::string name = NameToCp1251(hostName).cp1251;
            const std::string title = TitleFromFileName(name).substr(0, TagRecord::kTextWidth);
            change += ", title \"" + ForTerminal(title) + "\"";
            if (settings.writeV11)
                change += ", track " + std::to_string(TrackFromFileName(name) & 0xFF);
        }
        if (settings.translitFileName) {
            const std::string newName = TransliteratedFileName(hostName);
            if (newName != hostName && FileExists(JoinPath(DirectoryPart(path), newName)))
                change += ", then keep its name: \"" + newName + "\" exists";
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
// is cleared, so whether it has a tag stays open.
void DryRunStrip(const CommandFiles& files, Console& console, ProgressLine& progress)
{
    for (int i = 0; i < files.Count(); ++i) {
        const std::string path = files.Path(i);
        progress.Clear();
        const std::string target = ResolveLinks(path);
        const auto attributes = GetFileAttributes(target);
        std::string change;
        if (attributes && IsReadOnly(*attributes)) {
            change = "would clear its read-only attribute, then remove its tag if it has one";
        } else {
            try {
                change = HasTag(target) ? "would remove its tag" : "has no tag, unchanged";
            } catch (const IoError& error) {
                change = "unchanged, " + ErrorText(error);
            }
        }
        Say(console, path + ": " + change);
    }
    Say(console, std::to_string(files.Count()) + " file(s) would be processed; nothing was changed.");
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

void RunJob(const Request& request, const TagSettings& settings, const CommandFiles& files, Console& console,
            ProgressLine& progress)
{
    TerminalMessageBox box(console, progress);
    switch (request.command) {
    case Command::Tag:
        if (request.dryRun)
            DryRunTag(settings, files, console, progress);
        else if (settings.writeV11)
            WriteTagsV11(settings, files, box);
        else
            WriteTagsV1(settings, files, box);
        break;
    case Command::Strip:
        if (request.dryRun)
            DryRunStrip(files, console, progress);
        else
            StripTags(files, box);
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
    return SettingsPathFor(JoinPath(DirectoryPart(ExecutablePath()), "quillmark"));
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
            console.out << "quillmark-cli " << QUILLMARK_VERSION << '\n';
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
        console.err << "quillmark-cli: " << error.what() << "\nTry 'quillmark-cli --help' for more information.\n";
        return kUsage;
    } catch (const IoError& error) {
        console.err << "quillmark-cli: " << ErrorText(error) << '\n';
        return kIoError;
    }

    ProgressLine progress(console.err, console.progress);
    const CommandFiles files(std::move(paths), progress);
    try {
        RunJob(request, settings, files, console, progress);
    } catch (const IoError& error) {
        progress.Clear();
        console.out.flush();
        console.err << "quillmark-cli: " << ErrorText(error) << '\n';
        return kIoError;
    } catch (const std::exception& error) {
        progress.Clear();
        console.out.flush();
        console.err << "quillmark-cli: " << error.what() << '\n';
        return kIoError;
    }
    progress.Clear();
    console.out.flush();
    return kDone;
}

} // namespace quillmark::cli
