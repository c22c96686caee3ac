// SPDX-License-Identifier: MIT
#include "cli/CommandLine.h"

#include "platform/HostSystem.h"
#include "text/TextCodec.h"
#include "text/TextRoutines.h"
#include "processing/Genres.h"
#include "processing/ListPositions.h"
#include "tagstore/ID3v1Tag.h"

#include <algorithm>
#include <optional>

namespace quillmark::cli {
namespace {

enum CommandBit : unsigned { kTag = 1, kStrip = 2, kDetect = 4, kShow = 8, kTranslit = 16, kEdit = 32 };

struct CommandName {
    const char* name;
    Command command;
    CommandBit bit;
};

constexpr CommandName kCommands[] = {
    {"tag", Command::Tag, kTag},          {"edit", Command::Edit, kEdit},  {"strip", Command::Strip, kStrip},
    {"detect", Command::Detect, kDetect}, {"show", Command::Show, kShow},
    {"translit", Command::Translit, kTranslit},
};

enum class Takes { Nothing, Value, OptionalFile };

struct OptionSpec {
    const char* name;
    Takes takes;
    unsigned commands;
};

constexpr OptionSpec kOptions[] = {
    {"--v11", Takes::Nothing, kTag | kEdit},
    {"--v1", Takes::Nothing, kEdit},
    {"--title", Takes::Value, kTag | kEdit},
    {"--artist", Takes::Value, kTag | kEdit},
    {"--album", Takes::Value, kTag | kEdit},
    {"--year", Takes::Value, kTag | kEdit},
    {"--comment", Takes::Value, kTag | kEdit},
    {"--genre", Takes::Value, kTag | kEdit},
    {"--track", Takes::Value, kTag | kEdit},
    {"--from-name", Takes::Nothing, kTag | kEdit},
    {"--translit", Takes::Nothing, kTag | kEdit},
    {"--settings", Takes::OptionalFile, kTag},
    {"--dry-run", Takes::Nothing, kTag | kEdit | kStrip},
    {"--recursive", Takes::Nothing, kTag | kEdit | kStrip | kDetect | kShow},
    {"--any-case", Takes::Nothing, kTag | kEdit | kStrip | kDetect | kShow},
    {"--preserve-time", Takes::Nothing, kTag | kEdit | kStrip},
    {"--json", Takes::Nothing, kTag | kEdit | kStrip | kDetect | kShow},
};

std::string Quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

bool IsDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Decimal digits only: the "$1F" forms of the settings file are not what a terminal user types.
std::optional<int> ByteNumber(std::string_view text)
{
    if (!IsDigits(text) || text.size() > 3)
        return std::nullopt;
    int value = 0;
    for (const char c : text)
        value = value * 10 + (c - '0');
    if (value > 255)
        return std::nullopt;
    return value;
}

// The optional file of --settings is only taken from the next word when that names an INI file;
// anything else is the first file to tag. "--settings=FILE" is always unambiguous.
bool NamesIniFile(std::string_view word)
{
    return word.size() > 4 && EqualsIgnoringAsciiCase(word.substr(word.size() - 4), ".ini");
}

// The UTF-8 characters of a valid UTF-8 text, one string each.
std::vector<std::string_view> Utf8Characters(std::string_view text)
{
    std::vector<std::string_view> characters;
    std::size_t start = 0;
    for (std::size_t i = 1; i <= text.size(); ++i) {
        if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            characters.push_back(text.substr(start, i - start));
            start = i;
        }
    }
    return characters;
}

struct GivenValues {
    std::optional<std::string> title, artist, album, comment, year, genre, track;
    bool v1 = false, v11 = false, fromName = false, translit = false;
    std::vector<std::string> valueOptions;  // in the order given, for --settings' complaint
};

void Apply(const OptionSpec& option, const std::optional<std::string>& value, Request& request, GivenValues& given)
{
    const std::string_view name = option.name;
    if (name == "--dry-run")
        request.dryRun = true;
    else if (name == "--recursive")
        request.recursive = true;
    else if (name == "--json")
        request.json = true;
    else if (name == "--any-case")
        request.anyCase = true;
    else if (name == "--preserve-time")
        request.preserveTime = true;
    else if (name == "--settings") {
        request.fromSettingsFile = true;
        request.settingsPath = value.value_or("");
    } else {
        given.valueOptions.emplace_back(name);
        if (name == "--v11") given.v11 = true;
        else if (name == "--v1") given.v1 = true;
        else if (name == "--from-name") given.fromName = true;
        else if (name == "--translit") given.translit = true;
        else if (name == "--title") given.title = value;
        else if (name == "--artist") given.artist = value;
        else if (name == "--album") given.album = value;
        else if (name == "--comment") given.comment = value;
        else if (name == "--year") given.year = value;
        else if (name == "--genre") given.genre = value;
        else if (name == "--track") given.track = value;
    }
}

// "" is genre 255, which means none.
int GenreOrNone(std::string_view text)
{
    return text.empty() ? 255 : GenreOf(text);
}

// "" is track 0, which means none.
int TrackOf(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto track = ByteNumber(text);
    if (!track)
        throw UsageError("--track: " + Quoted(text) + " is not a track number from 0 to 255");
    return *track;
}

// --from-name gives title and track from each file's name, for tag and edit alike.
void CheckFromName(const GivenValues& given)
{
    if (given.fromName && given.title)
        throw UsageError("--title and --from-name: the title comes from each file's name");
    if (given.fromName && given.track)
        throw UsageError("--track and --from-name: the track comes from each file's name");
}

void CheckTagValues(const GivenValues& given, Request& request)
{
    if (request.fromSettingsFile && !given.valueOptions.empty())
        throw UsageError("--settings takes every value and option from the settings file; leave out " +
                         given.valueOptions.front());
    if (given.track && !given.v11)
        throw UsageError("--track needs --v11: an ID3v1 tag has no track number");
    CheckFromName(given);

    TagSettings& tag = request.tag;
    tag.writeV11 = given.v11;
    tag.appendFileName = given.fromName;
    tag.translitFileName = given.translit;
    if (given.title)
        tag.title = FieldText("--title", *given.title, TagRecord::kTextWidth);
    if (given.artist)
        tag.artist = FieldText("--artist", *given.artist, TagRecord::kTextWidth);
    if (given.album)
        tag.album = FieldText("--album", *given.album, TagRecord::kTextWidth);
    if (given.comment)
        tag.comment = FieldText("--comment", *given.comment,
                                TagRecord::CommentWidth(given.v11));
    // An empty value clears a field, as it does for edit: no year, genre 255 (none), track 0.
    if (given.year)
        tag.yearIndex = given.year->empty() ? 0 : YearIndexOf(*given.year);
    if (given.genre)
        tag.genreIndex = GenreOrNone(*given.genre);
    if (given.track)
        tag.trackIndex = TrackOf(*given.track);
}

void CheckEditValues(const GivenValues& given, Request& request)
{
    if (given.v1 && given.v11)
        throw UsageError("--v1 and --v11: a tag has one form");
    CheckFromName(given);
    if (given.valueOptions.empty())
        throw UsageError("edit needs a field to change (--title, --artist, --album, --year, --comment, --genre, "
                         "--track, --from-name), --v1, --v11 or --translit");

    TagEdit& edit = request.edit;
    edit.form = given.v1 ? TagEdit::Form::V1 : given.v11 ? TagEdit::Form::V11 : TagEdit::Form::Keep;
    edit.titleFromName = given.fromName;
    edit.translitFileName = given.translit;
    if (given.title)
        edit.title = FieldText("--title", *given.title, TagRecord::kTextWidth);
    if (given.artist)
        edit.artist = FieldText("--artist", *given.artist, TagRecord::kTextWidth);
    if (given.album)
        edit.album = FieldText("--album", *given.album, TagRecord::kTextWidth);
    if (given.year)
        edit.year = YearTextOf(*given.year);
    if (given.genre)
        edit.genre = GenreOrNone(*given.genre);
    if (given.track) {
        edit.track = TrackOf(*given.track);
        if (given.v1 && *edit.track != 0)
            throw UsageError("--track and --v1: an ID3v1 tag has no track number");
    }
    // The widest comment a tag can hold; a file whose tag stays ID3v1.1 takes 28 (its plan says so).
    if (given.comment)
        edit.comment = FieldText("--comment", *given.comment,
                                 TagRecord::CommentWidth(given.v11 || (edit.track && *edit.track != 0)));
}

} // namespace

std::string FieldText(std::string_view option, std::string_view utf8, std::size_t width)
{
    const std::string name(option);
    if (!IsValidUtf8(utf8))
        throw UsageError(name + ": the text is not valid UTF-8");
    bool lossless = true;
    const std::string bytes = Utf8ToCp1251(utf8, &lossless);
    if (!lossless) {
        // Each character became one byte, so the n-th byte stands for the n-th character.
        const auto characters = Utf8Characters(utf8);
        for (std::size_t i = 0; i < characters.size(); ++i) {
            if (bytes[i] == '?' && characters[i] != "?")
                throw UsageError(name + ": \"" + std::string(characters[i]) + "\" cannot be written in Windows-1251");
        }
    }
    if (bytes.size() > width)
        throw UsageError(name + ": " + std::to_string(bytes.size()) + " characters, but the field holds " +
                         std::to_string(width));
    return bytes;
}

std::string YearTextOf(std::string_view text)
{
    if (text.empty())
        return {};
    if (text.size() != 4 || !IsDigits(text) || text[0] == '0')
        throw UsageError("--year: " + Quoted(text) + " is not a four-digit year");
    return std::string(text);
}

int YearIndexOf(std::string_view text)
{
    if (text.size() != 4 || !IsDigits(text) || text[0] == '0')
        throw UsageError("--year: " + Quoted(text) + " is not a four-digit year");
    const int year = std::stoi(std::string(text));
    if (PositionOfYear(year) == 0)
        throw UsageError("--year: " + std::string(text) + " cannot be written: its place in the year list means no year");
    return PositionOfYear(year);
}

int GenreOf(std::string_view text)
{
    if (IsDigits(text)) {
        if (const auto number = ByteNumber(text))
            return *number;
        throw UsageError("--genre: " + Quoted(text) + " is not a genre number from 0 to 255");
    }
    const auto& names = GenreNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (EqualsIgnoringAsciiCase(text, names[i]))
            return static_cast<int>(i);
    }
    throw UsageError("--genre: " + Quoted(text) + " is neither a genre number (0 to 255) nor a genre name");
}

std::string CommandWord(Command command)
{
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const CommandName& c) { return c.command == command; });
    return found == std::end(kCommands) ? "quillmark-cli" : found->name;
}

Request ParseCommandLine(const std::vector<std::string>& words)
{
    Request request;
    if (words.empty())
        throw UsageError("no command given");
    const std::string& first = words.front();
    if (first == "--help" || first == "-h")
        return request;
    if (first == "--version") {
        request.command = Command::Version;
        return request;
    }
    const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                      [&](const CommandName& c) { return first == c.name; });
    if (command == std::end(kCommands)) {
        if (!first.empty() && first[0] == '-')
            throw UsageError("the command comes first: tag, edit, strip, detect, show or translit, not " + Quoted(first));
        throw UsageError("unknown command " + Quoted(first));
    }
    request.command = command->command;

    GivenValues given;
    bool onlyOperands = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (onlyOperands || word.size() < 2 || word[0] != '-') {
            request.operands.push_back(word);
            continue;
        }
        if (word == "--") {
            onlyOperands = true;
            continue;
        }
        if (word == "--help" || word == "-h") {
            request = Request{};
            return request;
        }
        if (word == "--version") {
            request = Request{};
            request.command = Command::Version;
            return request;
        }
        const auto equals = word.find('=');
        const std::string name = word.substr(0, equals);
        std::optional<std::string> value;
        if (equals != std::string::npos)
            value = word.substr(equals + 1);

        const auto option = std::find_if(std::begin(kOptions), std::end(kOptions),
                                         [&](const OptionSpec& o) { return name == o.name; });
        if (name.rfind("--", 0) != 0 || option == std::end(kOptions))
            throw UsageError("unknown option " + Quoted(name));
        if ((option->commands & command->bit) == 0)
            throw UsageError(name + " is not an option of " + command->name);
        switch (option->takes) {
        case Takes::Nothing:
            if (value)
                throw UsageError(name + " takes no value");
            break;
        case Takes::Value:
            if (!value) {
                if (i + 1 >= words.size())
                    throw UsageError(name + " needs a value");
                value = words[++i];
            }
            break;
        case Takes::OptionalFile:
            if (!value && i + 1 < words.size() && NamesIniFile(words[i + 1]))
                value = words[++i];
            if (value && value->empty())
                throw UsageError(name + "= needs a file name");
            break;
        }
        Apply(*option, value, request, given);
    }

    if (request.command == Command::Tag)
        CheckTagValues(given, request);
    if (request.command == Command::Edit)
        CheckEditValues(given, request);
    if (request.json && request.command != Command::Show && request.command != Command::Detect && !request.dryRun)
        throw UsageError(std::string("--json with ") + command->name + " needs --dry-run: it prints the plan");
    if (request.operands.empty())
        throw UsageError(request.command == Command::Translit ? "no names given" : "no files given");
    return request;
}

std::string HelpText()
{
    // Where --settings looks by default: every Windows copy keeps its settings beside it.
    const std::string settingsDefault = kWindowsHost ? R"(
                        instead of the options (default: quillmark.ini beside the program,
                        where every Windows copy keeps its settings)
)" : R"(
                        instead of the options (default: quillmark.ini beside the program, or
                        for an installed copy $XDG_CONFIG_HOME/quillmark/quillmark.ini,
                        ~/.config/quillmark/quillmark.ini when that is not set)
)";
    // The examples in the way paths are written on the system the program runs on.
    const std::string examples = kWindowsHost ? R"(
Examples:
  quillmark-cli tag --v11 --from-name --artist "Кино" --year 1989 --recursive C:\Music\Kino
  quillmark-cli show --json "C:\Music\Kino\01 - Группа крови.mp3"
  quillmark-cli strip --recursive D:\Podcasts
)" : R"(
Examples:
  quillmark-cli tag --v11 --from-name --artist 'Кино' --year 1989 --recursive ~/Music/Kino
  quillmark-cli show --json ~/Music/Kino/01*.mp3
  quillmark-cli strip --recursive ~/Podcasts
)";
    return R"(Usage: quillmark-cli COMMAND [OPTION]... [--] FILE...
Write, remove and read the ID3v1 / ID3v1.1 tag at the end of MP3 files.

Commands:
  tag FILE...        write a complete new tag into every ".mp3" file
  edit FILE...       change only the fields given in the tag of every ".mp3" file
  strip FILE...      cut the tag off every file
  detect FILE...     print each ".mp3" file with a guess of its encoder
  show FILE...       print the tag of each file
  translit NAME...   print what --translit would rename each name to

Options of tag:
      --title TEXT      title (30 characters)
      --artist TEXT     artist (30 characters)
      --album TEXT      album (30 characters)
      --year YYYY       year, four digits; no year without it
      --comment TEXT    comment (30 characters, 28 with --v11)
      --genre N|NAME    genre by number (0 to 255) or by name in any case; 0 (Blues) without it
      --v11             write an ID3v1.1 tag, which holds a track number
      --track N         track number, 0 to 255 (needs --v11)
      --from-name       take title and track from each file's name ("01 - Intro.mp3")
      --translit        then rename each file, its Cyrillic name written in Latin letters
      --settings[=INI]  take every value and option from the window's settings file)" + settingsDefault + R"(Options of edit (the options of tag's fields, and --from-name and --translit, as for tag):
                        every field not given keeps its bytes; an empty value clears one
                        (--year '' no year, --genre '' 255 none, --track '' 0); a file
                        without a tag gets one of only the fields given (genre 255)
      --v1              make the tag ID3v1 (its track goes)
      --v11             make the tag ID3v1.1 (its comment keeps 28 characters); without
                        either an ID3v1.1 tag stays ID3v1.1, and --track N makes one
Options of tag, edit and strip:
      --dry-run         say per file what would change, with the tag it would write, and
                        change nothing; exit status 1 where a file would fail (also an
                        append-only or immutable file or folder, a tag that needs a block of
                        a full disk), and the count the run will show. A disk that fills up
                        in between is the one failure it cannot foresee
      --json            with --dry-run: the plan as a JSON array, one object per file
      --preserve-time   give each file changed back its access and modification times, also
                        after a change that failed and was undone, and read the others
                        without moving their access time; Ctrl-C waits until they are back.
                        A file whose times cannot be set (another user's) is told "tagged,
                        times not kept: REASON" ("removed, ..."), its change made and counted
Options of tag, edit, strip, detect and show:
      --recursive       walk directories for ".mp3" files, in sorted order; a symbolic link
                        met inside, or put in a listed file's place, is named and skipped,
                        never followed
      --any-case        take ".MP3", ".Mp3" and every other case of ".mp3" too (tag, edit
                        and detect, and the walks); the window takes ".mp3" only
Options of show:
      --json            print the tags as a JSON array
Other options:
  -h, --help            print this help and exit
      --version         print the version and exit
      --                end of options: every word after it is a file

Text arrives as UTF-8 and is written in Windows-1251. Every message about a file reads
"quillmark-cli: COMMAND: PATH: reason".
A file that cannot be done (it cannot be opened, is too short, read-only or gone) is named
on standard error with the reason, and the command goes on with the next; the count says what
was done, and the exit status is 1. A file named that is skipped (its name does not end in
".mp3") is named on standard error; a walk ends with a line counting what it skipped.

Exit status:
  0:    done, every file.
  1:    a file failed (each is told on standard error; the command went on with the others), or
        an I/O error stopped the command (a folder of a walk that cannot be listed). --dry-run
        exits 1 too when it finds a file that would fail. Output that was lost (standard output
        could not be written or closed: "quillmark-cli: write error: REASON") is a failure too;
        a reader that stops reading early (| head) is none.
  2:    usage error, a settings file that cannot be read or is not a regular file among them;
        nothing was touched.
)" + examples;
}

} // namespace quillmark::cli
