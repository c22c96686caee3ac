// SPDX-License-Identifier: MIT
#include "cli/HelpText.h"

#include "platform/HostSystem.h"

#include <iterator>
#include <string_view>

namespace quillmark::cli {
namespace {

// A word quoted for the shell of the system the program runs on.
std::string Quote(std::string_view text)
{
    const char mark = kWindowsHost ? '"' : '\'';
    return mark + std::string(text) + mark;
}

// A path in the form of the system the program runs on: the Linux one names a folder under the
// home folder, the Windows one the same under C:\Music.
std::string Music(std::string_view below)
{
    std::string path = kWindowsHost ? "C:\\Music\\" : "~/Music/";
    for (const char c : below)
        path += kWindowsHost && c == '/' ? '\\' : c;
    return path;
}

// One song of the examples' folder: a glob for a Linux shell, the name quoted on Windows, where
// the program gets the words as typed.
std::string OneSong()
{
    return kWindowsHost ? Quote(Music("Kino/01 - Группа крови.mp3")) : Music("Kino/01*.mp3");
}

std::string SettingsDefault()
{
    // Every Windows copy keeps its settings beside it.
    return kWindowsHost ? R"(                        instead of the options (default: quillmark.ini beside the program,
                        where every Windows copy keeps its settings)
)"
                        : R"(                        instead of the options (default: quillmark.ini beside the program, or
                        for an installed copy $XDG_CONFIG_HOME/quillmark/quillmark.ini,
                        ~/.config/quillmark/quillmark.ini when that is not set)
)";
}

const char* const kTextFields = R"(  -t, --title TEXT      title (30 characters)
  -a, --artist TEXT     artist (30 characters)
  -A, --album TEXT      album (30 characters)
)";

const char* const kChanges = R"(  -n, --dry-run         say per file what would change, with the tag it would write, and
                        change nothing; exit status 1 where a file would fail (also an
                        append-only or immutable file or folder, a tag that needs a block of
                        a full disk), and the count the run will show. A disk that fills up
                        in between is the one failure it cannot foresee
      --json            with --dry-run: the plan as a JSON array, one object per file
      --preserve-time   give each file changed back its access and modification times, also
                        after a change that failed and was undone, and read the others
                        without moving their access time; Ctrl-C waits until they are back.
                        A file whose times cannot be set (another user's) is told "tagged,
                        times not kept: REASON" ("ID3v1 tag removed, ..."), its change made and
                        counted
      --no-journal      write no journal of the run: without it, what each change replaces
                        is written to the journal of runs and flushed before the first
                        change ("quillmark-cli history" lists the runs), and a journal that
                        cannot be written stops the run before it changes anything
)";

const char* const kWalks = R"(  -r, --recursive       walk directories for ".mp3" files, in sorted order; a symbolic link
                        met inside, or put in a listed file's place, is named and skipped,
                        never followed
      --any-case        take ".MP3", ".Mp3" and every other case of ".mp3" too (tag, edit
                        and detect, and the walks); the window takes ".mp3" only
)";

const char* const kScheme = R"(      --scheme NAME     how --translit writes Latin letters: quillmark (the window's table,
                        the default), icao (ICAO Doc 9303, as Russian passports: only A-Z and
                        a-z), gost-b (GOST 7.79-2000 system B: ASCII with ` and ', so such
                        names need quoting in a shell), iso9 (ISO 9: letters with marks, a
                        Unicode name). A name with Є, Ї or Ґ is spelled as Ukrainian, one
                        with Ў as Belarusian, one with only І as Ukrainian, any other as
                        Russian
)";

const std::string kRename = std::string(R"(      --from-name       take title and track from each file's name ("01 - Intro.mp3")
      --from-name=PATTERN
                        take the fields PATTERN names from each file's path: %n track (any
                        digits), %t title, %a artist, %A album, %y year, %c comment, %g genre,
                        %% a "%"; "/" matches a folder above the file ('%a/%A/%n - %t'); a
                        field given as an option wins; tag writes the track only with the
                        option --v11; a file whose name does not fit fails, nothing written
      --from-v2         take the fields each file's ID3v2 tag has: title TIT2, artist TPE1
                        (else TPE2), album TALB, year TDRC/TYER/TORY/TDOR, comment COMM,
                        track TRCK, genre TCON (a name no ID3v1 genre: 255); tag leaves a
                        field the ID3v2 tag lacks empty and writes the track only with
                        --v11, edit makes the tag ID3v1.1 for a track unless --v1; a field
                        given as an option wins; a text too long is cut at a blank, a
                        letter with a mark Windows-1251 lacks written as its base letter
                        (é as e); a file without an ID3v2 tag is skipped
      --replace-unwritable TEXT
                        with --from-v2: write TEXT ('?' or '') for each character
                        Windows-1251 cannot hold, which otherwise fails the file
      --rename=PATTERN  then rename each file from the tag it now has, the extension kept
                        ('%2n - %t': the track in two digits); characters a file name cannot
                        hold become "_", and the dry run says which; with --translit the new
                        name is then transliterated; a name taken is foreseen as for --translit
      --translit        then rename each file, its Cyrillic name written in Latin letters
)") + kScheme;

// What one command's help holds.
struct CommandHelp {
    Command command;
    std::string synopsis;  // after "quillmark-cli "
    std::string about;     // what it does, a few lines
    std::string options;   // its options, -h and -- excepted
    std::string examples;  // command lines, one a line
    bool takesFiles = true;
};

CommandHelp HelpOf(Command command)
{
    switch (command) {
    case Command::Tag:
        return {command, "tag [OPTION]... [--] FILE...",
                R"(Write a complete new tag into every file whose name ends in ".mp3": an existing tag is
overwritten, a missing one is appended. A field not given is empty: no year, genre 255 (none),
track 0.
)",
                std::string(kTextFields) + R"(  -y, --year YYYY       year, four digits; no year without it
  -c, --comment TEXT    comment (30 characters, 28 with --v11)
  -g, --genre N|NAME    genre by number (0 to 255) or by name in any case ("quillmark-cli
                        genres" lists them); 255 (none) without it
      --v11             write an ID3v1.1 tag, which holds a track number
  -T, --track N         track number, 0 to 255 (needs --v11)
)" + kRename + R"(      --settings[=INI]  take every value and option from the window's settings file
)" + SettingsDefault() + kChanges + kWalks,
                "quillmark-cli tag --v11 --from-name -a " + Quote("Кино") + " -A " + Quote("Группа крови") +
                    " -y 1989 -g Rock -r " + Music("Kino") + "\nquillmark-cli tag --settings -n -r " + Music("Kino") +
                    "\n"};
    case Command::Edit:
        return {command, "edit [OPTION]... [--] FILE...",
                R"(Change only the fields given in the tag of every ".mp3" file: every field not given keeps
its bytes, and an empty value clears one. A file without a tag gets one of only the fields
given (no year, genre 255, track 0).
)",
                std::string(kTextFields) + R"(  -y, --year YYYY       year, four digits; '' for no year
  -c, --comment TEXT    comment (30 characters, 28 in an ID3v1.1 tag)
  -g, --genre N|NAME    genre by number (0 to 255) or by name in any case ("quillmark-cli
                        genres" lists them); '' for 255 (none)
  -T, --track N         track number, 0 to 255 ('' for 0); N not 0 makes the tag ID3v1.1
      --v1              make the tag ID3v1 (its track goes)
      --v11             make the tag ID3v1.1 (its comment keeps 28 characters); without
                        either an ID3v1.1 tag stays ID3v1.1, and --track N makes one
)" + kRename + kChanges + kWalks,
                "quillmark-cli edit -a " + Quote("Кино") + " --any-case -r " + Music("Kino") +
                    "\nquillmark-cli edit -g " + Quote("") + " -T " + Quote("") + " " + OneSong() + "\n"};
    case Command::Recode:
        return {command, "recode [OPTION]... [--] FILE...",
                R"(Put right the tag of every ".mp3" file whose texts were written in another encoding: the
title, artist, album and comment are read together, the encoding they read best in is found,
and they are written again in Windows-1251; year, genre, track and every other byte stay. A
file whose ID3v2 tag holds the text one reading gives is settled by it, and gives the letters
where another tagger wrote "?". A tag in Windows-1251 or in Western (Windows-1252) text is
left alone; one whose best reading is not clearly ahead is skipped with the two best readings.
)",
                std::string(R"(      --from ENCODING   read the texts in ENCODING, whatever the guess says: koi8-r, cp866,
                        utf-8 (a character cut at the field's end is dropped), or low-bytes
                        (each letter's low byte of Unicode was stored: Г as 0x13)
      --min-confidence N
                        the lead, 0 to 1, the best reading needs over the next one (default
                        0.1)
)") + kChanges + kWalks,
                "quillmark-cli recode -n -r " + Music("Kino") + "\nquillmark-cli recode --from koi8-r " + OneSong() +
                    "\n"};
    case Command::Strip:
        return {command, "strip [OPTION]... [--] FILE...",
                R"(Cut the ID3v1 tag off every file, whatever its name, and with it a Lyrics3 or "TAG+" block
right before it (only the tag makes them findable); an ID3v2 or APE tag stays. A file
without an ID3v1 tag keeps its bytes.
)",
                std::string(kChanges) + kWalks,
                "quillmark-cli strip -n -r " + Music("Podcasts") + "\nquillmark-cli strip -r " + Music("Podcasts") +
                    "\n"};
    case Command::Detect:
        return {command, "detect [OPTION]... [--] FILE...",
                R"~(Print each ".mp3" file, a tab and a guess of its encoder ("Lame, CBR", "Lame, VBR",
"Xing, CBR" or "Unknown (Fraunhofer IIS?)"), then what the first MPEG frame's header says
("  (LAME3.100, CBR 320 kbps)", "  (no encoder header, CBR 128 kbps)").
)~",
                std::string("      --json            print one JSON object a line per file: guess, encoder, mode,\n"
                            "                        bitrate, sampleRate, channels, version, layer, duration\n") +
                    kWalks,
                "quillmark-cli detect -r " + Music("Kino") + "\nquillmark-cli detect --json " + OneSong() + "\n"};
    case Command::Show:
        return {command, "show [OPTION]... [--] FILE...",
                R"(Print the tag of each file, its texts decoded from Windows-1251, or "no ID3v1 tag"; then
the other blocks at its end (APE, Lyrics3, "TAG+") with what they hold, its ID3v2 tag's text
frames, and its audio ("MPEG-1 Layer III, 44100 Hz, joint stereo, CBR 128 kbps, 4:05").
Where a tag's texts read better in another encoding, it says what they read as, as recode
would take them ("Looks like: KOI8-R text (0.97): ...").
)",
                std::string("      --json            print the tags as a JSON array\n"
                            "      --no-looks-like   do not guess what a tag's texts read as (a little faster)\n"
                            "      --looks-like      guess it, as show does by default (kept for scripts that ask)\n") +
                    kWalks,
                "quillmark-cli show " + OneSong() + "\nquillmark-cli show --json -r " +
                    Music("Kino") + "\n"};
    case Command::Translit:
        return {command, "translit [--scheme NAME] [--] NAME...",
                R"(Print the name each NAME would get from --translit, without touching any file.
)",
                kScheme, "quillmark-cli translit " + Quote("01 - Группа крови.mp3") + "\n"};
    case Command::Genres:
        return {command, "genres [--json]",
                R"(Print every genre number and name, one a line ("17 Rock"), 0 to 147: the names --genre
takes, in any case.
)",
                R"(      --json            print the genres as a JSON array of {"number": 17, "name": "Rock"}
)",
                "quillmark-cli genres --json\n", false};
    case Command::History:
        return {command, "history [--json]",
                R"(Print the runs the journal of runs holds, oldest first, one a line: the run's id, when it
began (UTC, ISO 8601), how many of its files it changed of those it planned ("2/3"), its
state (done; undone, where a later run put it back; unclosed, where it ended before its
closing record, killed; damaged, where a line of it failed its check) and what was run. A
line of the journal that fails its check is skipped and told on standard error with its
line number, and the exit status is 1.
)",
                R"(      --json            print the runs as a JSON array of objects: id, time, command,
                        changed, planned, undone, closed, damaged, undoes
)",
                "quillmark-cli history\nquillmark-cli history --json\n", false};
    case Command::Undo:
        return {command, "undo [OPTION]...",
                R"(Put back the last journaled run that is not undone (tag, edit, recode, strip, or an undo):
each file it changed gets back its bytes, its name and, where the run kept them, its times,
the run's last file first. A file that changed since the run (another size, other bytes where
the run wrote, another file under its name) or whose old name another file holds now is not
touched and is named with the reason; the others are put back, and the status is 1. An undo
is journaled as a run itself, so that undo after undo puts the run's changes back again.
)",
                R"(      --run ID          put back the run ID instead (quillmark-cli history lists them)
  -n, --dry-run         say per file what would be put back, and change nothing; exit status 1
                        where a file would be refused
      --json            with --dry-run: the plan as a JSON array, one object per file
      --no-journal      do not journal the undo itself (it cannot be undone then)
)",
                "quillmark-cli undo --dry-run\nquillmark-cli undo\n", false};
    case Command::Help:
    case Command::Version:
        break;
    }
    return {};
}

constexpr Command kEveryCommand[] = {Command::Tag,  Command::Edit,     Command::Recode, Command::Strip,
                                     Command::Undo,   Command::Detect,   Command::Show,   Command::Translit,
                                     Command::Genres, Command::History};

std::string Indented(const std::string& lines)
{
    std::string indented;
    std::size_t start = 0;
    while (start < lines.size()) {
        const std::size_t end = lines.find('\n', start);
        indented += "  " + lines.substr(start, end - start + 1);
        start = end + 1;
    }
    return indented;
}

std::string OptionsOf(const CommandHelp& help)
{
    const char* end = help.command == Command::Translit ? "      --                end of options: every word after it is a name\n"
                      : help.takesFiles ? "      --                end of options: every word after it is a file\n"
                                        : "";
    return help.options + "  -h, --help            print this help and exit\n" + end;
}

const char* const kCommandLines = R"(Commands:
  tag FILE...        write a complete new tag into every ".mp3" file
  edit FILE...       change only the fields given in the tag of every ".mp3" file
  recode FILE...     rewrite in Windows-1251 the texts of tags written in another encoding
  strip FILE...      cut the ID3v1 tag off every file
  undo               put back the last journaled run, file by file and name by name
  detect FILE...     print each ".mp3" file with a guess of its encoder and its first frame
  show FILE...       print the tags and the audio of each file
  translit NAME...   print what --translit would rename each name to
  genres             print every genre number and name
  history            print the runs the journal of runs holds
  help [COMMAND]     print the help of a command, or this overview
)";

const char* const kOtherOptions = R"(Other options:
  -h, --help            print this help and exit
      --version         print the version and exit
)";

const char* const kRules = R"(Text arrives as UTF-8 and is written in Windows-1251. Every message about a file reads
"quillmark-cli: COMMAND: PATH: reason".
A file that cannot be done (it cannot be opened, is too short, read-only or gone) is named
on standard error with the reason, and the command goes on with the next; the count says what
was done, the last line on standard error how many failed ("quillmark-cli: tag: 1 of 3
file(s) failed"), and the exit status is 1. A file named that is skipped (its name does not
end in ".mp3") is named on standard error; a walk ends with a line counting what it skipped.
)";

const char* const kExitStatus = R"(Exit status:
  0:    done, every file.
  1:    a file failed (each is told on standard error; the command went on with the others), or
        an I/O error stopped the command (a folder of a walk that cannot be listed). --dry-run
        exits 1 too when it finds a file that would fail. Output that was lost (standard output
        could not be written or closed: "quillmark-cli: write error: REASON") is a failure too;
        a reader that stops reading early (| head) is none.
  2:    usage error, a settings file that cannot be read or is not a regular file among them;
        nothing was touched.
)";

std::string OverviewExamples()
{
    // The examples in the way paths are written on the system the program runs on.
    return kWindowsHost ? R"(
Examples:
  quillmark-cli tag --v11 --from-name --artist "Кино" --year 1989 --recursive C:\Music\Kino
  quillmark-cli show --json "C:\Music\Kino\01 - Группа крови.mp3"
  quillmark-cli strip --recursive D:\Podcasts
)"
                        : R"(
Examples:
  quillmark-cli tag --v11 --from-name --artist 'Кино' --year 1989 --recursive ~/Music/Kino
  quillmark-cli show --json ~/Music/Kino/01*.mp3
  quillmark-cli strip --recursive ~/Podcasts
)";
}

const char* const kHead = R"(Usage: quillmark-cli COMMAND [OPTION]... [--] FILE...
)";
const char* const kWhat = R"(Write, remove and read the ID3v1 / ID3v1.1 tag at the end of MP3 files.
)";

} // namespace

std::string HelpText(Command command)
{
    const CommandHelp help = HelpOf(command);
    if (help.synopsis.empty()) {
        return std::string(kHead) + kWhat + "\n" + kCommandLines +
               "\n\"quillmark-cli COMMAND --help\" prints the options and examples of a command.\n\n" + kOtherOptions +
               "\n" + kRules + "\n" + kExitStatus + OverviewExamples();
    }
    return "Usage: quillmark-cli " + help.synopsis + "\n" + help.about + "\nOptions:\n" + OptionsOf(help) +
           "\nExamples:\n" + Indented(help.examples);
}

std::string FullHelpText()
{
    std::string text = kHead;
    for (const Command command : kEveryCommand)
        text += "  or:  quillmark-cli " + HelpOf(command).synopsis + "\n";
    text += std::string(kWhat) + "\n" + kRules + "\n" + kCommandLines + "\n" + kOtherOptions;
    for (const Command command : kEveryCommand) {
        const CommandHelp help = HelpOf(command);
        // A heading line followed by indented lines is a section of its own to help2man.
        text += "\nCommand " + help.synopsis.substr(0, help.synopsis.find(' ')) + ":\n" + Indented(help.about) + "\n" +
                OptionsOf(help);
    }
    return text + "\n" + kExitStatus + OverviewExamples();
}

} // namespace quillmark::cli
