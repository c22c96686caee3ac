#include "platform/IniFile.h"

#include "platform/IniFileStorage.h"
#include "platform/IoError.h"
#include "platform/TextRoutines.h"

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quillmark {
namespace {

bool IsBlank(char c)
{
    // The blanks Windows skips around names and values; bytes above 127 are letters in Windows-1251.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

// One line of the file as offsets into its text: [begin, contentEnd) is the line without its
// line end, [contentEnd, end) the line end itself ("\r\n", "\n", or nothing on a last line).
struct Line {
    enum class Kind { Other, Section, Key };
    Kind kind = Kind::Other;
    std::size_t begin = 0;
    std::size_t contentEnd = 0;
    std::size_t end = 0;
    std::string_view name;   // section or key name, blanks trimmed
    std::string_view value;  // a key's value, blanks trimmed
};

Line ParseLine(std::string_view text, std::size_t begin, std::size_t contentEnd, std::size_t end)
{
    Line line;
    line.begin = begin;
    line.contentEnd = contentEnd;
    line.end = end;
    const std::string_view content = TrimBlanks(text.substr(begin, contentEnd - begin));
    if (content.empty() || content.front() == ';')
        return line;
    if (content.front() == '[') {
        const auto close = content.find(']');
        if (close != std::string_view::npos) {
            line.kind = Line::Kind::Section;
            line.name = TrimBlanks(content.substr(1, close - 1));
            return line;
        }
    }
    const auto equals = content.find('=');
    if (equals == std::string_view::npos)
        return line;  // a line without "=" names no value; Windows gives the default for it
    line.kind = Line::Kind::Key;
    line.name = TrimBlanks(content.substr(0, equals));
    line.value = TrimBlanks(content.substr(equals + 1));
    return line;
}

std::vector<Line> ParseLines(std::string_view text)
{
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto newline = text.find('\n', begin);
        if (newline == std::string_view::npos) {
            lines.push_back(ParseLine(text, begin, text.size(), text.size()));
            break;
        }
        const std::size_t contentEnd = newline > begin && text[newline - 1] == '\r' ? newline - 1 : newline;
        lines.push_back(ParseLine(text, begin, contentEnd, newline + 1));
        begin = newline + 1;
    }
    return lines;
}

// The line end the file already uses, taken from its first line; CR LF, as Windows writes, otherwise.
std::string_view LineEndOf(std::string_view text)
{
    const auto newline = text.find('\n');
    if (newline != std::string_view::npos && (newline == 0 || text[newline - 1] != '\r'))
        return "\n";
    return "\r\n";
}

// The lines [first, last) of the first section of that name; nothing when there is none.
std::optional<std::pair<std::size_t, std::size_t>> FindSection(const std::vector<Line>& lines,
                                                               std::string_view section)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Line::Kind::Section || !SameName(lines[i].name, section))
            continue;
        std::size_t last = i + 1;
        while (last < lines.size() && lines[last].kind != Line::Kind::Section)
            ++last;
        return std::make_pair(i + 1, last);
    }
    return std::nullopt;
}

std::optional<std::size_t> FindKey(const std::vector<Line>& lines, std::pair<std::size_t, std::size_t> range,
                                   std::string_view key)
{
    for (std::size_t i = range.first; i < range.second; ++i) {
        if (lines[i].kind == Line::Kind::Key && SameName(lines[i].name, key))
            return i;
    }
    return std::nullopt;
}

std::string StripQuotes(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value.substr(0, IniFile::kMaxValueLength));
}

std::string_view ValidSection(std::string_view section)
{
    section = TrimBlanks(section);
    if (section.find_first_of(std::string_view("]\r\n\0", 4)) != std::string_view::npos)
        throw std::invalid_argument("an INI section name cannot hold \"]\", a line break or a zero byte");
    return section;
}

std::string_view ValidKey(std::string_view key)
{
    key = TrimBlanks(key);
    if (key.empty())
        throw std::invalid_argument("an INI key name cannot be empty");
    if (key.front() == ';' || key.front() == '[')
        throw std::invalid_argument("an INI key name cannot start with \";\" or \"[\"");
    if (key.find_first_of(std::string_view("=\r\n\0", 4)) != std::string_view::npos)
        throw std::invalid_argument("an INI key name cannot hold \"=\", a line break or a zero byte");
    return key;
}

std::string_view OneLine(std::string_view value)
{
    return value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
}

// The file's text with the key set to value: the key's line replaced, or a line added after the
// last key line of the section, or the section added at the end. Every other byte stays.
std::string WithValue(const std::string& text, std::string_view section, std::string_view key, std::string_view value)
{
    const std::vector<Line> lines = ParseLines(text);
    const std::string_view lineEnd = LineEndOf(text);
    const auto range = FindSection(lines, section);
    std::string result;

    if (!range) {
        result = text;
        if (!result.empty() && result.back() != '\n')
            result += lineEnd;
        result.append("[").append(section).append("]").append(lineEnd);
        result.append(key).append("=").append(value).append(lineEnd);
        return result;
    }

    if (const auto found = FindKey(lines, *range, key)) {
        const Line& line = lines[*found];
        // The name keeps the spelling the file gave it, as Windows does.
        result.append(text, 0, line.begin);
        result.append(line.name).append("=").append(value);
        result.append(text, line.contentEnd, std::string::npos);
        return result;
    }

    std::size_t after = range->first - 1;  // the section line itself when the section has no keys
    for (std::size_t i = range->first; i < range->second; ++i) {
        if (lines[i].kind == Line::Kind::Key)
            after = i;
    }
    const Line& line = lines[after];
    result.append(text, 0, line.end);
    if (line.end == line.contentEnd)
        result += lineEnd;  // the file's last line had no line end
    result.append(key).append("=").append(value).append(lineEnd);
    result.append(text, line.end, std::string::npos);
    return result;
}

} // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::optional<std::string> IniFile::ReadValue(std::string_view section, std::string_view key) const
{
    std::string text;
    try {
        text = ReadIniText(path_);
    } catch (const IoError&) {
        return std::nullopt;
    }
    const std::vector<Line> lines = ParseLines(text);
    const auto range = FindSection(lines, TrimBlanks(section));
    if (!range)
        return std::nullopt;
    const auto found = FindKey(lines, *range, TrimBlanks(key));
    if (!found)
        return std::nullopt;
    return StripQuotes(lines[*found].value);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const
{
    auto value = ReadValue(section, key);
    return value ? std::move(*value) : std::string(fallback);
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const
{
    const auto value = ReadValue(section, key);
    return value ? ParseIntegerOr(*value, fallback) : fallback;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const
{
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string_view sectionName = ValidSection(section);
    const std::string_view keyName = ValidKey(key);
    RewriteIniText(path_, [&](const std::string& text) { return WithValue(text, sectionName, keyName, OneLine(value)); });
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

} // namespace quillmark
