// SPDX-License-Identifier: MIT
#include "text/IniText.h"

#include "text/TextCodec.h"
#include "text/TextRoutines.h"

#include <stdexcept>
#include <utility>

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

// One line of the file as offsets into its text: [begin, contentEnd) is the line without its
// line end, [contentEnd, end) the line end itself ("\r\n", "\n", "\r", or nothing on a last line).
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

// The lines of a text one after the other, none of them kept: a file of a million blank lines
// costs no more memory than its text.
class LineScanner {
public:
    explicit LineScanner(std::string_view text) : text_(text) {}

    bool Next(Line& line)
    {
        if (pos_ >= text_.size())
            return false;
        const std::size_t begin = pos_;
        const auto lineBreak = text_.find_first_of("\r\n", begin);
        std::size_t contentEnd = text_.size();
        std::size_t end = text_.size();
        if (lineBreak != std::string_view::npos) {
            contentEnd = lineBreak;
            end = lineBreak + 1;
            if (text_[lineBreak] == '\r' && end < text_.size() && text_[end] == '\n')
                ++end;
        }
        pos_ = end;
        line = ParseLine(text_, begin, contentEnd, end);
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// The line end the file already uses, taken from its first line; CR LF, as Windows writes, otherwise.
std::string_view LineEndOf(std::string_view text)
{
    const auto lineBreak = text.find_first_of("\r\n");
    if (lineBreak == std::string_view::npos)
        return "\r\n";
    if (text[lineBreak] == '\n')
        return "\n";
    return lineBreak + 1 < text.size() && text[lineBreak + 1] == '\n' ? "\r\n" : "\r";
}

std::string StripQuotes(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value.substr(0, kIniMaxValueLength));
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
// last key line of the section, or the section added at the end. Every other byte stays. One
// pass over the lines, keeping none of them.
std::string WithValue(const std::string& text, std::string_view section, std::string_view key, std::string_view value)
{
    const std::string_view lineEnd = LineEndOf(text);
    LineScanner scanner(text);
    Line line;
    bool inSection = false;
    std::optional<Line> after;  // the section's last key line, or its header while it has none
    std::optional<Line> found;
    while (scanner.Next(line)) {
        if (line.kind == Line::Kind::Section) {
            if (inSection)
                break;  // only the first section of the name counts
            if (EqualsIgnoringAsciiCase(line.name, section)) {
                inSection = true;
                after = line;
            }
        } else if (inSection && line.kind == Line::Kind::Key) {
            if (EqualsIgnoringAsciiCase(line.name, key)) {
                found = line;
                break;
            }
            after = line;
        }
    }

    std::string result;
    result.reserve(text.size() + section.size() + key.size() + value.size() + 8);
    if (found) {
        // The name keeps the spelling the file gave it, as Windows does.
        result.append(text, 0, found->begin);
        result.append(found->name).append("=").append(value);
        result.append(text, found->contentEnd, std::string::npos);
        return result;
    }
    if (after) {
        result.append(text, 0, after->end);
        if (after->end == after->contentEnd)
            result += lineEnd;  // the file's last line had no line end
        result.append(key).append("=").append(value).append(lineEnd);
        result.append(text, after->end, std::string::npos);
        return result;
    }
    result = text;
    if (!result.empty() && result.back() != '\n' && result.back() != '\r')
        result += lineEnd;
    result.append("[").append(section).append("]").append(lineEnd);
    result.append(key).append("=").append(value).append(lineEnd);
    return result;
}

// The forms a settings file comes in, as Windows' profile functions read them: Windows-1251 without
// a byte-order mark, UTF-8 after its mark, UTF-16 LE after its mark. The lines are parsed and
// edited as the text of the first (Windows-1251 bytes) or as UTF-8 (the other two), whose
// structure bytes (brackets, "=", ";", line ends, blanks) are the same ASCII bytes.
enum class Encoding { Cp1251, Utf8WithMark, Utf16LeWithMark };

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

struct DecodedText {
    Encoding encoding = Encoding::Cp1251;
    std::string text;
};

// Nothing for a file in any other form: it is not guessed at.
std::optional<DecodedText> Decode(std::string_view bytes)
{
    if (bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4)))
        return std::nullopt;  // UTF-32 LE
    if (bytes.starts_with(kUtf16LeMark)) {
        std::optional<std::string> utf8 = Utf16LeBytesToUtf8(bytes.substr(kUtf16LeMark.size()));
        if (!utf8 || utf8->find('\0') != std::string::npos)
            return std::nullopt;
        return DecodedText{Encoding::Utf16LeWithMark, std::move(*utf8)};
    }
    if (bytes.find('\0') != std::string_view::npos || bytes.starts_with("\xFE\xFF"))
        return std::nullopt;  // UTF-16 without a mark or big-endian, UTF-32, or no text at all
    if (bytes.starts_with(kUtf8Mark))
        return DecodedText{Encoding::Utf8WithMark, std::string(bytes.substr(kUtf8Mark.size()))};
    return DecodedText{Encoding::Cp1251, std::string(bytes)};
}

std::string Encode(Encoding encoding, const std::string& text)
{
    switch (encoding) {
    case Encoding::Cp1251:
        return text;
    case Encoding::Utf8WithMark:
        return std::string(kUtf8Mark) + text;
    case Encoding::Utf16LeWithMark:
        return std::string(kUtf16LeMark) + Utf8ToUtf16LeBytes(text);
    }
    return text;
}

// Windows-1251 bytes as the file's text holds them, and back: in a Unicode file a character that
// Windows-1251 cannot hold is read as "?", as Windows' own functions read it.
std::string ToFileText(Encoding encoding, std::string_view cp1251)
{
    return encoding == Encoding::Cp1251 ? std::string(cp1251) : Cp1251ToUtf8(cp1251);
}

std::string FromFileText(Encoding encoding, std::string_view text)
{
    return encoding == Encoding::Cp1251 ? std::string(text) : Utf8ToCp1251(text);
}

} // namespace

std::optional<std::vector<std::optional<std::string>>> ReadIniValues(std::string_view bytes,
                                                                     std::span<const IniKey> keys)
{
    const std::optional<DecodedText> decoded = Decode(bytes);
    if (!decoded)
        return std::nullopt;
    const std::string& text = decoded->text;
    std::vector<std::optional<std::string>> values(keys.size());

    // Each key waits for the first section of its name, is looked for in it, and is done when it
    // is found or that section ends.
    enum class State { Before, Inside, Done };
    std::vector<State> states(keys.size(), State::Before);
    std::size_t open = keys.size();
    LineScanner scanner(text);
    Line line;
    while (open > 0 && scanner.Next(line)) {
        if (line.kind == Line::Kind::Section) {
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (states[i] == State::Inside) {
                    states[i] = State::Done;
                    --open;
                } else if (states[i] == State::Before && EqualsIgnoringAsciiCase(line.name, TrimBlanks(keys[i].section))) {
                    states[i] = State::Inside;
                }
            }
        } else if (line.kind == Line::Kind::Key) {
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (states[i] == State::Inside && EqualsIgnoringAsciiCase(line.name, TrimBlanks(keys[i].key))) {
                    values[i] = StripQuotes(FromFileText(decoded->encoding, line.value));
                    states[i] = State::Done;
                    --open;
                }
            }
        }
    }
    return values;
}

void CheckIniNames(std::string_view section, std::string_view key)
{
    ValidSection(section);
    ValidKey(key);
}

std::optional<std::string> IniWithValue(std::string_view bytes, std::string_view section, std::string_view key,
                                        std::string_view value)
{
    const std::string_view sectionName = ValidSection(section);
    const std::string_view keyName = ValidKey(key);
    const std::optional<DecodedText> decoded = Decode(bytes);
    if (!decoded)
        return std::nullopt;
    const Encoding encoding = decoded->encoding;
    return Encode(encoding, WithValue(decoded->text, ToFileText(encoding, sectionName), ToFileText(encoding, keyName),
                                      ToFileText(encoding, OneLine(value))));
}

std::string IniValueAsRead(std::string_view written)
{
    return StripQuotes(TrimBlanks(OneLine(written)));
}

} // namespace quillmark
