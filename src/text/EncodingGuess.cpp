// SPDX-License-Identifier: MIT
#include "text/EncodingGuess.h"

#include "text/TextCodec.h"
#include "text/tables/LetterPairTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace quillmark {
namespace {

using letter_pairs::kClassCount;
using letter_pairs::kCost;
using letter_pairs::kCostStep;
using letter_pairs::kLetterCount;
using letter_pairs::kLetters;

// ---------------------------------------------------------------------------------------------
// Decoders: each byte of the upper half as a code point (the lower half is ASCII in all of them).

constexpr char32_t kUndefined = 0xFFFD;

constexpr std::array<char32_t, 64> kKoi8Upper64 = {
    0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524, 0x252C, 0x2534, 0x253C, 0x2580, 0x2584, 0x2588, 0x258C, 0x2590,
    0x2591, 0x2592, 0x2593, 0x2320, 0x25A0, 0x2219, 0x221A, 0x2248, 0x2264, 0x2265, 0x00A0, 0x2321, 0x00B0, 0x00B2, 0x00B7, 0x00F7,
    // KOI8-U's Ukrainian letters (0xA4, 0xA6, 0xA7, 0xAD and their capitals) stand where KOI8-R has
    // box drawing, which no title holds: reading them as letters costs KOI8-R text nothing.
    0x2550, 0x2551, 0x2552, 0x0451, 0x0454, 0x2554, 0x0456, 0x0457, 0x2557, 0x2558, 0x2559, 0x255A, 0x255B, 0x0491, 0x255D, 0x255E,
    0x255F, 0x2560, 0x2561, 0x0401, 0x0404, 0x2563, 0x0406, 0x0407, 0x2566, 0x2567, 0x2568, 0x2569, 0x256A, 0x0490, 0x256C, 0x00A9,
};
// 0xC0..0xDF: the small letters in KOI8's order (Latin sound-alikes); 0xE0..0xFF the capitals.
constexpr std::array<char32_t, 32> kKoi8Letters = {
    0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433, 0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E,
    0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0436, 0x0432, 0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A,
};

char32_t Koi8ToUnicode(unsigned char byte)
{
    if (byte < 0x80)
        return byte;
    if (byte < 0xC0)
        return kKoi8Upper64[byte - 0x80];
    if (byte < 0xE0)
        return kKoi8Letters[byte - 0xC0];
    return kKoi8Letters[byte - 0xE0] - 0x20;
}

constexpr std::array<char32_t, 48> kCp866Boxes = {
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
};
constexpr std::array<char32_t, 16> kCp866Last = {
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

char32_t Cp866ToUnicode(unsigned char byte)
{
    if (byte < 0x80)
        return byte;
    if (byte < 0xB0)
        return 0x0410 + (byte - 0x80);  // А..Я, then а..п
    if (byte < 0xE0)
        return kCp866Boxes[byte - 0xB0];
    if (byte < 0xF0)
        return 0x0440 + (byte - 0xE0);  // р..я
    return kCp866Last[byte - 0xF0];
}

constexpr std::array<char32_t, 32> kCp1252Controls = {
    0x20AC, kUndefined, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, kUndefined, 0x017D, kUndefined,
    kUndefined, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, kUndefined, 0x017E, 0x0178,
};

char32_t Cp1252ToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return kCp1252Controls[byte - 0x80];
    return byte;
}

// ---------------------------------------------------------------------------------------------
// Characters as the scorer sees them.

// What is not a letter costs a fixed number of bits where it stands (the tables count letters
// only): nothing for a blank, little for a digit or the punctuation titles hold, more for the
// rest of ASCII's signs, and much for what no title holds (control bytes, box drawing, symbols).
constexpr double kDigitBits = 3;
constexpr double kCommonSignBits = 3;
constexpr double kRareSignBits = 7;
constexpr double kOddBits = 14;
// A capital right after a small letter in one word ("йХМН", KOI8-R read as Windows-1251).
constexpr double kCapitalInsideBits = 14;
// A Cyrillic letter next to a Latin one ("Cafй", or "ACЯфу" for "AC/DC" in low bytes): the
// tables never saw such a pair, and no title has one.
constexpr double kMixedScriptBits = 10;
// A blank after a blank: what a lost 0x04 leaves of " Р", where titles have one blank.
constexpr double kSecondBlankBits = 4;
// A sign glued to a letter or to another sign: rare in titles ("AC/DC" pays twice), but what a
// lost 0x04 leaves where а..п and р..я stood ("Гр?пп0", ":@>28"). Digits glued to digits make a
// number ("1988") unless the run began glued to a letter ("Зве740" pays for each digit); a
// hyphen or an apostrophe between letters joins a word ("Стоп-машина", "м'ята") and pays nothing.
constexpr double kGluedBits = 8;
// A "?" taken for a lost letter: each step into, out of or between lost letters, about what a
// letter of these languages costs, so that "?????" reads as a lost word rather than five signs.
constexpr double kLostLetterBits = 3;
constexpr char32_t kLostLetter = 0xFFFF;

struct LetterLookup {
    std::array<std::uint8_t, 0x500> index{};  // 0: not a letter
    std::array<bool, 0x500> capital{};
};

char32_t CapitalOf(char32_t small)
{
    if ((small >= U'a' && small <= U'z') || (small >= 0x430 && small <= 0x44F) || (small >= 0xE0 && small <= 0xFE && small != 0xF7))
        return small - 0x20;
    if (small >= 0x450 && small <= 0x45F)
        return small - 0x50;
    switch (small) {
    case 0x491: return 0x490;
    case 0xFF: return 0x178;
    case 0x153: return 0x152;
    case 0x161: return 0x160;
    case 0x17E: return 0x17D;
    default: return 0;  // ß has no capital of its own
    }
}

const LetterLookup& Letters()
{
    static const LetterLookup lookup = [] {
        LetterLookup made;
        for (std::size_t i = 0; i < kLetterCount; ++i) {
            const char32_t small = kLetters[i];
            made.index[small] = static_cast<std::uint8_t>(i + 1);
            if (const char32_t capital = CapitalOf(small)) {
                made.index[capital] = static_cast<std::uint8_t>(i + 1);
                made.capital[capital] = true;
            }
        }
        return made;
    }();
    return lookup;
}

double SignBits(char32_t c)
{
    if (c == U' ')
        return 0;
    if (c == 0xA0)
        return kRareSignBits;
    if (c >= U'0' && c <= U'9')
        return kDigitBits;
    switch (c) {
    case U'-': case U'.': case U',': case U'\'': case U'!': case U'(': case U')': case U'&': case U':': case U'"': case U'/':
    case 0xAB: case 0xBB: case 0x2013: case 0x2014: case 0x2018: case 0x2019: case 0x201C: case 0x201D: case 0x201E: case 0x2026:
    case 0x2116:
        return kCommonSignBits;
    default:
        // Past U+07FF lie no letters of these languages: a UTF-8 reading that finds such a
        // character in two or three bytes of another encoding pays for each of them.
        return c > U' ' && c < 0x7F ? kRareSignBits : c < 0x800 ? kOddBits : 2 * kOddBits;
    }
}

double PairBits(std::size_t previous, std::size_t next)
{
    return kCost[previous][next] / kCostStep;
}

// Where the scorer stands after a character: after a word's edge, a letter (and its case), or a
// lost letter.
struct State {
    std::size_t letter = 0;  // 0: at a word's edge
    bool capital = false;
    bool lost = false;
    bool sign = false;    // after a sign other than a blank
    bool digit = false;   // after a digit
    bool wordDigit = false;  // after a digit of a run glued to a letter before it ("Зве740")
    bool joiner = false;  // after a hyphen or an apostrophe right after a letter
    bool blank = false;
};

bool IsCyrillic(std::size_t index)
{
    return index >= 1 && index <= letter_pairs::kCyrillicLetterCount;
}

// The bits that the character c costs after the state, and the state it leaves.
double StepBits(const State& state, char32_t c, State& next)
{
    const LetterLookup& letters = Letters();
    if (c == kLostLetter) {
        next = State{0, false, true, false};
        return kLostLetterBits;
    }
    const std::size_t index = c < letters.index.size() ? letters.index[c] : 0;
    if (index != 0) {
        next = State{index, letters.capital[c], false, false};
        if (state.lost)
            return kLostLetterBits;
        double bits = PairBits(state.letter, index) + (state.sign && !state.joiner ? kGluedBits : 0);
        if (state.letter != 0 && IsCyrillic(state.letter) != IsCyrillic(index))
            bits += kMixedScriptBits;
        if (state.letter != 0 && !state.capital && next.capital)
            bits += kCapitalInsideBits;
        return bits;
    }
    const bool blank = c == U' ';
    if (blank && state.blank) {
        next = state;
        return kSecondBlankBits;
    }
    const bool digit = c >= U'0' && c <= U'9';
    const bool joiner = (c == U'-' || c == U'\'' || c == 0x2019) && state.letter != 0;
    const bool wordDigit = digit && (state.letter != 0 || state.wordDigit);
    next = State{0, false, false, !blank, digit, wordDigit, joiner, blank};
    const double leaving = state.lost ? kLostLetterBits : state.letter != 0 ? PairBits(state.letter, 0) : 0;
    bool glued = false;
    if (digit)
        glued = wordDigit || (state.sign && !state.digit);
    else if (!blank)
        glued = (state.letter != 0 && !joiner) || state.sign;
    return leaving + (glued ? kGluedBits : 0) + SignBits(c);
}

double EndBits(const State& state)
{
    return state.lost ? kLostLetterBits : state.letter != 0 ? PairBits(state.letter, 0) : 0;
}

// A field's characters, each with one or two readings the scorer chooses between.
struct Position {
    char32_t first = 0;
    std::optional<char32_t> second;
};

// The cheapest way through the positions, and the characters chosen: Viterbi, keeping the
// cheapest way into each choice of a position. That is exact for what the choice's character
// decides (the letter, its case, a sign); the few flags that a way carries on (a digit run glued
// to a letter) come from the cheapest way in, which is near enough for a field of 30 bytes.
double CheapestReading(const std::vector<Position>& positions, std::u32string& chosen)
{
    struct Node {
        double bits = 0;
        State state;
        int from = 0;
    };
    std::vector<std::array<Node, 2>> nodes(positions.size());
    std::vector<int> counts(positions.size());
    constexpr double kNever = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const char32_t options[2] = {positions[i].first, positions[i].second.value_or(0)};
        counts[i] = positions[i].second ? 2 : 1;
        for (int o = 0; o < counts[i]; ++o) {
            Node best{kNever, {}, 0};
            const int froms = i == 0 ? 1 : counts[i - 1];
            for (int f = 0; f < froms; ++f) {
                const State before = i == 0 ? State{} : nodes[i - 1][f].state;
                const double already = i == 0 ? 0 : nodes[i - 1][f].bits;
                State after;
                const double bits = already + StepBits(before, options[o], after);
                if (bits < best.bits)
                    best = Node{bits, after, f};
            }
            nodes[i][o] = best;
        }
    }
    chosen.assign(positions.size(), 0);
    if (positions.empty())
        return 0;
    std::size_t last = positions.size() - 1;
    int pick = 0;
    double total = kNever;
    for (int o = 0; o < counts[last]; ++o) {
        const double bits = nodes[last][o].bits + EndBits(nodes[last][o].state);
        if (bits < total) {
            total = bits;
            pick = o;
        }
    }
    for (std::size_t i = positions.size(); i-- > 0;) {
        chosen[i] = pick == 0 ? positions[i].first : *positions[i].second;
        pick = nodes[i][pick].from;
    }
    return total;
}

// ---------------------------------------------------------------------------------------------
// Candidate readings of one field.

std::vector<Position> Plain(std::u32string_view text)
{
    std::vector<Position> positions;
    positions.reserve(text.size());
    for (const char32_t c : text)
        positions.push_back(Position{c, std::nullopt});
    return positions;
}

std::u32string Decoded(std::string_view bytes, char32_t (*decode)(unsigned char))
{
    std::u32string text;
    for (const char c : bytes)
        text += decode(static_cast<unsigned char>(c));
    return text;
}

char32_t Cp1251At(unsigned char byte)
{
    return Cp1251ToUnicode(byte);
}

// A field full to its last byte may end in a UTF-8 character cut by its writer: the lead byte and
// fewer continuation bytes than it announces. That piece is dropped.
std::optional<std::u32string> Utf8Reading(const GuessField& field)
{
    std::string_view bytes = field.bytes;
    if (bytes.size() >= field.size) {
        std::size_t lead = bytes.size();
        for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
            const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
            if ((byte & 0xC0) != 0x80) {
                lead = bytes.size() - back;
                break;
            }
        }
        if (lead < bytes.size()) {
            const auto byte = static_cast<unsigned char>(bytes[lead]);
            const std::size_t needs = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            if (needs > bytes.size() - lead)
                bytes = bytes.substr(0, lead);
        }
    }
    std::u32string text;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto decoded = DecodeUtf8At(bytes, pos);
        if (!decoded)
            return std::nullopt;
        text += *decoded;
    }
    return text;
}

// The low byte of each code point: U+0400..U+045F lost their 0x04, so 0x00..0x5F may each be a
// Cyrillic letter or the ASCII character itself (a blank or Р, a digit or а..й, "?" or п, "Q" or
// ё); Ґ and ґ became 0x90 and 0x91; every other byte is the Latin-1 character it always was.
std::vector<Position> LowByteChoices(std::string_view bytes, bool& evidence)
{
    const LetterLookup& letters = Letters();
    std::vector<Position> positions;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0x90 || byte == 0x91) {
            positions.push_back(Position{static_cast<char32_t>(0x400 + byte), std::nullopt});
            evidence = true;
            continue;
        }
        const char32_t cyrillic = 0x400 + byte;
        if (byte < 0x60 && letters.index[cyrillic] != 0) {
            // No tagger writes a text that starts with a blank: there it is Р.
            if (byte < 0x20 || (byte == 0x20 && positions.empty())) {
                positions.push_back(Position{cyrillic, std::nullopt});  // a control byte is no title's
                evidence = true;
            } else {
                positions.push_back(Position{byte, cyrillic});
            }
            continue;
        }
        positions.push_back(Position{byte, std::nullopt});
    }
    return positions;
}

// "?" where a letter stood: in a run of two or more, or with a letter right after it. A "?" that
// ends a word ("Why?") is a sign.
std::vector<Position> QuestionMarkChoices(std::string_view bytes, std::size_t& lost)
{
    const LetterLookup& letters = Letters();
    std::vector<Position> positions;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const char32_t c = Cp1252ToUnicode(byte);
        if (c != U'?') {
            positions.push_back(Position{c, std::nullopt});
            continue;
        }
        const bool runBefore = i > 0 && bytes[i - 1] == '?';
        const bool runAfter = i + 1 < bytes.size() && bytes[i + 1] == '?';
        const char32_t after = i + 1 < bytes.size() ? Cp1252ToUnicode(static_cast<unsigned char>(bytes[i + 1])) : 0;
        const bool letterAfter = after != 0 && after < letters.index.size() && letters.index[after] != 0;
        if (runBefore || runAfter || letterAfter) {
            positions.push_back(Position{kLostLetter, std::nullopt});
            ++lost;
        } else {
            positions.push_back(Position{c, std::nullopt});
        }
    }
    return positions;
}

// What each reading is believed to be before its text is seen, in bits: a tag in the tag's own
// encoding or left Western is the common case, the damaged ones rarer.
double PriorBits(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Windows1251: return 0;
    case TextEncoding::Western: return 0;
    case TextEncoding::Utf8: return 0;
    case TextEncoding::Koi8R: return 2;
    case TextEncoding::Cp866: return 3;
    case TextEncoding::LowByte: return 8;
    case TextEncoding::QuestionMarks: return 8;
    }
    return 0;
}

std::string ToUtf8(std::u32string_view text)
{
    std::string utf8;
    for (char32_t c : text) {
        if (c == kLostLetter)
            c = U'?';
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

struct Candidate {
    EncodingReading reading;
    bool offered = true;
};

Candidate Read(TextEncoding encoding, const std::vector<GuessField>& fields)
{
    Candidate candidate;
    EncodingReading& reading = candidate.reading;
    reading.encoding = encoding;
    reading.bits = PriorBits(encoding);
    bool evidence = false;  // low bytes: a byte that only they explain
    std::size_t lost = 0;
    for (const GuessField& field : fields) {
        std::vector<Position> positions;
        switch (encoding) {
        case TextEncoding::Windows1251: positions = Plain(Decoded(field.bytes, Cp1251At)); break;
        case TextEncoding::Koi8R: positions = Plain(Decoded(field.bytes, Koi8ToUnicode)); break;
        case TextEncoding::Cp866: positions = Plain(Decoded(field.bytes, Cp866ToUnicode)); break;
        case TextEncoding::Western: positions = Plain(Decoded(field.bytes, Cp1252ToUnicode)); break;
        case TextEncoding::Utf8: {
            const auto text = Utf8Reading(field);
            if (!text) {
                candidate.offered = false;
                return candidate;
            }
            positions = Plain(*text);
            break;
        }
        case TextEncoding::LowByte: positions = LowByteChoices(field.bytes, evidence); break;
        case TextEncoding::QuestionMarks: positions = QuestionMarkChoices(field.bytes, lost); break;
        }
        std::u32string chosen;
        reading.bits += CheapestReading(positions, chosen);
        if (encoding == TextEncoding::LowByte) {
            for (std::size_t i = 0; i < chosen.size(); ++i) {
                const auto byte = static_cast<unsigned char>(field.bytes[i]);
                if (chosen[i] != byte && !(byte >= 'A' && byte <= 'Z'))
                    evidence = true;
            }
        }
        reading.utf8.push_back(ToUtf8(chosen));
        const bool keepsBytes = encoding == TextEncoding::Windows1251 || encoding == TextEncoding::Western ||
                                encoding == TextEncoding::QuestionMarks;
        if (keepsBytes) {
            reading.windows1251.emplace_back(field.bytes);
        } else {
            bool lossless = true;
            reading.windows1251.push_back(Utf8ToCp1251(reading.utf8.back(), &lossless));
            reading.lossless = reading.lossless && lossless;
        }
        reading.changes = reading.changes || reading.windows1251.back() != field.bytes;
    }
    reading.reversible = encoding != TextEncoding::QuestionMarks;
    if (encoding == TextEncoding::QuestionMarks)
        candidate.offered = lost > 0;
    // Low bytes that would only turn ASCII capitals into small letters (р..я) are no evidence:
    // Western capitals ("ABBA", "AC/DC") look just like them. A control byte, or a sign or digit
    // that becomes a letter, is.
    if (encoding == TextEncoding::LowByte)
        candidate.offered = evidence;
    return candidate;
}

} // namespace

std::string_view TextEncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Windows1251: return "Windows-1251";
    case TextEncoding::Koi8R: return "KOI8-R";
    case TextEncoding::Cp866: return "CP866";
    case TextEncoding::Utf8: return "UTF-8";
    case TextEncoding::Western: return "Windows-1252";
    case TextEncoding::LowByte: return "low bytes of Unicode";
    case TextEncoding::QuestionMarks: return "question marks";
    }
    return "";
}

EncodingGuess GuessEncoding(const std::vector<GuessField>& fields, double margin)
{
    // In order of preference: of two readings that see the same text, the first stays.
    constexpr TextEncoding kOrder[] = {TextEncoding::Windows1251, TextEncoding::Western, TextEncoding::Utf8, TextEncoding::Koi8R,
                                       TextEncoding::Cp866, TextEncoding::LowByte, TextEncoding::QuestionMarks};
    EncodingGuess guess;
    for (const TextEncoding encoding : kOrder) {
        Candidate candidate = Read(encoding, fields);
        if (!candidate.offered)
            continue;
        const bool seen = std::any_of(guess.readings.begin(), guess.readings.end(), [&](const EncodingReading& r) {
            return r.reversible == candidate.reading.reversible && r.utf8 == candidate.reading.utf8;
        });
        if (!seen)
            guess.readings.push_back(std::move(candidate.reading));
    }
    double cheapest = std::numeric_limits<double>::infinity();
    for (const EncodingReading& reading : guess.readings)
        cheapest = std::min(cheapest, reading.bits);
    double sum = 0;
    for (EncodingReading& reading : guess.readings) {
        reading.score = std::exp2(-(reading.bits - cheapest) / kGuessTemperature);
        sum += reading.score;
    }
    for (EncodingReading& reading : guess.readings)
        reading.score /= sum;
    std::stable_sort(guess.readings.begin(), guess.readings.end(),
                     [](const EncodingReading& a, const EncodingReading& b) { return a.score > b.score; });
    const EncodingReading& best = guess.readings.front();
    double rival = 0;
    for (std::size_t i = 1; i < guess.readings.size(); ++i) {
        const EncodingReading& other = guess.readings[i];
        const bool sameBytes = best.reversible && other.reversible && other.windows1251 == best.windows1251;
        if (!sameBytes)
            rival = std::max(rival, other.score);
    }
    guess.clear = best.score - rival >= margin;
    return guess;
}

EncodingGuess GuessEncoding(const std::vector<std::string>& fields, double margin)
{
    std::vector<GuessField> guessFields;
    for (const std::string& field : fields)
        guessFields.push_back(GuessField{field, 30});
    return GuessEncoding(guessFields, margin);
}

} // namespace quillmark
