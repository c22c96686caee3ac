// SPDX-License-Identifier: MIT
#include "cli/CommandLine.h"

#include "cli/HelpText.h"

#include "platform/HostSystem.h"
#include "text/TextCodec.h"
#include "text/TextRoutines.h"
#include "processing/Genres.h"
#include "processing/ListPositions.h"
#include "processing/Recode.h"
#include "tagstore/ID3v1Tag.h"
#include "translit/TranslitSchemes.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace quillmark::cli {
namespace {

// Turns the words after the program's name into one Request, or throws UsageError where a word or
// a combination of options does not fit. ParseCommandLine finds the command in kCommands, then
// OptionReader walks the remaining words, looks each option up in kOptions and hands it to Apply.
// Apply writes plain switches straight into the Request but parks field values and naming options
// in GivenValues, since their validity can depend on options that come later. After the last word,
// the check function for tag, edit or recode converts what was parked. Commands are single bits so
// that an option can hold its commands as a mask.
enum CommandBit : unsigned { kTag = 1, kStrip = 2, kDetect = 4, kShow = 8, kTranslit = 16, kEdit = 32, kGenres = 64,
                           kRecode = 128, kHistory = 256, kUndo = 512 };

// Ties a command's word to its enum value and its bit. CommandNamed searches by word, CommandWord
// by enum value, and CheckBelongs tests the bit against an option's mask.
struct CommandName {
    const char* name;
    Command command;
    CommandBit bit;
};

// Help and Version have no row: ParseCommandLine handles their words before it searches here, and
// CommandWord falls back to the program's name for them.
constexpr CommandName kCommands[] = {
    {"tag", Command::Tag, kTag},          {"edit", Command::Edit, kEdit},  {"strip", Command::Strip, kStrip},
    {"detect", Command::Detect, kDetect}, {"show", Command::Show, kShow},
    {"translit", Command::Translit, kTranslit}, {"genres", Command::Genres, kGenres},
    {"recode", Command::Recode, kRecode},
    {"history", Command::History, kHistory}, {"undo", Command::Undo, kUndo},
};

// OptionalPattern: a value only after "=" ("--from-name" alone is another rule than "--from-name=P").
enum class Takes { Nothing, Value, OptionalFile, OptionalPattern };

// One option: its long name, what it takes, the commands it belongs to, and its one-letter
// spelling where it has one ("-t"; id3v2's letters, which its users type without thinking).
struct OptionSpec {
    const char* name;
    Takes takes;
    // CommandBit values ORed together; CheckBelongs refuses the option when the current command's
    // bit is not among them.
    unsigned commands;
    // 0 means no one-letter spelling, and LetterBundle passes over such rows. Case counts: 't' is
    // the title and 'T' the track.
    char letter = 0;
};

// Adding an option takes a row here and a branch in Apply: the row makes the word acceptable, the
// branch gives it an effect. Rows with a letter must take Nothing or Value, because LetterBundle
// handles no optional values.
constexpr OptionSpec kOptions[] = {
    {"--v11", Takes::Nothing, kTag | kEdit},
    {"--v1", Takes::Nothing, kEdit},
    {"--title", Takes::Value, kTag | kEdit, 't'},
    {"--artist", Takes::Value, kTag | kEdit, 'a'},
    {"--album", Takes::Value, kTag | kEdit, 'A'},
    {"--year", Takes::Value, kTag | kEdit, 'y'},
    {"--comment", Takes::Value, kTag | kEdit, 'c'},
    {"--genre", Takes::Value, kTag | kEdit, 'g'},
    {"--track", Takes::Value, kTag | kEdit, 'T'},
    {"--from-name", Takes::OptionalPattern, kTag | kEdit},
    {"--from-v2", Takes::Nothing, kTag | kEdit},
    {"--replace-unwritable", Takes::Value, kTag | kEdit},
    {"--rename", Takes::Value, kTag | kEdit},
    {"--translit", Takes::Nothing, kTag | kEdit},
    {"--scheme", Takes::Value, kTag | kEdit | kTranslit},
    {"--settings", Takes::OptionalFile, kTag},
    {"--from", Takes::Value, kRecode},
    {"--min-confidence", Takes::Value, kRecode},
    {"--run", Takes::Value, kUndo},
    {"--dry-run", Takes::Nothing, kTag | kEdit | kStrip | kRecode | kUndo, 'n'},
    {"--recursive", Takes::Nothing, kTag | kEdit | kStrip | kDetect | kShow | kRecode, 'r'},
    {"--any-case", Takes::Nothing, kTag | kEdit | kStrip | kDetect | kShow | kRecode},
    {"--preserve-time", Takes::Nothing, kTag | kEdit | kStrip | kRecode},
    {"--no-journal", Takes::Nothing, kTag | kEdit | kStrip | kRecode | kUndo},
    {"--json", Takes::Nothing, kTag | kEdit | kStrip | kDetect | kShow | kGenres | kRecode | kHistory | kUndo},
    {"--looks-like", Takes::Nothing, kShow},
    {"--no-looks-like", Takes::Nothing, kShow},
};

std::string Quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

// The empty check is needed because all_of is true for an empty range, and an empty text must not
// count as a number.
bool IsDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Decimal digits only: the "$1F" forms of the settings file are not what a terminal user types.
std::optional<int> ByteNumber(std::string_view text)
{
    // At most three digits keeps the sum below at 999 or less, so it cannot overflow. It also
    // refuses padded forms such as "0255", while "007" passes and gives 7.
    if (!IsDigits(text) || text.size() > 3)
        return std::nullopt;
    // "255" builds up as 2, 25, 255 and is returned; "256" ends one too high and gives nullopt.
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
    // More than four characters, so that a bare ".ini" does not count and the subtraction cannot
    // wrap below zero on a short word.
    return word.size() > 4 && EqualsIgnoringAsciiCase(word.substr(word.size() - 4), ".ini");
}

// What the options gave, not yet checked. An optional without a value means the option was absent,
// while an empty string means it was given empty, which clears the field; the check functions rely
// on that difference.
struct GivenValues {
    std::optional<std::string> title, artist, album, comment, year, genre, track;
    // Holds the pattern of "--from-name=P". The bare "--from-name" sets the fromName flag instead,
    // and CheckNames refuses the two together.
    std::optional<std::string> fromNamePattern, rename, scheme, replaceUnwritable;
    std::optional<std::string> from, minConfidence;
    bool v1 = false, v11 = false, fromName = false, fromV2 = false, translit = false;
    // Besides naming the option that --settings refuses, this list tells edit whether it was asked
    // to change anything.
    std::vector<std::string> valueOptions;  // in the order given, for --settings' complaint
};

// Records one option whose name, command and value form the reader has already checked. An option
// given twice simply overwrites its earlier value, so the last one wins. An empty --run is refused
// here because an empty runId in the Request stands for the last run not undone.
void Apply(const OptionSpec& option, const std::optional<std::string>& value, Request& request, GivenValues& given)
{
    // As a string_view, the name is compared by its characters; comparing the const char pointers
    // would compare addresses.
    const std::string_view name = option.name;
    if (name == "--dry-run")
        request.dryRun = true;
    else if (name == "--recursive")
        request.recursive = true;
    else if (name == "--looks-like")
        request.looksLike = true;
    else if (name == "--no-looks-like")
        request.looksLike = false;
    else if (name == "--json")
        request.json = true;
    else if (name == "--any-case")
        request.anyCase = true;
    else if (name == "--preserve-time")
        request.preserveTime = true;
    else if (name == "--run" && (!value || value->empty()))
        throw UsageError("--run needs the id of a run (quillmark-cli history lists them)");
    else if (name == "--run")
        request.runId = *value;
    else if (name == "--no-journal")
        request.noJournal = true;
    else if (name == "--settings") {
        request.fromSettingsFile = true;
        // LongOption refuses "--settings=", so an empty path here means that no file was named,
        // and SettingsFor then takes the window's own settings file.
        request.settingsPath = value.value_or("");
    } else if (name == "--scheme" && request.command == Command::Translit) {
        // translit has no --translit option to pair this with and does not pass through
        // CheckNames; ParseCommandLine resolves the scheme itself.
        given.scheme = value;
    } else {
        // Reached by the options that carry values or naming rules, and by --v1, --v11 and
        // --translit. Switches such as --dry-run are handled above and so do not count as a change
        // for edit or as a conflict for --settings.
        given.valueOptions.emplace_back(name);
        if (name == "--v11") given.v11 = true;
        else if (name == "--v1") given.v1 = true;
        else if (name == "--from-name" && value) given.fromNamePattern = value;
        else if (name == "--from-name") given.fromName = true;
        else if (name == "--from-v2") given.fromV2 = true;
        else if (name == "--replace-unwritable") given.replaceUnwritable = value;
        else if (name == "--rename") given.rename = value;
        else if (name == "--scheme") given.scheme = value;
        else if (name == "--translit") given.translit = true;
        else if (name == "--title") given.title = value;
        else if (name == "--artist") given.artist = value;
        else if (name == "--album") given.album = value;
        else if (name == "--comment") given.comment = value;
        else if (name == "--year") given.year = value;
        else if (name == "--genre") given.genre = value;
        else if (name == "--track") given.track = value;
        else if (name == "--from") given.from = value;
        else if (name == "--min-confidence") given.minConfidence = value;
    }
}

// "" is genre 255, which means none.
int GenreOrNone(std::string_view text)
{
    // The empty text must be caught first, since GenreOf treats it as neither a number nor a name
    // it can number.
    return text.empty() ? 255 : GenreOf(text);
}

// "" is track 0, which means none.
int TrackOf(std::string_view text)
{
    if (text.empty())
        return 0;
    // Gives nullopt for a non-digit, for more than three digits and for values above 255, so one
    // message covers all three.
    const auto track = ByteNumber(text);
    if (!track)
        throw UsageError("--track: " + Quoted(text) + " is not a track number from 0 to 255");
    return *track;
}

// --from-name gives title and track from each file's name, for tag and edit alike.
void CheckFromName(const GivenValues& given)
{
    // Only the bare --from-name conflicts with --title and --track. With a pattern they may be
    // combined, and GivenFields marks them as fields the pattern must leave alone.
    if (given.fromName && given.title)
        throw UsageError("--title and --from-name: the title comes from each file's name");
    if (given.fromName && given.track)
        throw UsageError("--track and --from-name: the track comes from each file's name");
}

// The fields the command line gives, which a pattern's fields do not replace.
unsigned GivenFields(const GivenValues& given)
{
    unsigned fields = 0;
    const auto add = [&fields](const std::optional<std::string>& value, NameField field) {
        // Tests presence, not content: "--title=" still marks the title as given, so a pattern or
        // the ID3v2 tag does not fill the field the user asked to clear.
        if (value)
            fields |= static_cast<unsigned>(field);
    };
    add(given.title, NameField::Title);
    add(given.artist, NameField::Artist);
    add(given.album, NameField::Album);
    add(given.year, NameField::Year);
    add(given.comment, NameField::Comment);
    add(given.genre, NameField::Genre);
    add(given.track, NameField::Track);
    return fields;
}

// Parses a pattern and turns a parse error into a UsageError that begins with the option's name.
// forReading is true for --from-name, which takes fields out of a name, and false for --rename,
// which builds one.
NamePattern PatternOf(const char* option, const std::string& text, bool forReading)
{
    std::string error;
    std::optional<NamePattern> pattern = NamePattern::Parse(text, forReading, &error);
    if (!pattern)
        throw UsageError(std::string(option) + ": " + error);
    return *pattern;
}

TranslitScheme SchemeOf(const std::string& name)
{
    const std::optional<TranslitScheme> scheme = SchemeNamed(name);
    if (!scheme)
        throw UsageError("--scheme: " + Quoted(name) + " is not a scheme (quillmark, icao, gost-b or iso9)");
    return *scheme;
}

// --title, --artist and --album, for tag and edit: each in Windows-1251, within its field's width.
// Fields: TagSettings, whose texts are strings, or TagEdit, whose texts are optional.
template <typename Fields>
void SetTitleArtistAlbum(const GivenValues& given, Fields& fields)
{
    // An absent option leaves the member as it was: for tag the Request's default, for edit an
    // optional without a value.
    if (given.title)
        fields.title = FieldText("--title", *given.title, TagRecord::kTextWidth);
    if (given.artist)
        fields.artist = FieldText("--artist", *given.artist, TagRecord::kTextWidth);
    if (given.album)
        fields.album = FieldText("--album", *given.album, TagRecord::kTextWidth);
}

// --from-name=PATTERN, --rename=PATTERN and --scheme, for tag and edit.
void CheckNames(const GivenValues& given, Request& request)
{
    NameRules& names = request.names;
    if (given.fromName && given.fromNamePattern)
        throw UsageError("--from-name and --from-name=PATTERN: the fields come from the names by one rule");
    if (given.fromNamePattern) {
        // Parsed here so that a malformed pattern is refused before the job starts, not at the
        // first file.
        names.fromName = PatternOf("--from-name", *given.fromNamePattern, true);
        names.given = GivenFields(given);
    }
    // With both sources ruled out together, at most one of the two blocks that fill names.given
    // takes effect.
    if (given.fromV2 && (given.fromName || given.fromNamePattern))
        throw UsageError("--from-v2 and --from-name: the fields come from one place, the ID3v2 tag or the name");
    if (given.replaceUnwritable && !given.fromV2)
        throw UsageError("--replace-unwritable needs --from-v2: it says how the ID3v2 tag's texts are written");
    if (given.fromV2) {
        FromV2Options fromV2;
        if (given.replaceUnwritable) {
            bool lossless = false;
            // The conversion reports through lossless whether every character had a Windows-1251
            // form; a replacement that itself cannot be written would defeat its purpose.
            fromV2.replaceUnwritable = Utf8ToCp1251(*given.replaceUnwritable, &lossless);
            if (!lossless)
                throw UsageError("--replace-unwritable: " + Quoted(*given.replaceUnwritable) +
                                 " cannot be written in Windows-1251");
        }
        names.fromV2 = fromV2;
        names.given = GivenFields(given);
    }
    if (given.rename)
        names.rename = PatternOf("--rename", *given.rename, false);
    // The scheme's name is resolved before the check for --translit, so a misspelt scheme is
    // reported first when both are wrong.
    if (given.scheme) {
        names.scheme = SchemeOf(*given.scheme);
        if (!given.translit)
            throw UsageError("--scheme needs --translit: it says how --translit writes names in Latin letters");
    }
}

void CheckTagValues(const GivenValues& given, Request& request)
{
    // Must come before the next check: --from-v2 is in valueOptions too, and would otherwise get
    // the general message instead of this one.
    if (request.fromSettingsFile && given.fromV2)
        throw UsageError("--settings and --from-v2: the values come from one place, the settings file or the ID3v2 tag");
    // front() is the first such option as typed, so "--settings --year 1999 --title X" complains
    // about --year.
    if (request.fromSettingsFile && !given.valueOptions.empty())
        throw UsageError("--settings takes every value and option from the settings file; leave out " +
                         given.valueOptions.front());
    // Asks only whether --track was given, so even "--track 0" needs --v11 here. edit is less
    // strict, as it may meet tags that already are ID3v1.1.
    if (given.track && !given.v11)
        throw UsageError("--track needs --v11: an ID3v1 tag has no track number");
    CheckFromName(given);
    CheckNames(given, request);

    TagSettings& tag = request.tag;
    tag.writeV11 = given.v11;
    tag.appendFileName = given.fromName;
    tag.translitFileName = given.translit;
    SetTitleArtistAlbum(given, tag);
    // The width depends on the form: an ID3v1.1 tag gives the last two of the thirty comment bytes
    // to a zero and the track, which leaves 28.
    if (given.comment)
        tag.comment = FieldText("--comment", *given.comment,
                                TagRecord::CommentWidth(given.v11));
    // An empty value clears a field, as it does for edit: no year, genre 255 (none), track 0.
    if (given.year)
        tag.yearIndex = given.year->empty() ? 0 : YearIndexOf(*given.year);
    // Without --genre the Request's default of 255 stands, the same value that an empty --genre
    // gives.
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
    CheckNames(given, request);
    // valueOptions is empty when only switches such as --recursive or --dry-run were given, and
    // then edit would have nothing to do.
    if (given.valueOptions.empty())
        throw UsageError("edit needs a field to change (--title, --artist, --album, --year, --comment, --genre, "
                         "--track, --from-name, --from-v2), --v1, --v11 or --translit");

    TagEdit& edit = request.edit;
    // Keep, where neither option was given, leaves the form to be settled for each file. The check
    // above has already ruled out both being set.
    edit.form = given.v1 ? TagEdit::Form::V1 : given.v11 ? TagEdit::Form::V11 : TagEdit::Form::Keep;
    edit.titleFromName = given.fromName;
    edit.translitFileName = given.translit;
    SetTitleArtistAlbum(given, edit);
    // An empty year is still assigned, so edit can tell "clear the year" from "leave the year
    // alone".
    if (given.year)
        edit.year = YearTextOf(*given.year);
    if (given.genre)
        edit.genre = GenreOrNone(*given.genre);
    // Has to run before the comment below, whose width reads edit.track. With --track 5 and no
    // --v11 the limit is already the ID3v1.1 one, because a track other than 0 needs that form.
    if (given.track) {
        edit.track = TrackOf(*given.track);
        // "--v1 --track 0" and an empty track pass, since no track is exactly what an ID3v1 tag
        // has.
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
    // Validity is settled first, so that the steps below work on whole characters and a broken
    // sequence is not reported as an unwritable one.
    if (!IsValidUtf8(utf8))
        throw UsageError(name + ": the text is not valid UTF-8");
    if (const auto unwritable = FirstUnwritable(utf8))
        throw UsageError(name + ": \"" + std::string(*unwritable) + "\" cannot be written in Windows-1251");
    const std::string bytes = Utf8ToCp1251(utf8);
    // Counted after conversion, where each character is one byte: four Cyrillic letters take eight
    // bytes in UTF-8 but four here. A text of exactly width bytes passes, and a longer one is
    // refused, not cut.
    if (bytes.size() > width)
        throw UsageError(name + ": " + std::to_string(bytes.size()) + " characters, but the field holds " +
                         std::to_string(width));
    return bytes;
}

std::string YearTextOf(std::string_view text)
{
    if (text.empty())
        return {};
    // The length is tested first, so text[0] exists. The leading-zero test keeps the range at 1000
    // to 9999 and refuses "0989".
    if (text.size() != 4 || !IsDigits(text) || text[0] == '0')
        throw UsageError("--year: " + Quoted(text) + " is not a four-digit year");
    return std::string(text);
}

// Unlike YearTextOf this refuses an empty text, so CheckTagValues handles the empty year before
// calling.
int YearIndexOf(std::string_view text)
{
    if (text.size() != 4 || !IsDigits(text) || text[0] == '0')
        throw UsageError("--year: " + Quoted(text) + " is not a four-digit year");
    // stoi cannot throw here, as the text is known to be exactly four digits.
    const int year = std::stoi(std::string(text));
    // Position 0 already stands for no year, so 1699, which falls on it, would be written as an
    // empty year without a word; it is refused instead.
    if (PositionOfYear(year) == 0)
        throw UsageError("--year: " + std::string(text) + " cannot be written: its place in the year list means no year");
    return PositionOfYear(year);
}

int GenreOf(std::string_view text)
{
    // A text of digits is settled here and does not fall through to the names: "300" is an error
    // about the number range, not an unknown genre. A number without a name in the list is
    // accepted up to 255.
    if (IsDigits(text)) {
        if (const auto number = ByteNumber(text))
            return *number;
        throw UsageError("--genre: " + Quoted(text) + " is not a genre number from 0 to 255");
    }
    const auto& names = GenreNames();
    // A genre's number is its place in the list, so the index itself is the result.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (EqualsIgnoringAsciiCase(text, names[i]))
            return static_cast<int>(i);
    }
    const std::string refused = "--genre: " + Quoted(text) + " is neither a genre number (0 to 255) nor a genre name";
    // The nearest name is only offered in the message; it is not applied, so a typing slip cannot
    // write a genre the user did not choose.
    if (const auto nearest = NearestGenre(text))
        throw UsageError(refused + "; did you mean " + Quoted(GenreName(*nearest)) + "?");
    throw UsageError(refused);
}

std::string CommandWord(Command command)
{
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const CommandName& c) { return c.command == command; });
    return found == std::end(kCommands) ? "quillmark-cli" : found->name;
}

namespace {

// The help a "--help" or "-h" asks for: the command's own.
Request HelpOf(Command command)
{
    Request request;
    request.helpOf = command;
    return request;
}

// Matches the exact word, case included. The pointer leads into the static kCommands table, so it
// stays valid for as long as the program runs, and is null for an unknown word.
const CommandName* CommandNamed(std::string_view word)
{
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const CommandName& c) { return word == c.name; });
    return found == std::end(kCommands) ? nullptr : found;
}

// "help" alone is the overview, "help edit" edit's help.
Request HelpCommand(const std::vector<std::string>& words)
{
    // words[0] is "help" itself, so a third word is the first one too many.
    if (words.size() > 2)
        throw UsageError("help takes one command, not " + Quoted(words[2]));
    if (words.size() == 1 || words[1] == "help")
        return HelpOf(Command::Help);
    const CommandName* command = CommandNamed(words[1]);
    if (command == nullptr)
        throw UsageError("help: unknown command " + Quoted(words[1]));
    return HelpOf(command->command);
}

// Reads the words of one command's options, as getopt_long does. Returns false where the words
// ask for help or the version instead, which request then holds.
class OptionReader {
public:
    // Keeps references only: the words, the command's row and both result objects must outlive the
    // reader.
    OptionReader(const std::vector<std::string>& words, const CommandName& command, Request& request,
                 GivenValues& given)
        : words_(words), command_(command), request_(request), given_(given)
    {
    }

    bool Read()
    {
        bool onlyOperands = false;
        // Starts at 1 because words[0] is the command. LongOption and LetterBundle move i_ on when
        // they take the next word as a value, so the loop does not read that word again as an
        // operand.
        for (i_ = 1; i_ < words_.size(); ++i_) {
            const std::string& word = words_[i_];
            // A lone "-" and an empty word are too short to be options and count as operands.
            // Operands may stand between options, as reading goes on after them.
            if (onlyOperands || word.size() < 2 || word[0] != '-') {
                request_.operands.push_back(word);
            } else if (word == "--") {
                onlyOperands = true;
            } else if (word == "--help") {
                // Replaces what was read so far, and later words are not looked at. A mistake
                // before --help is still reported, because it throws first.
                request_ = HelpOf(command_.command);
                return false;
            } else if (word == "--version") {
                request_ = Request{};
                request_.command = Command::Version;
                return false;
            } else if (word[1] == '-') {
                if (!LongOption(word))
                    return false;
            } else if (!LetterBundle(word)) {
                return false;
            }
        }
        return true;
    }

private:
    // "--name" or "--name=value"; the value of "--name" alone may be the next word.
    bool LongOption(const std::string& word)
    {
        // Splits at the first "=" only, so "--title=a=b" gives the value "a=b". Without "=", find
        // returns npos and substr takes the whole word as the name.
        const auto equals = word.find('=');
        const std::string name = word.substr(0, equals);
        std::optional<std::string> value;
        if (equals != std::string::npos)
            value = word.substr(equals + 1);
        const auto option = std::find_if(std::begin(kOptions), std::end(kOptions),
                                         [&](const OptionSpec& o) { return name == o.name; });
        if (option == std::end(kOptions))
            throw UsageError("unknown option " + Quoted(name));
        // Checked before a value is fetched, so an option of another command is named as such, not
        // reported as lacking a value.
        CheckBelongs(*option, name);
        switch (option->takes) {
        case Takes::Nothing:
            if (value)
                throw UsageError(name + " takes no value");
            break;
        case Takes::Value:
            // Only a missing "=" fetches the next word. "--title=" has a value, the empty one, and
            // clears the title.
            if (!value)
                value = NextWord(name);
            break;
        case Takes::OptionalPattern:
            // The bare option stays without a value and the next word remains an operand:
            // "--from-name song.mp3" names a file, not a pattern.
            if (value && value->empty())
                throw UsageError(name + "= needs a pattern");
            break;
        case Takes::OptionalFile:
            // The next word is consumed only if it ends in ".ini": "--settings my.ini a.mp3" takes
            // my.ini and leaves a.mp3 as an operand.
            if (!value && i_ + 1 < words_.size() && NamesIniFile(words_[i_ + 1]))
                value = words_[++i_];
            if (value && value->empty())
                throw UsageError(name + "= needs a file name");
            break;
        }
        Apply(*option, value, request_, given_);
        return true;
    }

    // "-nr", "-tTitle", "-nt Title": letters that take nothing, up to one that takes a value,
    // which is the rest of the word or else the next word.
    bool LetterBundle(const std::string& word)
    {
        // Starts past the "-". For "-nrtX", n and r are applied one by one, then t takes the
        // remaining "X" and ends the word.
        for (std::size_t j = 1; j < word.size(); ++j) {
            const char letter = word[j];
            if (letter == 'h') {
                request_ = HelpOf(command_.command);
                return false;
            }
            const auto option = std::find_if(std::begin(kOptions), std::end(kOptions),
                                             [&](const OptionSpec& o) { return o.letter != 0 && letter == o.letter; });
            // A letter outside ASCII is the first byte of a character: the word names it whole.
            if (option == std::end(kOptions))
                throw UsageError("unknown option " +
                                 Quoted(static_cast<unsigned char>(letter) < 0x80 ? std::string{'-', letter} : word));
            const std::string name{'-', letter};
            CheckBelongs(*option, name);
            if (option->takes == Takes::Value) {
                // What follows the letter is taken literally, so "-t=X" gives the title "=X". Only
                // a letter that ends its word reaches for the next one.
                Apply(*option, j + 1 < word.size() ? word.substr(j + 1) : NextWord(name), request_, given_);
                return true;
            }
            Apply(*option, std::nullopt, request_, given_);
        }
        return true;
    }

    void CheckBelongs(const OptionSpec& option, const std::string& spelt) const
    {
        // An example: --track belongs to tag and edit, mask 1 | 32 = 33; strip's bit is 2, and 33
        // & 2 is 0, so strip refuses it.
        if ((option.commands & command_.bit) == 0)
            throw UsageError(spelt + " is not an option of " + command_.name);
    }

    // Takes the next word whatever it looks like, even with a leading "-": in "--title --album"
    // the title becomes "--album".
    std::string NextWord(const std::string& spelt)
    {
        if (i_ + 1 >= words_.size())
            throw UsageError(spelt + " needs a value");
        return words_[++i_];
    }

    const std::vector<std::string>& words_;
    const CommandName& command_;
    Request& request_;
    GivenValues& given_;
    // The word being read, shared by the methods so that taking a value also moves Read's loop
    // forward.
    std::size_t i_ = 1;
};
// --from ENCODING and --min-confidence N.
void CheckRecodeValues(const GivenValues& given, Request& request)
{
    RecodeOptions recode;
    if (given.from) {
        recode.from = RecodeEncodingNamed(*given.from);
        if (!recode.from)
            throw UsageError("--from: " + Quoted(*given.from) + " is not koi8-r, cp866, utf-8 or low-bytes");
    }
    if (given.minConfidence) {
        const std::string& text = *given.minConfidence;
        char* end = nullptr;
        // An empty text skips strtod and leaves end null, which is why the test below checks for
        // empty before it looks at end.
        const double value = text.empty() ? -1 : std::strtod(text.c_str(), &end);
        // end must reach the text's last character, so "0.5x" is refused. The range is written as
        // a negation because strtod also accepts "nan", for which both comparisons are false.
        if (text.empty() || end != text.c_str() + text.size() || !(value >= 0 && value <= 1))
            throw UsageError("--min-confidence: " + Quoted(text) + " is not a number from 0 to 1");
        recode.minConfidence = value;
    }
    // Set even when neither option was given: recode runs through the same EditTags call as edit,
    // and this is the one part of request.edit the parser fills for it.
    request.edit.recode = recode;
}

} // namespace

Request ParseCommandLine(const std::vector<std::string>& words)
{
    Request request;
    // Must come first, as front() on an empty vector is undefined.
    if (words.empty())
        throw UsageError("no command given");
    const std::string& first = words.front();
    // A default Request already has the command Help and helpOf Help, which is the overview.
    if (first == "--help" || first == "-h")
        return request;
    if (first == "--help-all") {
        request.fullHelp = true;
        return request;
    }
    if (first == "--version") {
        request.command = Command::Version;
        return request;
    }
    if (first == "help")
        return HelpCommand(words);
    const CommandName* command = CommandNamed(first);
    if (command == nullptr) {
        // The first word may be an empty string, so its length is checked before its first
        // character is read.
        if (!first.empty() && first[0] == '-')
            throw UsageError("the command comes first: tag, edit, recode, strip, undo, detect, show, translit, genres, history or help, not " +
                             Quoted(first));
        throw UsageError("unknown command " + Quoted(first));
    }
    request.command = command->command;

    GivenValues given;
    // On false the request now holds help or the version. Going on would refuse it below for
    // having no files.
    if (!OptionReader(words, *command, request, given).Read())
        return request;

    if (request.command == Command::Tag)
        CheckTagValues(given, request);
    if (request.command == Command::Edit)
        CheckEditValues(given, request);
    if (request.command == Command::Recode)
        CheckRecodeValues(given, request);
    // Returns ahead of the --json rule below, so genres may print JSON without --dry-run; history
    // does the same.
    if (request.command == Command::Genres) {
        if (!request.operands.empty())
            throw UsageError("genres takes no files, not " + Quoted(request.operands.front()));
        return request;
    }
    if (request.command == Command::History) {
        if (!request.operands.empty())
            throw UsageError("history takes no files, not " + Quoted(request.operands.front()));
        return request;
    }
    if (request.command == Command::Translit && given.scheme)
        request.names.scheme = SchemeOf(*given.scheme);
    // show and detect only report, so their JSON needs nothing more. For tag, edit, strip, recode
    // and undo, JSON describes the plan, which only a dry run prints.
    if (request.json && request.command != Command::Show && request.command != Command::Detect &&
        !request.dryRun)
        throw UsageError(std::string("--json with ") + command->name + " needs --dry-run: it prints the plan");
    // Placed after the --json rule, which applies to undo as well, and before the check for
    // missing operands, since undo takes its files from the journal.
    if (request.command == Command::Undo) {
        if (!request.operands.empty())
            throw UsageError("undo takes no files, not " + Quoted(request.operands.front()) +
                             ": it puts back the files of a journaled run");
        return request;
    }
    if (request.operands.empty())
        throw UsageError(request.command == Command::Translit ? "no names given" : "no files given");
    return request;
}

} // namespace quillmark::cli
