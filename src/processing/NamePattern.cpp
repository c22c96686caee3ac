// SPDX-License-Identifier: MIT
#include "processing/NamePattern.h"

#include "platform/FileSystem.h"
#include "platform/HostSystem.h"
#include "processing/Genres.h"
#include "text/Paths.h"
#include "text/TextCodec.h"
#include "text/TextRoutines.h"

#include <algorithm>
#include <cstdio>

namespace quillmark {
namespace {

struct FieldLetter {
    char letter;
    NameField field;
};
constexpr FieldLetter kFieldLetters[] = {
    {'n', NameField::Track}, {'t', NameField::Title}, {'a', NameField::Artist}, {'A', NameField::Album},
    {'y', NameField::Year},  {'c', NameField::Comment}, {'g', NameField::Genre},
};

bool IsPatternSeparator(char c)
{
    return c == '/' || (kWindowsHost && c == '\\');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Fields that read digits end where the digits do, so another field may follow them at once.
bool ReadsDigits(NameField field)
{
    return field == NameField::Track || field == NameField::Year;
}

bool IsRelative(std::string_view path)
{
    if (path.empty())
        return true;
    if (!kWindowsHost)
        return path[0] != '/';
    const bool drive = path.size() >= 2 && path[1] == ':';
    return !drive && path[0] != '\\' && path[0] != '/';
}

// The folder names of the host path from the top down, and its file name last, with "." and ".."
// taken as the system takes them.
std::vector<std::string> NamesOnThePath(const std::string& hostPath)
{
    std::string path = hostPath;
    if (IsRelative(path)) {
        const std::string folder = WorkingFolder();
        if (!folder.empty())
            path = JoinPath(folder, path);
    }
    std::vector<std::string> upward;
    while (!path.empty()) {
        const std::string name = FileNamePart(path);
        const std::string directory = DirectoryPart(path);
        if (!name.empty())
            upward.push_back(name);
        if (directory == path || directory.empty())
            break;
        path = directory;
    }
    std::vector<std::string> names;
    for (auto it = upward.rbegin(); it != upward.rend(); ++it) {
        if (*it == ".")
            continue;
        if (*it == "..") {
            if (!names.empty())
                names.pop_back();
            continue;
        }
        names.push_back(*it);
    }
    return names;
}

struct Captured {
    NameField field;
    std::string text;
};

// Whether tokens[index...] match text[pos...] to its end, each capture added to captured.
bool MatchFrom(const std::vector<std::string>& literals, const std::vector<NameField>& fields,
               const std::vector<bool>& isField, std::size_t index, std::string_view text, std::size_t pos,
               std::vector<Captured>& captured)
{
    if (index == isField.size())
        return pos == text.size();
    if (!isField[index]) {
        const std::string& literal = literals[index];
        if (text.substr(pos, literal.size()) != literal)
            return false;
        return MatchFrom(literals, fields, isField, index + 1, text, pos + literal.size(), captured);
    }
    const NameField field = fields[index];
    if (ReadsDigits(field)) {
        std::size_t end = pos;
        while (end < text.size() && IsDigit(text[end]))
            ++end;
        if (end == pos || (field == NameField::Year && end - pos != 4))
            return false;
        captured.push_back({field, std::string(text.substr(pos, end - pos))});
        if (MatchFrom(literals, fields, isField, index + 1, text, end, captured))
            return true;
        captured.pop_back();
        return false;
    }
    // The shortest text that lets the rest match; the last token of the part takes the rest.
    for (std::size_t end = index + 1 == isField.size() ? text.size() : pos; end <= text.size(); ++end) {
        captured.push_back({field, std::string(text.substr(pos, end - pos))});
        if (MatchFrom(literals, fields, isField, index + 1, text, end, captured))
            return true;
        captured.pop_back();
    }
    return false;
}

// The number of a text of digits; one of more than nine digits (after its leading zeros) as 1000,
// which is above every number asked for.
std::optional<int> NumberOf(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    if (digits.size() > 9)
        return std::all_of(digits.begin(), digits.end(), IsDigit) ? std::optional<int>(1000) : std::nullopt;
    int value = 0;
    for (const char c : digits) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<int> GenreNamed(std::string_view text)
{
    if (const auto number = NumberOf(text); number && *number <= 255)
        return number;
    const auto& names = GenreNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (EqualsIgnoringAsciiCase(text, names[i]))
            return static_cast<int>(i);
    }
    return std::nullopt;
}

} // namespace

std::optional<NamePattern> NamePattern::Parse(std::string_view utf8, bool forReading, std::string* error)
{
    const auto fail = [error](std::string why) -> std::optional<NamePattern> {
        if (error != nullptr)
            *error = std::move(why);
        return std::nullopt;
    };
    if (utf8.empty())
        return fail("the pattern is empty");
    if (!IsValidUtf8(utf8))
        return fail("the pattern is not valid UTF-8");
    bool lossless = true;
    const std::string text = Utf8ToCp1251(utf8, &lossless);
    if (!lossless)
        return fail("the pattern holds characters that Windows-1251 cannot hold");

    NamePattern pattern;
    pattern.text_ = std::string(utf8);
    pattern.parts_.emplace_back();
    const auto literal = [&pattern](char c) {
        Part& part = pattern.parts_.back();
        if (part.empty() || part.back().field)
            part.push_back(Token{});
        part.back().literal += c;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsPatternSeparator(c)) {
            if (!forReading)
                return fail("a name made from the tag names no folder: \"" + std::string(1, c) + "\" cannot be in it");
            pattern.parts_.emplace_back();
            continue;
        }
        if (c != '%') {
            literal(c);
            continue;
        }
        std::size_t at = i + 1;
        int width = 0;
        while (at < text.size() && IsDigit(text[at]) && width < 10)
            width = width * 10 + (text[at++] - '0');
        if (at >= text.size())
            return fail("the pattern ends in a lone \"%\" (\"%%\" is a percent sign)");
        const char letter = text[at];
        const bool hasWidth = at > i + 1;
        const std::string written = Cp1251ToUtf8(text.substr(i, at + 1 - i));
        i = at;
        if (letter == '%' && !hasWidth) {
            literal('%');
            continue;
        }
        const FieldLetter* found = nullptr;
        for (const FieldLetter& field : kFieldLetters) {
            if (field.letter == letter)
                found = &field;
        }
        if (found == nullptr || (letter == '%'))
            return fail("\"" + written + "\" is no field (%n %t %a %A %y %c %g, and %% for a percent sign)");
        if (hasWidth && found->field != NameField::Track)
            return fail("\"" + written + "\": only %n takes a width");
        if (width > 9)
            return fail("\"" + written + "\": a width is one digit, 1 to 9");
        const auto bit = static_cast<unsigned>(found->field);
        if (forReading && (pattern.used_ & bit) != 0)
            return fail("\"%" + std::string(1, letter) + "\" comes twice: a field is read once");
        Part& part = pattern.parts_.back();
        if (!part.empty() && part.back().field && !ReadsDigits(part.back().which) && forReading)
            return fail("\"" + written + "\" follows another field at once: a text field needs text after it");
        pattern.used_ |= bit;
        part.push_back(Token{true, found->field, width, {}});
    }
    return pattern;
}

bool NamePattern::Uses(NameField field) const
{
    return (used_ & static_cast<unsigned>(field)) != 0;
}

NamePattern::Reading NamePattern::Read(const std::string& hostPath) const
{
    Reading reading;
    const std::string misfit = "name does not fit \"" + text_ + "\"";
    std::vector<std::string> names = NamesOnThePath(hostPath);
    if (names.size() < parts_.size()) {
        reading.failure = misfit;
        return reading;
    }
    // The file's name without its extension.
    std::string& file = names.back();
    file.resize(file.size() - ExtensionOf(file).size());

    std::vector<Captured> captured;
    const std::size_t first = names.size() - parts_.size();
    for (std::size_t p = 0; p < parts_.size(); ++p) {
        const NameText name = NameToCp1251(names[first + p]);
        if (!name.representable) {
            reading.failure = "the name holds characters that Windows-1251 cannot hold";
            return reading;
        }
        std::vector<std::string> literals;
        std::vector<NameField> fields;
        std::vector<bool> isField;
        for (const Token& token : parts_[p]) {
            literals.push_back(token.literal);
            fields.push_back(token.which);
            isField.push_back(token.field);
        }
        if (!MatchFrom(literals, fields, isField, 0, name.cp1251, 0, captured)) {
            reading.failure = misfit;
            return reading;
        }
    }
    NameFields& out = reading.fields;
    for (const Captured& capture : captured) {
        const std::string text = Trim(capture.text);
        switch (capture.field) {
        case NameField::Title: out.title = text; break;
        case NameField::Artist: out.artist = text; break;
        case NameField::Album: out.album = text; break;
        case NameField::Comment: out.comment = text; break;
        case NameField::Year: out.year = text; break;
        case NameField::Track: {
            const auto number = NumberOf(text);
            if (!number || *number > 255) {
                reading.failure = "the track " + text + " in the name is above 255";
                return reading;
            }
            out.track = *number;
            break;
        }
        case NameField::Genre: {
            const auto genre = GenreNamed(text);
            if (!genre) {
                reading.failure = "\"" + Cp1251ToUtf8(text) + "\" in the name is no genre name";
                return reading;
            }
            out.genre = *genre;
            break;
        }
        }
    }
    return reading;
}

NamePattern::Writing NamePattern::Write(const TagRecord& record, bool v11) const
{
    Writing writing;
    const ID3v1Fields fields = FieldsOf(record);
    for (const Part& part : parts_) {
        for (const Token& token : part) {
            if (!token.field) {
                writing.name += token.literal;
                continue;
            }
            switch (token.which) {
            case NameField::Title: writing.name += TrimRight(fields.title); break;
            case NameField::Artist: writing.name += TrimRight(fields.artist); break;
            case NameField::Album: writing.name += TrimRight(fields.album); break;
            case NameField::Comment: writing.name += TrimRight(fields.comment); break;
            case NameField::Year: writing.name += TrimRight(fields.year); break;
            case NameField::Track: {
                // ID3v1 holds no track, and ID3v1.1's 0 means none.
                if (!v11 || record.bytes[TagRecord::kTrack] == 0) {
                    writing.failure = "the tag has no track number for %n";
                    return writing;
                }
                char number[16];
                std::snprintf(number, sizeof number, "%0*d", token.width, record.bytes[TagRecord::kTrack]);
                writing.name += number;
                break;
            }
            case NameField::Genre: {
                const std::size_t genre = record.bytes[TagRecord::kGenre];
                if (genre >= GenreNames().size()) {
                    writing.failure = "the tag has no genre name for %g";
                    return writing;
                }
                writing.name += GenreNames()[genre];
                break;
            }
            }
        }
    }
    if (Trim(writing.name).empty())
        writing.failure = "the new name would be empty";
    return writing;
}

} // namespace quillmark
