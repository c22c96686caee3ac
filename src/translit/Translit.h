// SPDX-License-Identifier: MIT
#pragma once
// Windows-1251 Cyrillic to Latin, word by word, and the renaming of a file to the Latin form of
// its name. Text is Windows-1251 bytes; no other code page is known here.
#include "platform/ChangeResult.h"
#include "translit/TranslitSchemes.h"

#include <array>
#include <optional>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// One Latin spelling for each byte from 192 (А) to 255 (я).
extern const std::array<const char*, 64> TranslitTable;

bool IsUpperLetter(unsigned char byte);          // A-Z, Ё and А-Я
bool IsAllUpper(std::string_view word);          // every byte passes IsUpperLetter
std::string TranslitChar(unsigned char byte);    // bytes outside Ё, ё and 192-255 pass unchanged

// The Latin form of a word; a word of two or more capitals comes out in capitals ("ДДТ" -> "DDT").
std::string TranslitWord(std::string_view word);

// Words are separated by blanks, carriage returns and line feeds. A single or double quote
// starts quoting, within which separators do not end the word; the same quote ends it, the other
// one becomes the closing quote instead. Quote characters stay part of the word.
std::vector<std::string> SplitWords(std::string_view text);
std::size_t CountWords(std::string_view text);

// The words in Latin, joined by single blanks, without blanks at either end.
std::string TranslitText(std::string_view text);

// The name RenameTransliterated gives a file of that host name: TranslitText of it (by the scheme
// given, TranslitTextWith), trimmed, or the name itself, and then why not.
struct TransliteratedName {
    std::string name;
    // The language the scheme spelled the name as, where its spelling depends on one.
    std::optional<NameLanguage> language;
    // Empty where name is the transliteration (which may equal the old name). Otherwise why the
    // file keeps its name: the new one would be hidden (a leading "." that the old name did not
    // have: " .mp3" would vanish from listings as ".mp3"), empty, "." or "..", or would lose a
    // character that Windows-1251 cannot hold.
    std::string keptBecause;
};
TransliteratedName TransliterateFileName(const std::string& hostName,
                                         TranslitScheme scheme = TranslitScheme::Quillmark);
std::string TransliteratedFileName(const std::string& hostName);  // TransliterateFileName(...).name

// Renames the file at the host path to the transliterated form of its name, in the same folder.
// Never replaces an existing file: then, and on any other failure, the file keeps its name and
// the result says why. The file's attributes are the same afterwards as before. The answer
// (ChangeResult): Done, movedTo the new path; NothingToDo where the name needs no change; or
// Failed, the reason ("a file of that name exists", "File name too long", "the new name would be
// hidden").
ChangeResult RenameTransliterated(const std::string& path);

// Renames the file at the host path to newName in the same folder, as RenameTransliterated does:
// never over an existing file, the attributes the same afterwards; NothingToDo where newName is the
// file's name already.
ChangeResult RenameInFolder(const std::string& path, const std::string& newName);

} // namespace quillmark
