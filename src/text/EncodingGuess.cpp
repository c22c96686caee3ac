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
// Every cost is counted in the table's units (kCostStep a bit): whole numbers, so that the sums
// are exact and every candidate's total is the same whatever order it was added in.
constexpr int kStep = static_cast<int>(kCostStep);
constexpr int kDigitCost = 3 * kStep;
constexpr int kCommonSignCost = 3 * kStep;
constexpr int kRareSignCost = 7 * kStep;
constexpr int kOddCost = 14 * kStep;
// A capital right after a small letter in one word ("йХМН", KOI8-R read as Windows-1251).
constexpr int kCapitalInsideCost = 14 * kStep;
// A Cyrillic letter next to a Latin one ("Cafй", or "ACЯфу" for "AC/DC" in low bytes): the
// tables never saw such a pair, and no title has one.
constexpr int kMixedScriptCost = 10 * kStep;
// A blank after a blank: what a lost 0x04 leaves of " Р", where titles have one blank.
constexpr int kSecondBlankCost = 4 * kStep;
// A sign glued to a letter or to another sign: rare in titles ("AC/DC" pays twice), but what a
// lost 0x04 leaves where а..п and р..я stood ("Гр?пп0", ":@>28"). Digits glued to digits make a
// number ("1988") unless the run began glued to a letter ("Зве740" pays for each digit); a
// hyphen or an apostrophe between letters joins a word ("Стоп-машина", "м'ята") and pays nothing.
constexpr int kGluedCost = 8 * kStep;
// A "?" taken for a lost letter: each step into, out of or between lost letters, about what a
// letter of these languages costs, so that "?????" reads as a lost word rather than five signs.
constexpr int kLostLetterCost = 3 * kStep;
constexpr char32_t kLostLetter = 0xFFFF;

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

int SignCost(char32_t c)
{
    if (c == U' ')
        return 0;
    if (c == 0xA0)
        return kRareSignCost;
    if (c >= U'0' && c <= U'9')
        return kDigitCost;
    switch (c) {
    case U'-': case U'.': case U',': case U'\'': case U'!': case U'(': case U')': case U'&': case U':': case U'"': case U'/':
    case 0xAB: case 0xBB: case 0x2013: case 0x2014: case 0x2018: case 0x2019: case 0x201C: case 0x201D: case 0x201E: case 0x2026:
    case 0x2116:
        return kCommonSignCost;
    default:
        // Past U+07FF lie no letters of these languages: a UTF-8 reading that finds such a
        // character in two or three bytes of another encoding pays for each of them.
        return c > U' ' && c < 0x7F ? kRareSignCost : c < 0x800 ? kOddCost : 2 * kOddCost;
    }
}

// Each character below U+0500 looked up once: its letter's index in the tables (0: no letter),
// whether it is a capital, and what it costs as a sign.
struct CharTable {
    std::array<std::uint8_t, 0x500> index{};
    std::array<bool, 0x500> capital{};
    std::array<std::uint8_t, 0x500> signCost{};
};

const CharTable& Chars()
{
    static const CharTable table = [] {
        CharTable made;
        for (std::size_t i = 0; i < kLetterCount; ++i) {
            const char32_t small = kLetters[i];
            made.index[small] = static_cast<std::uint8_t>(i + 1);
            if (const char32_t capital = CapitalOf(small)) {
                made.index[capital] = static_cast<std::uint8_t>(i + 1);
                made.capital[capital] = true;
            }
        }
        for (char32_t c = 0; c < made.signCost.size(); ++c)
            made.signCost[c] = static_cast<std::uint8_t>(SignCost(c));
        return made;
    }();
    return table;
}

// Where the scorer stands after a character: after a word's edge, a letter (and its case), or a
// lost letter.
struct State {
    std::uint8_t letter = 0;  // 0: at a word's edge
    bool capital = false;
    bool lost = false;
    bool sign = false;       // after a sign other than a blank
    bool digit = false;      // after a digit
    bool wordDigit = false;  // after a digit of a run glued to a letter before it ("Зве740")
    bool joiner = false;     // after a hyphen or an apostrophe right after a letter
    bool blank = false;
};

bool IsCyrillic(std::size_t index)
{
    return index >= 1 && index <= letter_pairs::kCyrillicLetterCount;
}

// What the character c costs after the state, and the state it leaves.
[[gnu::always_inline]] inline int StepCost(const CharTable& chars, const State& state, char32_t c, State& next)
{
    if (c == kLostLetter) {
        next = State{};
        next.lost = true;
        return kLostLetterCost;
    }
    const bool small = c < chars.index.size();
    const std::uint8_t index = small ? chars.index[c] : 0;
    if (index != 0) {
        next = State{};
        next.letter = index;
        next.capital = chars.capital[c];
        if (state.lost)
            return kLostLetterCost;
        int cost = kCost[state.letter][index] + (state.sign && !state.joiner ? kGluedCost : 0);
        if (state.letter != 0 && IsCyrillic(state.letter) != IsCyrillic(index))
            cost += kMixedScriptCost;
        if (state.letter != 0 && !state.capital && next.capital)
            cost += kCapitalInsideCost;
        return cost;
    }
    const bool blank = c == U' ';
    if (blank && state.blank) {
        next = state;
        return kSecondBlankCost;
    }
    const bool digit = c >= U'0' && c <= U'9';
    const bool joiner = (c == U'-' || c == U'\'' || c == 0x2019) && state.letter != 0;
    const bool wordDigit = digit && (state.letter != 0 || state.wordDigit);
    next = State{0, false, false, !blank, digit, wordDigit, joiner, blank};
    const int leaving = state.lost ? kLostLetterCost : state.letter != 0 ? kCost[state.letter][0] : 0;
    bool glued = false;
    if (digit)
        glued = wordDigit || (state.sign && !state.digit);
    else if (!blank)
        glued = (state.letter != 0 && !joiner) || state.sign;
    return leaving + (glued ? kGluedCost : 0) + (small ? chars.signCost[c] : SignCost(c));
}

int EndCost(const State& state)
{
    return state.lost ? kLostLetterCost : state.letter != 0 ? kCost[state.letter][0] : 0;
}

// The cost of a field whose every character has one reading; once it passes the budget, what
// it has cost so far (every cost is at least 0: the rest can only add to it).
long long PlainCost(const CharTable& chars, const char32_t* text, std::size_t length, long long budget)
{
    State state;
    long long cost = 0;
    for (std::size_t i = 0; i < length; ++i) {
        State next;
        cost += StepCost(chars, state, text[i], next);
        if (cost > budget)
            return cost;
        state = next;
    }
    return cost + EndCost(state);
}

// The cheapest way through a field whose characters each have one or two readings (second[i] 0
// where there is one), with the characters chosen written over first: Viterbi, keeping the
// cheapest way into each choice of a position. That is exact for what the choice's character
// decides (the letter, its case, a sign); the few flags that a way carries on (a digit run glued
// to a letter) come from the cheapest way in, which is near enough for a field of 30 bytes. Of
// ways that cost the same, the one through the earlier choice stays.
long long CheapestChoices(const CharTable& chars, char32_t* first, const char32_t* second, std::size_t length,
                          long long budget, std::vector<std::uint8_t>& from)
{
    if (length == 0)
        return 0;
    struct Node {
        int cost = 0;
        State state;
    };
    constexpr int kNever = std::numeric_limits<int>::max();
    if (from.size() < 2 * length)
        from.resize(2 * length);  // each entry is written before it is read
    std::array<Node, 2> before{};
    int beforeCount = 1;
    for (std::size_t i = 0; i < length; ++i) {
        const char32_t options[2] = {first[i], second[i]};
        const int count = second[i] != 0 ? 2 : 1;
        if (count == 1 && beforeCount == 1) {
            // One way in, one way on.
            State after;
            before[0].cost += StepCost(chars, before[0].state, options[0], after);
            before[0].state = after;
            from[2 * i] = 0;
            if (before[0].cost > budget)
                return before[0].cost;
            continue;
        }
        std::array<Node, 2> now{};
        for (int o = 0; o < count; ++o) {
            Node best{kNever, {}};
            for (int f = 0; f < beforeCount; ++f) {
                State after;
                const int cost = before[f].cost + StepCost(chars, before[f].state, options[o], after);
                if (cost < best.cost) {
                    best = Node{cost, after};
                    from[2 * i + o] = static_cast<std::uint8_t>(f);
                }
            }
            now[o] = best;
        }
        before = now;
        beforeCount = count;
        // Past the budget whichever way it goes on: the characters chosen no longer matter.
        if (std::min(before[0].cost, count == 2 ? before[1].cost : kNever) > budget)
            return std::min(before[0].cost, count == 2 ? before[1].cost : kNever);
    }
    int pick = 0;
    int total = kNever;
    for (int o = 0; o < beforeCount; ++o) {
        const int cost = before[o].cost + EndCost(before[o].state);
        if (cost < total) {
            total = cost;
            pick = o;
        }
    }
    for (std::size_t i = length; i-- > 0;) {
        const int came = from[2 * i + pick];
        if (pick == 1)
            first[i] = second[i];
        pick = came;
    }
    return total;
}

// ---------------------------------------------------------------------------------------------
// Candidate readings of the fields.

// In order of preference: of two readings that see the same text, the first stays.
constexpr std::array<TextEncoding, 7> kOrder = {TextEncoding::Windows1251, TextEncoding::Western, TextEncoding::Utf8,
                                                TextEncoding::Koi8R, TextEncoding::Cp866, TextEncoding::LowByte,
                                                TextEncoding::QuestionMarks};

// The candidates that are a table of one character a byte.
using ByteTable = std::array<char32_t, 256>;

const ByteTable& TableOf(TextEncoding encoding)
{
    const auto made = [](char32_t (*decode)(unsigned char)) {
        ByteTable table{};
        for (std::size_t byte = 0; byte < table.size(); ++byte)
            table[byte] = decode(static_cast<unsigned char>(byte));
        return table;
    };
    static const ByteTable cp1251 = made([](unsigned char byte) { return Cp1251ToUnicode(byte); });
    static const ByteTable koi8 = made(Koi8ToUnicode);
    static const ByteTable cp866 = made(Cp866ToUnicode);
    static const ByteTable cp1252 = made(Cp1252ToUnicode);
    switch (encoding) {
    case TextEncoding::Koi8R: return koi8;
    case TextEncoding::Cp866: return cp866;
    case TextEncoding::Western: return cp1252;
    default: return cp1251;
    }
}

// The scorer over the readings of one byte a character, as a machine: each state the scorer can
// stand in, and each kind of character those readings see, give the step's cost and the state it
// leaves, worked out once by StepCost itself. A step is then one look-up, and every total is
// StepCost's to the unit. Characters that StepCost cannot tell apart (the same letter and case,
// or signs of one cost and kind) are one kind, so the table stays small enough for the cache.
class StepMachine {
public:
    static const StepMachine& Get()
    {
        static const StepMachine machine;
        return machine;
    }

    // The cost of a field of bytes read through the candidate's table, the characters written to
    // text as they are read; once it passes the budget, what it has cost so far.
    long long Cost(TextEncoding encoding, std::string_view bytes, char32_t* text, long long budget) const
    {
        const std::size_t t = TableIndex(encoding);
        const ByteTable& table = TableOf(encoding);
        const std::uint8_t* kinds = kinds_[t].data();
        std::uint32_t state = 0;
        long long cost = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            text[i] = table[byte];
            const Step step = steps_[state * kindCount_ + kinds[byte]];
            cost += step.cost;
            if (cost > budget)
                return cost;
            state = step.next;
        }
        return cost + ends_[state];
    }

private:
    struct Step {
        std::uint16_t cost;
        std::uint16_t next;
    };
    static constexpr std::array<TextEncoding, 4> kTables = {TextEncoding::Windows1251, TextEncoding::Koi8R,
                                                            TextEncoding::Cp866, TextEncoding::Western};

    static std::size_t TableIndex(TextEncoding encoding)
    {
        return static_cast<std::size_t>(std::find(kTables.begin(), kTables.end(), encoding) - kTables.begin());
    }

    // Everything of a character that StepCost looks at.
    static std::uint32_t KindKey(const CharTable& chars, char32_t c)
    {
        const bool small = c < chars.index.size();
        const std::uint32_t index = small ? chars.index[c] : 0;
        const std::uint32_t capital = small && chars.capital[c] ? 1 : 0;
        const std::uint32_t joiner = c == U'-' || c == U'\'' || c == 0x2019 ? 1 : 0;
        const auto sign = static_cast<std::uint32_t>(small ? chars.signCost[c] : SignCost(c));
        return index | capital << 8 | (c == U' ' ? 1u : 0u) << 9 | (c >= U'0' && c <= U'9' ? 1u : 0u) << 10 |
               joiner << 11 | sign << 12;
    }

    static std::uint32_t StateKey(const State& state)
    {
        return state.letter | static_cast<std::uint32_t>(state.capital) << 8 | static_cast<std::uint32_t>(state.lost) << 9 |
               static_cast<std::uint32_t>(state.sign) << 10 | static_cast<std::uint32_t>(state.digit) << 11 |
               static_cast<std::uint32_t>(state.wordDigit) << 12 | static_cast<std::uint32_t>(state.joiner) << 13 |
               static_cast<std::uint32_t>(state.blank) << 14;
    }

    StepMachine()
    {
        const CharTable& chars = Chars();
        std::vector<std::uint32_t> kindKeys;
        std::vector<char32_t> samples;  // a character of each kind
        for (std::size_t t = 0; t < kTables.size(); ++t) {
            const ByteTable& table = TableOf(kTables[t]);
            for (std::size_t byte = 0; byte < table.size(); ++byte) {
                const std::uint32_t key = KindKey(chars, table[byte]);
                auto found = std::find(kindKeys.begin(), kindKeys.end(), key);
                if (found == kindKeys.end()) {
                    kindKeys.push_back(key);
                    samples.push_back(table[byte]);
                    found = kindKeys.end() - 1;
                }
                kinds_[t][byte] = static_cast<std::uint8_t>(found - kindKeys.begin());
            }
        }
        kindCount_ = samples.size();
        // Every state the scorer reaches from a field's start, each found once, the start first;
        // a state's key (15 bits) finds its number.
        std::vector<State> states{State{}};
        std::vector<std::uint16_t> numberOf(std::size_t{1} << 15, 0xFFFF);
        numberOf[StateKey(State{})] = 0;
        for (std::size_t s = 0; s < states.size(); ++s) {
            steps_.resize((s + 1) * kindCount_);
            for (std::size_t kind = 0; kind < kindCount_; ++kind) {
                State next;
                const int cost = StepCost(chars, states[s], samples[kind], next);
                std::uint16_t& number = numberOf[StateKey(next)];
                if (number == 0xFFFF) {
                    number = static_cast<std::uint16_t>(states.size());
                    states.push_back(next);
                }
                steps_[s * kindCount_ + kind] = Step{static_cast<std::uint16_t>(cost), number};
            }
        }
        for (const State& state : states)
            ends_.push_back(static_cast<std::uint16_t>(EndCost(state)));
    }

    std::array<std::array<std::uint8_t, 256>, kTables.size()> kinds_{};
    std::size_t kindCount_ = 0;
    std::vector<Step> steps_;
    std::vector<std::uint16_t> ends_;
};

// A field full to its last byte may end in a UTF-8 character cut by its writer: the lead byte and
// fewer continuation bytes than it announces. That piece is dropped. The characters go to text;
// their count comes back, nothing when the bytes are no UTF-8.
std::optional<std::size_t> Utf8Reading(const GuessField& field, char32_t* text)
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
    std::size_t length = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto decoded = DecodeUtf8At(bytes, pos);
        if (!decoded)
            return std::nullopt;
        text[length++] = *decoded;
    }
    return length;
}

// The low byte of each code point: U+0400..U+045F lost their 0x04, so 0x00..0x5F may each be a
// Cyrillic letter or the ASCII character itself (a blank or Р, a digit or а..й, "?" or п, "Q" or
// ё); Ґ and ґ became 0x90 and 0x91; every other byte is the Latin-1 character it always was.
void LowByteChoices(const CharTable& chars, std::string_view bytes, char32_t* first, char32_t* second, bool& evidence)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        second[i] = 0;
        if (byte == 0x90 || byte == 0x91) {
            first[i] = static_cast<char32_t>(0x400 + byte);
            evidence = true;
            continue;
        }
        const char32_t cyrillic = 0x400 + byte;
        if (byte < 0x60 && chars.index[cyrillic] != 0) {
            // No tagger writes a text that starts with a blank: there it is Р.
            if (byte < 0x20 || (byte == 0x20 && i == 0)) {
                first[i] = cyrillic;  // a control byte is no title's
                evidence = true;
            } else {
                first[i] = byte;
                second[i] = cyrillic;
            }
            continue;
        }
        first[i] = byte;
    }
}

// "?" where a letter stood: in a run of two or more, or with a letter right after it. A "?" that
// ends a word ("Why?") is a sign.
void QuestionMarkChoices(const CharTable& chars, std::string_view bytes, char32_t* text, std::size_t& lost)
{
    const ByteTable& cp1252 = TableOf(TextEncoding::Western);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char32_t c = cp1252[static_cast<unsigned char>(bytes[i])];
        text[i] = c;
        if (c != U'?')
            continue;
        const bool runBefore = i > 0 && bytes[i - 1] == '?';
        const bool runAfter = i + 1 < bytes.size() && bytes[i + 1] == '?';
        const char32_t after = i + 1 < bytes.size() ? cp1252[static_cast<unsigned char>(bytes[i + 1])] : 0;
        const bool letterAfter = after != 0 && after < chars.index.size() && chars.index[after] != 0;
        if (runBefore || runAfter || letterAfter) {
            text[i] = kLostLetter;
            ++lost;
        }
    }
}

// What each reading is believed to be before its text is seen, in bits: a tag in the tag's own
// encoding or left Western is the common case, the damaged ones rarer.
int PriorBits(TextEncoding encoding)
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

// The readings that keep the bytes as stored: the tag's own encoding, Western text, and question
// marks (whose letters are gone).
bool KeepsBytes(TextEncoding encoding)
{
    return encoding == TextEncoding::Windows1251 || encoding == TextEncoding::Western ||
           encoding == TextEncoding::QuestionMarks;
}

// A character a reading sees, in UTF-8: a letter the reading lost is "?".
void AppendSeen(std::string& utf8, char32_t c)
{
    AppendUtf8(utf8, c == kLostLetter ? U'?' : c);
}

// The Windows-1251 byte of a character a reading sees; "?" where the code page has none. Every
// character the code page has lies at or below U+2122 (™): those are looked up in one table.
char Cp1251Of(char32_t c, bool& lossless)
{
    constexpr char32_t kLast = 0x2122;
    static const std::array<std::uint8_t, kLast + 1> table = [] {
        std::array<std::uint8_t, kLast + 1> made{};
        for (unsigned byte = 1; byte < 256; ++byte)
            made[Cp1251ToUnicode(static_cast<unsigned char>(byte))] = static_cast<std::uint8_t>(byte);
        return made;
    }();
    const std::uint8_t byte = c <= kLast ? table[c] : 0;
    if (byte != 0)
        return static_cast<char>(byte);
    lossless = false;
    return '?';
}

// How far behind the cheapest reading a reading may fall before it stops, where only the best
// is asked for: its share of belief would be below 2^-64, nothing that a score's two decimals or
// the margin can show.
constexpr long long kPruneBits = static_cast<long long>(64 * kGuessTemperature);

// Every candidate's reading of one tag's fields: the characters each sees (in one buffer, a
// slice a candidate), and what they cost. The texts are made only for the readings asked of.
class Readings {
public:
    // The buffers are one a thread, kept from tag to tag: a show of many tags makes no
    // allocation for them after the first.
    explicit Readings(const std::vector<GuessField>& fields)
        : fields_(fields), starts_(Buffers().starts), chars_(Buffers().chars), lengths_(Buffers().lengths)
    {
        starts_.clear();
        starts_.push_back(0);
        for (const GuessField& field : fields)
            starts_.push_back(starts_.back() + field.bytes.size());
        total_ = starts_.back();
        if (chars_.size() < (kOrder.size() + 1) * total_)
            chars_.resize((kOrder.size() + 1) * total_);  // and room for low bytes' second choices
        lengths_.assign(kOrder.size() * fields.size(), 0);
        for (const GuessField& field : fields) {
            for (const char c : field.bytes)
                ascii_ = ascii_ && static_cast<unsigned char>(c) < 0x80;
        }
    }

    enum Outcome { NotOffered, Offered, OverLimit };

    // Reads the fields as the candidate k of kOrder. A reading whose cost passes the limit is left
    // there, its characters only partly chosen.
    Outcome Read(std::size_t k, long long limit, std::vector<std::uint8_t>& from)
    {
        const CharTable& chars = Chars();
        const TextEncoding encoding = kOrder[k];
        // Every reading of one byte a character and UTF-8 see ASCII alike: the first of them stands
        // for all.
        if (ascii_ && k > 0 && k < 5)
            return NotOffered;
        cost_[k] = PriorBits(encoding) * kStep;
        bool evidence = false;  // low bytes: a byte that only they explain
        // Question marks are offered only where a "?" stands for a lost letter: a tag without
        // one is not scored at all.
        if (encoding == TextEncoding::QuestionMarks) {
            std::size_t lost = 0;
            for (std::size_t f = 0; f < fields_.size(); ++f) {
                QuestionMarkChoices(chars, fields_[f].bytes, Text(k, f), lost);
                lengths_[k * fields_.size() + f] = fields_[f].bytes.size();
            }
            if (lost == 0)
                return NotOffered;
        }
        for (std::size_t f = 0; f < fields_.size(); ++f) {
            const std::string_view bytes = fields_[f].bytes;
            char32_t* text = Text(k, f);
            std::size_t length = bytes.size();
            switch (encoding) {
            case TextEncoding::Windows1251:
            case TextEncoding::Koi8R:
            case TextEncoding::Cp866:
            case TextEncoding::Western: {
                cost_[k] += StepMachine::Get().Cost(encoding, bytes, text, limit - cost_[k]);
                break;
            }
            case TextEncoding::Utf8: {
                const auto read = Utf8Reading(fields_[f], text);
                if (!read)
                    return NotOffered;
                length = *read;
                cost_[k] += PlainCost(chars, text, length, limit - cost_[k]);
                break;
            }
            case TextEncoding::LowByte: {
                char32_t* second = chars_.data() + kOrder.size() * total_ + starts_[f];
                LowByteChoices(chars, bytes, text, second, evidence);
                cost_[k] += CheapestChoices(chars, text, second, length, limit - cost_[k], from);
                if (cost_[k] > limit)
                    return OverLimit;
                for (std::size_t i = 0; i < length; ++i) {
                    const auto byte = static_cast<unsigned char>(bytes[i]);
                    if (text[i] != byte && !(byte >= 'A' && byte <= 'Z'))
                        evidence = true;
                }
                break;
            }
            case TextEncoding::QuestionMarks:
                cost_[k] += PlainCost(chars, text, length, limit - cost_[k]);
                break;
            }
            lengths_[k * fields_.size() + f] = length;
            if (cost_[k] > limit)
                return OverLimit;
        }
        // Low bytes that would only turn ASCII capitals into small letters (р..я) are no evidence:
        // Western capitals ("ABBA", "AC/DC") look just like them. A control byte, or a sign or digit
        // that becomes a letter, is.
        if (encoding == TextEncoding::LowByte)
            return evidence ? Offered : NotOffered;
        return Offered;
    }

    // Of the readings of one byte a character, the one whose text has the most small Cyrillic
    // letters: most often the best, read first so that the others can stop early.
    std::size_t LikelyFirst() const
    {
        static constexpr std::array<std::size_t, 3> kLikely = {0, 3, 4};
        // Per byte, a count of one in the byte of each of Windows-1251, KOI8-R and CP866 where it
        // is a small Cyrillic letter: one pass adds up all three (a tag has fewer than 256 bytes).
        static const std::array<std::uint32_t, 256> smallLetters = [] {
            const CharTable& chars = Chars();
            std::array<std::uint32_t, 256> made{};
            for (std::size_t byte = 0; byte < made.size(); ++byte) {
                for (std::size_t slot = 0; slot < kLikely.size(); ++slot) {
                    const char32_t c = TableOf(kOrder[kLikely[slot]])[byte];
                    if (c < chars.index.size() && IsCyrillic(chars.index[c]) && !chars.capital[c])
                        made[byte] += 1u << (8 * slot);
                }
            }
            return made;
        }();
        std::uint32_t counts = 0;
        for (const GuessField& field : fields_) {
            for (const char c : field.bytes)
                counts += smallLetters[static_cast<unsigned char>(c)];
        }
        std::size_t first = 0;
        std::uint32_t most = 0;
        for (std::size_t slot = 0; slot < kLikely.size(); ++slot) {
            const std::uint32_t small = (counts >> (8 * slot)) & 0xFFu;
            if (small > most) {
                most = small;
                first = kLikely[slot];
            }
        }
        return first;
    }

    double Bits(std::size_t k) const { return static_cast<double>(cost_[k]) / kCostStep; }
    long long Cost(std::size_t k) const { return cost_[k]; }

    // The two candidates see the same characters in every field.
    bool SameText(std::size_t a, std::size_t b) const
    {
        for (std::size_t f = 0; f < fields_.size(); ++f) {
            const std::size_t length = Length(a, f);
            if (length != Length(b, f) || !std::equal(Text(a, f), Text(a, f) + length, Text(b, f)))
                return false;
        }
        return true;
    }

    // The two candidates' texts are the same Windows-1251 bytes in every field.
    bool SameBytes(std::size_t a, std::size_t b) const
    {
        for (std::size_t f = 0; f < fields_.size(); ++f) {
            const std::size_t length = KeepsBytes(kOrder[a]) ? fields_[f].bytes.size() : Length(a, f);
            if (length != (KeepsBytes(kOrder[b]) ? fields_[f].bytes.size() : Length(b, f)))
                return false;
            for (std::size_t i = 0; i < length; ++i) {
                if (Cp1251At(a, f, i) != Cp1251At(b, f, i))
                    return false;
            }
        }
        return true;
    }

    // The reading of candidate k, with its texts when asked.
    EncodingReading Reading(std::size_t k, bool texts) const
    {
        EncodingReading reading;
        reading.encoding = kOrder[k];
        reading.bits = Bits(k);
        reading.reversible = reading.encoding != TextEncoding::QuestionMarks;
        for (std::size_t f = 0; f < fields_.size(); ++f) {
            if (!texts) {
                // The flags alone, without making the text.
                if (KeepsBytes(reading.encoding))
                    continue;
                const std::string_view bytes = fields_[f].bytes;
                bool changes = Length(k, f) != bytes.size();
                for (std::size_t i = 0; i < Length(k, f); ++i)
                    changes = Cp1251Of(Text(k, f)[i], reading.lossless) != (i < bytes.size() ? bytes[i] : 0) || changes;
                reading.changes = reading.changes || changes;
                continue;
            }
            bool lossless = true;
            const std::string cp1251 = Cp1251Text(k, f, &lossless);
            reading.lossless = reading.lossless && lossless;
            reading.changes = reading.changes || cp1251 != fields_[f].bytes;
            std::string utf8;
            utf8.reserve(2 * Length(k, f));
            for (std::size_t i = 0; i < Length(k, f); ++i)
                AppendSeen(utf8, Text(k, f)[i]);
            reading.utf8.push_back(std::move(utf8));
            reading.windows1251.push_back(cp1251);
        }
        return reading;
    }

private:
    char32_t* Text(std::size_t k, std::size_t f) { return chars_.data() + k * total_ + starts_[f]; }
    const char32_t* Text(std::size_t k, std::size_t f) const { return chars_.data() + k * total_ + starts_[f]; }
    std::size_t Length(std::size_t k, std::size_t f) const { return lengths_[k * fields_.size() + f]; }

    // The byte at i of the field as the reading writes it.
    char Cp1251At(std::size_t k, std::size_t f, std::size_t i) const
    {
        bool lossless = true;
        return KeepsBytes(kOrder[k]) ? fields_[f].bytes[i] : Cp1251Of(Text(k, f)[i], lossless);
    }

    // The field as the reading writes it: as stored for the readings that keep the bytes, else
    // each character's Windows-1251 byte.
    std::string Cp1251Text(std::size_t k, std::size_t f, bool* lossless = nullptr) const
    {
        if (KeepsBytes(kOrder[k]))
            return std::string(fields_[f].bytes);
        bool clean = true;
        std::string bytes(Length(k, f), '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = Cp1251Of(Text(k, f)[i], clean);
        if (lossless != nullptr)
            *lossless = clean;
        return bytes;
    }

    struct Scratch {
        std::vector<std::size_t> starts;
        std::vector<char32_t> chars;
        std::vector<std::size_t> lengths;
    };
    static Scratch& Buffers()
    {
        thread_local Scratch scratch;
        return scratch;
    }

    const std::vector<GuessField>& fields_;
    std::vector<std::size_t>& starts_;
    std::size_t total_ = 0;
    std::vector<char32_t>& chars_;
    std::vector<std::size_t>& lengths_;
    std::array<long long, kOrder.size()> cost_{};
    bool ascii_ = true;
};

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

namespace {

constexpr long long kNoLimit = std::numeric_limits<long long>::max() / 2;

// The guess over fields read in: likely is the candidate read first; where it has been read
// already (by the screen below), it is not read again.
EncodingGuess Guess(Readings& read, std::size_t likely, bool likelyRead, double margin, GuessTexts texts)
{
    thread_local std::vector<std::uint8_t> from;
    // For the best reading alone, the likely best is read first, and a candidate stops once it
    // is kPruneBits behind the cheapest so far.
    const bool prune = texts == GuessTexts::Best;
    std::array<Readings::Outcome, kOrder.size()> outcomes{};
    long long limit = kNoLimit;
    for (std::size_t turn = 0; turn < kOrder.size(); ++turn) {
        const std::size_t k = turn == 0 ? likely : turn <= likely ? turn - 1 : turn;
        outcomes[k] = turn == 0 && likelyRead ? Readings::Offered : read.Read(k, limit, from);
        if (prune && outcomes[k] == Readings::Offered)
            limit = std::min(limit, read.Cost(k) + kPruneBits * kStep);
    }
    // The candidates offered, each once: a reading that sees the same text as an earlier one
    // (both reversible, or both not) is that one.
    std::array<std::size_t, kOrder.size()> kept{};
    std::size_t count = 0;
    for (std::size_t k = 0; k < kOrder.size(); ++k) {
        if (outcomes[k] != Readings::Offered || read.Cost(k) > limit)
            continue;
        const bool reversible = kOrder[k] != TextEncoding::QuestionMarks;
        const bool seen = std::any_of(kept.begin(), kept.begin() + count, [&](std::size_t other) {
            return (kOrder[other] != TextEncoding::QuestionMarks) == reversible && read.SameText(other, k);
        });
        if (!seen)
            kept[count++] = k;
    }
    double cheapest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < count; ++i)
        cheapest = std::min(cheapest, read.Bits(kept[i]));
    std::array<double, kOrder.size()> scores{};
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        scores[i] = std::exp2(-(read.Bits(kept[i]) - cheapest) / kGuessTemperature);
        sum += scores[i];
    }
    std::array<std::size_t, kOrder.size()> order{};
    for (std::size_t i = 0; i < count; ++i) {
        scores[i] /= sum;
        order[i] = i;
    }
    // Best first; of equal scores, the earlier stays first.
    for (std::size_t i = 1; i < count; ++i) {
        for (std::size_t j = i; j > 0 && scores[order[j]] > scores[order[j - 1]]; --j)
            std::swap(order[j], order[j - 1]);
    }

    const std::size_t best = kept[order.front()];
    const bool bestReversible = kOrder[best] != TextEncoding::QuestionMarks;
    double rival = 0;
    for (std::size_t i = 1; i < count; ++i) {
        const std::size_t other = kept[order[i]];
        const bool sameBytes = bestReversible && kOrder[other] != TextEncoding::QuestionMarks && read.SameBytes(best, other);
        if (!sameBytes)
            rival = std::max(rival, scores[order[i]]);
    }
    EncodingGuess guess;
    guess.clear = scores[order.front()] - rival >= margin;
    const std::size_t withTexts = texts == GuessTexts::All ? count : texts == GuessTexts::BestTwo ? 2 : 1;
    guess.readings.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        guess.readings.push_back(read.Reading(kept[order[i]], i < withTexts));
        guess.readings.back().score = scores[order[i]];
    }
    return guess;
}

// The screen: whether a reading other than Windows-1251 may come out best. Where Windows-1251 is
// the likely first, it is read (to its end, as the guess reads it) and the others only until
// they reach its cost.
bool ScreenMayReadBetter(Readings& read, std::size_t likely)
{
    // A tag whose likely best reading is another is left to the whole guess at once.
    if (likely != 0)
        return true;
    thread_local std::vector<std::uint8_t> from;
    read.Read(0, kNoLimit, from);
    // Of equal costs the Windows-1251 reading, first of kOrder, stays first: to come before it a
    // reading must cost less, and one that passes its cost less one unit stops there.
    const long long limit = read.Cost(0) - 1;
    for (std::size_t k = 1; k < kOrder.size(); ++k) {
        if (read.Read(k, limit, from) == Readings::Offered)
            return true;
    }
    return false;
}

} // namespace

EncodingGuess GuessEncoding(const std::vector<GuessField>& fields, double margin, GuessTexts texts)
{
    Readings read(fields);
    return Guess(read, texts == GuessTexts::Best ? read.LikelyFirst() : 0, false, margin, texts);
}

bool MayReadBetter(const std::vector<GuessField>& fields)
{
    Readings read(fields);
    return ScreenMayReadBetter(read, read.LikelyFirst());
}

std::optional<EncodingGuess> GuessWhereItMayReadBetter(const std::vector<GuessField>& fields, double margin)
{
    Readings read(fields);
    const std::size_t likely = read.LikelyFirst();
    if (!ScreenMayReadBetter(read, likely))
        return std::nullopt;
    return Guess(read, likely, likely == 0, margin, GuessTexts::Best);
}

EncodingGuess GuessEncoding(const std::vector<std::string>& fields, double margin)
{
    std::vector<GuessField> guessFields;
    for (const std::string& field : fields)
        guessFields.push_back(GuessField{field, 30});
    return GuessEncoding(guessFields, margin);
}

} // namespace quillmark
