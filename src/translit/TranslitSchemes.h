// SPDX-License-Identifier: MIT
#pragma once
// The ways a Cyrillic Windows-1251 text can be written in Latin letters: the program's own table
// (the window's), the passport table of ICAO Doc 9303, GOST 7.79-2000 system B, and ISO 9:1995.
// Each covers the Russian alphabet and the Ukrainian and Belarusian letters Windows-1251 holds.
#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

enum class TranslitScheme {
    Quillmark,  // the window's table: Й as I, Х as H, Щ as Sch, both signs as "'"; Ґ Є І Ї Ў as they are
    Icao,       // ICAO Doc 9303: only A-Z and a-z; the signs and the apostrophe are left out
    GostB,      // GOST 7.79-2000 system B: ASCII, with "`" and "'" among the letters
    Iso9,       // ISO 9:1995 (GOST 7.79-2000 system A): one letter a letter, with marks
};

// "quillmark", "icao", "gost-b", "iso9"; nothing for any other word.
std::optional<TranslitScheme> SchemeNamed(std::string_view name);
const char* SchemeName(TranslitScheme scheme);

// Whether the scheme writes letters that Windows-1251 lacks (ISO 9's marks): its text is then
// UTF-8 instead of Windows-1251, and a file renamed by it gets a Unicode name whatever the old
// name was. This is the one scheme for which a name leaves the code page.
bool WritesBeyondCp1251(TranslitScheme scheme);

// Where a scheme writes a letter differently by language (ICAO's Г, И and Ё, GOST's И), the
// name's language decides, as its letters tell: a name with Є, Ї or Ґ is Ukrainian; one with Ў
// Belarusian; one with І (Ukrainian and Belarusian both have it) but no Ў Ukrainian; any other
// Russian.
enum class NameLanguage { Russian, Ukrainian, Belarusian };
NameLanguage LanguageOf(std::string_view cp1251);
const char* LanguageName(NameLanguage language);  // "Russian", "Ukrainian", "Belarusian"
bool SpellsByLanguage(TranslitScheme scheme);      // ICAO and GOST 7.79 system B do

// One word in Latin letters, as the language spells it. Bytes that are no Cyrillic letter stay as
// they are (for ISO 9, as their UTF-8). A word of two or more capitals comes out in capitals
// ("ДДТ" gives "DDT", "ЩИТ" "SHCHIT" by ICAO).
std::string TranslitWordWith(TranslitScheme scheme, NameLanguage language, std::string_view word);

// The words of the text in Latin letters, joined by single blanks, as TranslitText joins them;
// the language is the text's own (LanguageOf). Windows-1251, or UTF-8 for ISO 9.
std::string TranslitTextWith(TranslitScheme scheme, std::string_view cp1251);

} // namespace quillmark
