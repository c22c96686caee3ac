// SPDX-License-Identifier: MIT
#include "translit/TranslitSchemes.h"

#include "text/TextCodec.h"
#include "text/TextRoutines.h"
#include "translit/Translit.h"

#include <array>

namespace quillmark {
namespace {

// The Windows-1251 bytes of the letters beyond the Russian А-я (192-255).
constexpr unsigned char kCapitalU = 0xA1, kSmallU = 0xA2;        // Ў ў
constexpr unsigned char kCapitalGhe = 0xA5, kSmallGhe = 0xB4;    // Ґ ґ
constexpr unsigned char kCapitalYo = 0xA8, kSmallYo = 0xB8;      // Ё ё
constexpr unsigned char kCapitalYe = 0xAA, kSmallYe = 0xBA;      // Є є
constexpr unsigned char kCapitalYi = 0xAF, kSmallYi = 0xBF;      // Ї ї
constexpr unsigned char kCapitalI = 0xB2, kSmallI = 0xB3;        // І і
constexpr unsigned char kApostrophe = 0x92;                      // ’, the Ukrainian and Belarusian apostrophe
constexpr unsigned char kCapitalGe = 0xC3, kSmallGe = 0xE3;      // Г г
constexpr unsigned char kCapitalIi = 0xC8, kSmallIi = 0xE8;      // И и
constexpr unsigned char kCapitalTse = 0xD6, kSmallTse = 0xF6;    // Ц ц

using RussianTable = std::array<const char*, 64>;

// ICAO Doc 9303's table for Russian: Ъ as IE, Ь left out. A capital that becomes two letters is
// written in title case ("Zh") in a word that is not all capitals.
constexpr RussianTable kIcao = {
    "A", "B", "V", "G", "D", "E", "Zh", "Z", "I", "I", "K", "L", "M", "N", "O", "P",
    "R", "S", "T", "U", "F", "Kh", "Ts", "Ch", "Sh", "Shch", "Ie", "Y", "", "E", "Iu", "Ia",
    "a", "b", "v", "g", "d", "e", "zh", "z", "i", "i", "k", "l", "m", "n", "o", "p",
    "r", "s", "t", "u", "f", "kh", "ts", "ch", "sh", "shch", "ie", "y", "", "e", "iu", "ia",
};

// GOST 7.79-2000 table B. Ц is "cz" here; before i, e, y and j it is "c" (LatinOf).
constexpr RussianTable kGostB = {
    "A", "B", "V", "G", "D", "E", "Zh", "Z", "I", "J", "K", "L", "M", "N", "O", "P",
    "R", "S", "T", "U", "F", "X", "Cz", "Ch", "Sh", "Shh", "``", "Y`", "`", "E`", "Yu", "Ya",
    "a", "b", "v", "g", "d", "e", "zh", "z", "i", "j", "k", "l", "m", "n", "o", "p",
    "r", "s", "t", "u", "f", "x", "cz", "ch", "sh", "shh", "``", "y`", "`", "e`", "yu", "ya",
};

// ISO 9:1995 (GOST 7.79-2000 table A), in UTF-8: the hard sign is U+02BA, the soft sign U+02B9.
constexpr RussianTable kIso9 = {
    "A", "B", "V", "G", "D", "E", "\u017D", "Z", "I", "J", "K", "L", "M", "N", "O", "P",
    "R", "S", "T", "U", "F", "H", "C", "\u010C", "\u0160", "\u015C", "\u02BA", "Y", "\u02B9", "\u00C8", "\u00DB", "\u00C2",
    "a", "b", "v", "g", "d", "e", "\u017E", "z", "i", "j", "k", "l", "m", "n", "o", "p",
    "r", "s", "t", "u", "f", "h", "c", "\u010D", "\u0161", "\u015D", "\u02BA", "y", "\u02B9", "\u00E8", "\u00FB", "\u00E2",
};

// The letters beyond the Russian alphabet's 64, in the order of their bytes above.
struct ExtraLetter {
    unsigned char byte;
    const char* icao;
    const char* gostB;
    const char* iso9;
};
constexpr ExtraLetter kExtraLetters[] = {
    {kCapitalU, "U", "U`", "\u016C"},   {kSmallU, "u", "u`", "\u016D"},
    {kCapitalGhe, "G", "G`", "G\u0300"}, {kSmallGhe, "g", "g`", "g\u0300"},
    {kCapitalYo, "E", "Yo", "\u00CB"},  {kSmallYo, "e", "yo", "\u00EB"},
    {kCapitalYe, "Ie", "Ye", "\u00CA"}, {kSmallYe, "ie", "ye", "\u00EA"},
    {kCapitalYi, "I", "Yi", "\u00CF"},  {kSmallYi, "i", "yi", "\u00EF"},
    {kCapitalI, "I", "I", "\u00CC"},    {kSmallI, "i", "i", "\u00EC"},
    {kApostrophe, "", "'", "\u2019"},
};

// Where a language writes a letter otherwise than Russian does.
struct LanguageLetter {
    TranslitScheme scheme;
    NameLanguage language;
    unsigned char byte;
    const char* latin;
};
constexpr LanguageLetter kLanguageLetters[] = {
    {TranslitScheme::Icao, NameLanguage::Ukrainian, kCapitalGe, "H"},
    {TranslitScheme::Icao, NameLanguage::Ukrainian, kSmallGe, "h"},
    {TranslitScheme::Icao, NameLanguage::Ukrainian, kCapitalIi, "Y"},
    {TranslitScheme::Icao, NameLanguage::Ukrainian, kSmallIi, "y"},
    {TranslitScheme::Icao, NameLanguage::Belarusian, kCapitalGe, "H"},
    {TranslitScheme::Icao, NameLanguage::Belarusian, kSmallGe, "h"},
    {TranslitScheme::Icao, NameLanguage::Belarusian, kCapitalYo, "Io"},
    {TranslitScheme::Icao, NameLanguage::Belarusian, kSmallYo, "io"},
    {TranslitScheme::GostB, NameLanguage::Ukrainian, kCapitalIi, "Y`"},
    {TranslitScheme::GostB, NameLanguage::Ukrainian, kSmallIi, "y`"},
};

struct SchemeWord {
    const char* name;
    TranslitScheme scheme;
};
constexpr SchemeWord kSchemeWords[] = {
    {"quillmark", TranslitScheme::Quillmark},
    {"icao", TranslitScheme::Icao},
    {"gost-b", TranslitScheme::GostB},
    {"iso9", TranslitScheme::Iso9},
};

bool IsCapital(unsigned char byte)
{
    return IsUpperLetter(byte) || byte == kCapitalU || byte == kCapitalGhe || byte == kCapitalYe ||
           byte == kCapitalYi || byte == kCapitalI;
}

// The byte's letter by the scheme and language; nothing where the byte is no letter it writes.
const char* LetterOf(TranslitScheme scheme, NameLanguage language, unsigned char byte)
{
    for (const LanguageLetter& letter : kLanguageLetters) {
        if (letter.scheme == scheme && letter.language == language && letter.byte == byte)
            return letter.latin;
    }
    if (byte >= 192) {
        switch (scheme) {
        case TranslitScheme::Icao: return kIcao[byte - 192];
        case TranslitScheme::GostB: return kGostB[byte - 192];
        case TranslitScheme::Iso9: return kIso9[byte - 192];
        case TranslitScheme::Quillmark: return TranslitTable[byte - 192];
        }
    }
    for (const ExtraLetter& letter : kExtraLetters) {
        if (letter.byte != byte)
            continue;
        switch (scheme) {
        case TranslitScheme::Icao: return letter.icao;
        case TranslitScheme::GostB: return letter.gostB;
        case TranslitScheme::Iso9: return letter.iso9;
        case TranslitScheme::Quillmark: return nullptr;
        }
    }
    return nullptr;
}

// The byte in Latin letters; next: the byte after it (0 at the word's end), which decides GOST's Ц.
std::string LatinOf(TranslitScheme scheme, NameLanguage language, unsigned char byte, unsigned char next)
{
    if (scheme == TranslitScheme::Quillmark)
        return TranslitChar(byte);
    if (scheme == TranslitScheme::GostB && (byte == kCapitalTse || byte == kSmallTse)) {
        const std::string after = next == 0 ? std::string() : LatinOf(scheme, language, next, 0);
        const char first = after.empty() ? '\0' : LowerCaseAscii(after.substr(0, 1))[0];
        const bool beforeIeyj = first == 'i' || first == 'e' || first == 'y' || first == 'j';
        if (beforeIeyj)
            return byte == kCapitalTse ? "C" : "c";
    }
    if (const char* latin = LetterOf(scheme, language, byte))
        return latin;
    if (scheme == TranslitScheme::Iso9)
        return Cp1251ToUtf8(std::string(1, static_cast<char>(byte)));
    return std::string(1, static_cast<char>(byte));
}

} // namespace

std::optional<TranslitScheme> SchemeNamed(std::string_view name)
{
    for (const SchemeWord& word : kSchemeWords) {
        if (name == word.name)
            return word.scheme;
    }
    return std::nullopt;
}

const char* SchemeName(TranslitScheme scheme)
{
    for (const SchemeWord& word : kSchemeWords) {
        if (word.scheme == scheme)
            return word.name;
    }
    return "quillmark";
}

bool WritesBeyondCp1251(TranslitScheme scheme)
{
    return scheme == TranslitScheme::Iso9;
}

bool SpellsByLanguage(TranslitScheme scheme)
{
    return scheme == TranslitScheme::Icao || scheme == TranslitScheme::GostB;
}

NameLanguage LanguageOf(std::string_view cp1251)
{
    bool belarusian = false;
    bool sharedI = false;
    for (const char c : cp1251) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == kCapitalYe || byte == kSmallYe || byte == kCapitalYi || byte == kSmallYi || byte == kCapitalGhe ||
            byte == kSmallGhe)
            return NameLanguage::Ukrainian;
        belarusian = belarusian || byte == kCapitalU || byte == kSmallU;
        sharedI = sharedI || byte == kCapitalI || byte == kSmallI;
    }
    if (belarusian)
        return NameLanguage::Belarusian;
    return sharedI ? NameLanguage::Ukrainian : NameLanguage::Russian;
}

const char* LanguageName(NameLanguage language)
{
    switch (language) {
    case NameLanguage::Russian: return "Russian";
    case NameLanguage::Ukrainian: return "Ukrainian";
    case NameLanguage::Belarusian: return "Belarusian";
    }
    return "Russian";
}

std::string TranslitWordWith(TranslitScheme scheme, NameLanguage language, std::string_view word)
{
    if (scheme == TranslitScheme::Quillmark)
        return TranslitWord(word);
    std::string result;
    result.reserve(word.size() * 2);
    bool allCapitals = word.size() > 1;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const auto byte = static_cast<unsigned char>(word[i]);
        const auto next = i + 1 < word.size() ? static_cast<unsigned char>(word[i + 1]) : 0;
        result += LatinOf(scheme, language, byte, next);
        allCapitals = allCapitals && IsCapital(byte);
    }
    // ISO 9 writes one letter a letter, each capital already a capital.
    if (allCapitals && scheme != TranslitScheme::Iso9)
        result = UpperCaseAscii(result);
    return result;
}

std::string TranslitTextWith(TranslitScheme scheme, std::string_view cp1251)
{
    const NameLanguage language = LanguageOf(cp1251);
    std::string result;
    // A word that comes out empty (ICAO's lone Ь) leaves no second blank.
    for (const std::string& word : SplitWords(cp1251))
        result = Trim(result + " " + TranslitWordWith(scheme, language, word));
    return result;
}

} // namespace quillmark
