// SPDX-License-Identifier: MIT
#pragma once
// The words of a quillmark-cli command line turned into one checked request. Every word that does
// not fit raises UsageError before any file is looked at; texts arrive as UTF-8, leave as Windows-1251.
#include "processing/FilePlan.h"
#include "processing/JobInterfaces.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::cli {

// A command line that cannot be run as written. The text names the option or word at fault.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Command { Help, Version, Tag, Edit, Strip, Detect, Show, Translit, Genres, Recode, History, Undo };

struct Request {
    Command command = Command::Help;
    // Help: the command whose help was asked for ("edit --help", "help edit"); Help itself for the
    // overview. fullHelp: every command's help in one text, which the man page is made from.
    Command helpOf = Command::Help;
    bool fullHelp = false;
    // tag: the values and the two options of the window, as the options gave them. The window's
    // default of taking titles from file names does not apply here: that needs --from-name. Nor
    // does its list's first genre: a tag without --genre has genre 255 (none), as edit writes it.
    TagSettings tag = [] {
        TagSettings settings;
        settings.appendFileName = false;
        settings.genreIndex = 255;
        return settings;
    }();
    // edit: the fields to change, and the form and rename options; recode: edit.recode, with
    // --from and --min-confidence.
    TagEdit edit;
    // tag and edit: --from-name=PATTERN, --rename=PATTERN and --scheme; translit: --scheme.
    NameRules names;
    bool fromSettingsFile = false;  // --settings: every value comes from the window's settings file
    std::string settingsPath;       // the file --settings names; empty for the window's own
    bool dryRun = false;
    bool recursive = false;
    bool json = false;     // show and genres; and tag, edit and strip with --dry-run
    bool looksLike = true;   // show: also the reading recode would take for a tag (--no-looks-like: not)
    bool anyCase = false;  // --any-case: ".MP3" and every other case of the extension qualify
    bool preserveTime = false;  // --preserve-time: each file changed gets back its access and modification times
    bool noJournal = false;  // --no-journal: the run writes no journal of its changes (undo: of itself)
    std::string runId;       // undo --run: the journaled run to put back; empty: the last one not undone
    std::vector<std::string> operands;  // host paths (or names for translit), as given
};

// The word that names a command on the command line ("strip"); "quillmark-cli" for help and version.
// Every message about a file begins with it: "quillmark-cli: strip: PATH: reason".
std::string CommandWord(Command command);

// words are the arguments after the program's name. Options are spelt as getopt_long takes
// them: "--title X" or "--title=X" (never abbreviated), "-t X" or "-tX", and short ones bundled
// ("-nr"; one that takes a value takes the rest of the word: "-nrtX" is "-n -r -t X").
Request ParseCommandLine(const std::vector<std::string>& words);

// A UTF-8 option value as the field's Windows-1251 bytes. Raises UsageError naming the option
// for invalid UTF-8, a character Windows-1251 cannot hold, or more bytes than width.
std::string FieldText(std::string_view option, std::string_view utf8, std::size_t width);

// edit's year: four digits, 1000 to 9999, as the tag holds them; empty for no year.
std::string YearTextOf(std::string_view text);

// "1989" gives the year list's position 290. Four digits, 1000 to 9999; 1699 is refused, since its
// position 0 means "no year".
int YearIndexOf(std::string_view text);

// A number from 0 to 255, or a genre's name in any case ("rock", "Hip-Hop"). A name close to
// one of the list's is refused with that name offered ("did you mean 'Hip-Hop'?").
int GenreOf(std::string_view text);

} // namespace quillmark::cli
