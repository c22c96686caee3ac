// SPDX-License-Identifier: MIT
#include "translit/Translit.h"

#include "platform/FileSystem.h"
#include "platform/IoError.h"
#include "text/Paths.h"
#include "text/TextCodec.h"
#include "text/TextRoutines.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace quillmark {

// Й is written like И, Э like Е, and the hard and soft signs both as an apostrophe.
const std::array<const char*, 64> TranslitTable = {
    "A", "B", "V", "G", "D", "E", "Zh", "Z", "I", "I", "K", "L", "M", "N", "O", "P",
    "R", "S", "T", "U", "F", "H", "Ts", "Ch", "Sh", "Sch", "'", "Y", "'", "E", "Yu", "Ya",
    "a", "b", "v", "g", "d", "e", "zh", "z", "i", "i", "k", "l", "m", "n", "o", "p",
    "r", "s", "t", "u", "f", "h", "ts", "ch", "sh", "sch", "'", "y", "'", "e", "yu", "ya",
};

namespace {

constexpr unsigned char kCapitalYo = 168;
constexpr unsigned char kSmallYo = 184;

// The file keeps its name and its remembered attributes: NothingToDo without a reason, Failed with one.
// Gives the file back the attributes it had before its rename, where they were read. The
// failure told is the rename's: a file that keeps the attributes it was given for the rename is
// still the file renamed (or kept), and nothing reads them back.
void GiveBackAttributes(const std::string& path, const std::optional<FileAttributes>& remembered)
{
    if (!remembered)
        return;
    try {
        SetFileAttributes(path, *remembered);
    } catch (const IoError&) {
    }
}

// Clears read-only ahead of the rename. Its failure is not told apart: where the attribute stands
// in the way, the rename after it is refused, and that refusal is the reason told.
void ClearForRename(const std::string& path)
{
    try {
        SetArchiveOnly(path);
    } catch (const IoError&) {
    }
}

ChangeResult Kept(const std::string& path, const std::optional<FileAttributes>& remembered, std::string reason)
{
    GiveBackAttributes(path, remembered);
    if (reason.empty())
        return {ChangeResult::NothingToDo};
    return {ChangeResult::Failed, std::move(reason)};
}

// The file renamed to newName in its folder; remembered: its attributes before the rename.
ChangeResult RenameRemembering(const std::string& path, const std::optional<FileAttributes>& remembered,
                               const std::string& newName)
{
    const std::string newPath = JoinPath(DirectoryPart(path), newName);
    // By the name, not the whole path: Windows joins with "\\" a path that may have come with "/".
    if (newName == FileNamePart(path))
        return Kept(path, remembered, {});
    try {
        RenameNoReplace(path, newPath);
    } catch (const IoError& error) {
        return Kept(path, remembered, error.AlreadyExists() ? std::string("a file of that name exists") : error.reason());
    }
    GiveBackAttributes(newPath, remembered);
    return {ChangeResult::Done, {}, {}, {}, newPath};
}

bool IsSeparator(char c)
{
    return c == ' ' || c == '\r' || c == '\n';
}

} // namespace

bool IsUpperLetter(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || byte == kCapitalYo || (byte >= 192 && byte <= 223);
}

bool IsAllUpper(std::string_view word)
{
    for (const char c : word) {
        if (!IsUpperLetter(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

std::string TranslitChar(unsigned char byte)
{
    if (byte == kCapitalYo)
        return "E";
    if (byte == kSmallYo)
        return "e";
    if (byte >= 192)
        return TranslitTable[byte - 192];
    return std::string(1, static_cast<char>(byte));
}

std::string TranslitWord(std::string_view word)
{
    std::string result;
    result.reserve(word.size() * 2);
    for (const char c : word)
        result += TranslitChar(static_cast<unsigned char>(c));
    if (word.size() > 1 && IsAllUpper(word))
        result = UpperCaseAscii(result);
    return result;
}

std::vector<std::string> SplitWords(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && IsSeparator(text[pos]))
            ++pos;
        if (pos == text.size())
            break;
        const std::size_t start = pos;
        char closing = 0;  // 0: not quoting
        for (; pos < text.size(); ++pos) {
            const char c = text[pos];
            if (closing == 0 && IsSeparator(c))
                break;
            if (c == '\'' || c == '"')
                closing = c == closing ? 0 : c;  // the other quote, while quoting, becomes the closing one
        }
        words.emplace_back(text.substr(start, pos - start));
        if (pos < text.size())
            ++pos;  // past the separator that ended the word
    }
    return words;
}

std::size_t CountWords(std::string_view text)
{
    return SplitWords(text).size();
}

std::string TranslitText(std::string_view text)
{
    std::string result;
    result.reserve(text.size() * 2);
    for (const std::string& word : SplitWords(text))
        result = Trim(result + " " + TranslitWord(word));
    return result;
}

TransliteratedName TransliterateFileName(const std::string& hostName, TranslitScheme scheme)
{
    const NameText name = NameToCp1251(hostName);
    const std::string newName = Trim(TranslitTextWith(scheme, name.cp1251));
    // A name with characters that Windows-1251 cannot hold (they stand as "?" here) would lose
    // them in the new name. It keeps its name; that is a failed rename only where the name had
    // something to change ("Über.mp3" has nothing, "Ölçek Песня.mp3" has).
    if (!name.representable)
        return {hostName, {}, newName == name.cp1251 ? std::string() : "the name holds characters that Windows-1251 cannot hold"};
    if (newName.empty())
        return {hostName, {}, "the new name would be empty"};
    if (newName == "." || newName == "..")
        return {hostName, {}, "the new name would name no file"};
    if (newName.front() == '.' && name.cp1251.front() != '.')
        return {hostName, {}, "the new name would be hidden"};
    const std::optional<NameLanguage> language =
        SpellsByLanguage(scheme) ? std::optional<NameLanguage>(LanguageOf(name.cp1251)) : std::nullopt;
    // ISO 9's letters are UTF-8 already, which is the host's form of a name (Windows' UTF-16 is
    // made of it by the calls that take it), whatever form the old name had.
    if (WritesBeyondCp1251(scheme))
        return {newName, language, {}};
    return {NameFromCp1251(newName, name.raw), language, {}};
}

std::string TransliteratedFileName(const std::string& hostName)
{
    return TransliterateFileName(hostName).name;
}

ChangeResult RenameTransliterated(const std::string& path)
{
    const auto remembered = GetFileAttributes(path);
    ClearForRename(path);

    const TransliteratedName name = TransliterateFileName(FileNamePart(path));
    if (!name.keptBecause.empty())
        return Kept(path, remembered, name.keptBecause);
    return RenameRemembering(path, remembered, name.name);
}

ChangeResult RenameInFolder(const std::string& path, const std::string& newName)
{
    const auto remembered = GetFileAttributes(path);
    ClearForRename(path);
    return RenameRemembering(path, remembered, newName);
}

} // namespace quillmark
