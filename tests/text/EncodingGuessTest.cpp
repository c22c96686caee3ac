// SPDX-License-Identifier: MIT
#include "support/NamedRows.h"
#include "text/EncodingGuess.h"
#include "text/TextCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::PrintTo;

std::string Cp1251(const char* utf8)
{
    return Utf8ToCp1251(utf8);
}

std::string Encodings(const EncodingGuess& guess)
{
    std::string names;
    for (const EncodingReading& reading : guess.readings)
        names += std::string(TextEncodingName(reading.encoding)) + " " + std::to_string(reading.score) + "; ";
    return names;
}

struct StoredTitle {
    const char* name;
    TextEncoding stored;
    std::string bytes;
    const char* title;  // UTF-8: what the guess must give back, as Windows-1251
};

// Real titles as old taggers stored them; each must come back as its Windows-1251 text, clearly.
const StoredTitle kStoredTitles[] = {
    {"Группа крови", TextEncoding::Koi8R, "\xE7\xD2\xD5\xD0\xD0\xC1 \xCB\xD2\xCF\xD7\xC9", "Группа крови"},
    {"Пачка сигарет", TextEncoding::Koi8R, "\xF0\xC1\xDE\xCB\xC1 \xD3\xC9\xC7\xC1\xD2\xC5\xD4", "Пачка сигарет"},
    {"Кино", TextEncoding::Koi8R, "\xEB\xC9\xCE\xCF", "Кино"},
    {"Червона рута", TextEncoding::Koi8R, "\xFE\xC5\xD2\xD7\xCF\xCE\xC1 \xD2\xD5\xD4\xC1", "Червона рута"},
    {"Купалінка", TextEncoding::Koi8R, "\xEB\xD5\xD0\xC1\xCC\xA6\xCE\xCB\xC1", "Купалінка"},
    {"Звезда по имени Солнце", TextEncoding::Koi8R, "\xFA\xD7\xC5\xDA\xC4\xC1 \xD0\xCF \xC9\xCD\xC5\xCE\xC9 \xF3\xCF\xCC\xCE\xC3\xC5", "Звезда по имени Солнце"},
    {"Стоп-машина", TextEncoding::Koi8R, "\xF3\xD4\xCF\xD0-\xCD\xC1\xDB\xC9\xCE\xC1", "Стоп-машина"},
    {"Группа крови", TextEncoding::Cp866, "\x83\xE0\xE3\xAF\xAF\xA0 \xAA\xE0\xAE\xA2\xA8", "Группа крови"},
    {"Пачка сигарет", TextEncoding::Cp866, "\x8F\xA0\xE7\xAA\xA0 \xE1\xA8\xA3\xA0\xE0\xA5\xE2", "Пачка сигарет"},
    {"Кино", TextEncoding::Cp866, "\x8A\xA8\xAD\xAE", "Кино"},
    {"Червона рута", TextEncoding::Cp866, "\x97\xA5\xE0\xA2\xAE\xAD\xA0 \xE0\xE3\xE2\xA0", "Червона рута"},
    {"Звезда по имени Солнце", TextEncoding::Cp866, "\x87\xA2\xA5\xA7\xA4\xA0 \xAF\xAE \xA8\xAC\xA5\xAD\xA8 \x91\xAE\xAB\xAD\xE6\xA5", "Звезда по имени Солнце"},
    {"Стоп-машина", TextEncoding::Cp866, "\x91\xE2\xAE\xAF-\xAC\xA0\xE8\xA8\xAD\xA0", "Стоп-машина"},
    {"Группа крови", TextEncoding::Utf8, "\xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0 \xD0\xBA\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB8", "Группа крови"},
    {"Пачка сигарет", TextEncoding::Utf8, "\xD0\x9F\xD0\xB0\xD1\x87\xD0\xBA\xD0\xB0 \xD1\x81\xD0\xB8\xD0\xB3\xD0\xB0\xD1\x80\xD0\xB5\xD1\x82", "Пачка сигарет"},
    {"Кино", TextEncoding::Utf8, "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE", "Кино"},
    {"Червона рута", TextEncoding::Utf8, "\xD0\xA7\xD0\xB5\xD1\x80\xD0\xB2\xD0\xBE\xD0\xBD\xD0\xB0 \xD1\x80\xD1\x83\xD1\x82\xD0\xB0", "Червона рута"},
    {"Купалінка", TextEncoding::Utf8, "\xD0\x9A\xD1\x83\xD0\xBF\xD0\xB0\xD0\xBB\xD1\x96\xD0\xBD\xD0\xBA\xD0\xB0", "Купалінка"},
    {"Стоп-машина", TextEncoding::Utf8, "\xD0\xA1\xD1\x82\xD0\xBE\xD0\xBF-\xD0\xBC\xD0\xB0\xD1\x88\xD0\xB8\xD0\xBD\xD0\xB0", "Стоп-машина"},
    {"Группа крови", TextEncoding::LowByte, "\x13@C??0 :@>28", "Группа крови"},
    {"Пачка сигарет", TextEncoding::LowByte, "\x1F" "0G:0 A830@5B", "Пачка сигарет"},
    {"Кино", TextEncoding::LowByte, "\x1A" "8=>", "Кино"},
    {"Червона рута", TextEncoding::LowByte, "'5@2>=0 @CB0", "Червона рута"},
    {"Купалінка", TextEncoding::LowByte, "\x1A" "C?0;V=:0", "Купалінка"},
    {"Звезда по имени Солнце", TextEncoding::LowByte, "\x17" "25740 ?> 8<5=8 !>;=F5", "Звезда по имени Солнце"},
    {"Стоп-машина", TextEncoding::LowByte, "!B>?-<0H8=0", "Стоп-машина"},
};

class StoredTitleTest : public ::testing::TestWithParam<StoredTitle> {};

TEST_P(StoredTitleTest, ComesBackAsWindows1251)
{
    const StoredTitle& row = GetParam();
    const EncodingGuess guess = GuessEncoding(std::vector<std::string>{row.bytes});
    const EncodingReading& best = guess.readings.front();
    EXPECT_EQ(best.encoding, row.stored) << Encodings(guess);
    EXPECT_TRUE(guess.clear) << Encodings(guess);
    ASSERT_EQ(best.windows1251.size(), 1u);
    EXPECT_EQ(best.windows1251[0], Cp1251(row.title));
    EXPECT_EQ(best.utf8[0], row.title);
    EXPECT_TRUE(best.reversible);
    EXPECT_TRUE(best.changes);
}

INSTANTIATE_TEST_SUITE_P(Titles, StoredTitleTest, ::testing::ValuesIn(kStoredTitles));

struct KeptTitle {
    const char* name;
    std::string bytes;
    TextEncoding best;  // Windows-1251 or Western: either way the bytes stay
};

// Titles already right: Windows-1251 Cyrillic, Western text in Windows-1252, plain ASCII. Nothing
// may change them, and the guess must say so clearly (a tie would also leave them, but say less).
const KeptTitle kKeptTitles[] = {
    {"Группа крови", Cp1251("Группа крови"), TextEncoding::Windows1251},
    {"Пачка сигарет", Cp1251("Пачка сигарет"), TextEncoding::Windows1251},
    {"Кино", Cp1251("Кино"), TextEncoding::Windows1251},
    {"Червона рута", Cp1251("Червона рута"), TextEncoding::Windows1251},
    {"Купалінка", Cp1251("Купалінка"), TextEncoding::Windows1251},
    {"Ёлка, capital Ё", Cp1251("Ёлка"), TextEncoding::Windows1251},
    {"Café del Mar", "Caf\xE9 del Mar", TextEncoding::Western},
    {"Für Elise", "F\xFCr Elise", TextEncoding::Western},
    {"Beyoncé", "Beyonc\xE9", TextEncoding::Western},
    {"Mötley Crüe", "M\xF6tley Cr\xFC" "e", TextEncoding::Western},
    {"Sigur Rós - Ágætis byrjun", "Sigur R\xF3s - \xC1g\xE6tis byrjun", TextEncoding::Western},
    {"ABBA, capitals a low-byte reading could take for с and т", "ABBA", TextEncoding::Windows1251},
    {"AC/DC", "AC/DC", TextEncoding::Windows1251},
    {"DDT", "DDT", TextEncoding::Windows1251},
    {"Track 01, digits a low-byte reading could take for а and б", "Track 01", TextEncoding::Windows1251},
    {"Live (1982-1984), years a low-byte reading could take for letters", "Live (1982-1984)", TextEncoding::Windows1251},
    {"Why? ends in a sign, not a lost letter", "Why?", TextEncoding::Windows1251},
};

class KeptTitleTest : public ::testing::TestWithParam<KeptTitle> {};

TEST_P(KeptTitleTest, IsLeftAlone)
{
    const KeptTitle& row = GetParam();
    const EncodingGuess guess = GuessEncoding(std::vector<std::string>{row.bytes});
    const EncodingReading& best = guess.readings.front();
    EXPECT_EQ(best.encoding, row.best) << Encodings(guess);
    EXPECT_TRUE(guess.clear) << Encodings(guess);
    EXPECT_FALSE(best.changes);
    EXPECT_EQ(best.windows1251, std::vector<std::string>{row.bytes});
}

INSTANTIATE_TEST_SUITE_P(Titles, KeptTitleTest, ::testing::ValuesIn(kKeptTitles));

TEST(EncodingGuessTest, ShowsTheWesternReadingOfWesternText)
{
    // Windows-1252's letters in 0x80..0x9F too, which Latin-1 lacks.
    const EncodingGuess guess = GuessEncoding(std::vector<std::string>{"F\xFCr Elise", "\x8Cuvre \x96 \x8Aibenik \x8E" "ena"});
    EXPECT_EQ(guess.readings.front().encoding, TextEncoding::Western) << Encodings(guess);
    EXPECT_EQ(guess.readings.front().utf8, (std::vector<std::string>{"Für Elise", "Œuvre – Šibenik Žena"}));
}

TEST(EncodingGuessTest, AReadingThatLeavesTheSameBytesIsNoRival)
{
    // "Café" as Windows-1251 reads "Cafй": wrong, but recoding would leave the same bytes as the
    // Western reading does, so its score does not make the guess a tie.
    const std::vector<std::string> cafe{"Caf\xE9"};
    const EncodingGuess guess = GuessEncoding(cafe);
    ASSERT_EQ(guess.readings.front().encoding, TextEncoding::Western);
    double same = 0;
    double rival = 0;
    for (std::size_t i = 1; i < guess.readings.size(); ++i) {
        const EncodingReading& reading = guess.readings[i];
        double& slot = reading.encoding == TextEncoding::Windows1251 ? same : rival;
        slot = std::max(slot, reading.score);
    }
    ASSERT_GT(same, rival) << Encodings(guess);
    const double lead = guess.readings.front().score - same;
    EXPECT_TRUE(GuessEncoding(cafe, lead + (same - rival) / 2).clear) << Encodings(guess);
}

struct LowByteTitle {
    const char* name;
    std::string bytes;
    const char* title;
};

// Each code point's low byte: the scorer decides every byte that may be ASCII or a letter.
const LowByteTitle kLowByteTitles[] = {
    {"Р as a blank after a blank, and a dash that could be Э", "!?;8= -  ><0=A", "Сплин - Романс"},
    {"Р as the first byte, a blank no tagger writes there", " C:8 \x12" "25@E", "Руки Вверх"},
    {"ё as Q, и and д as digits, п as ?", "\x12" "AQ 84QB ?> ?;0=C", "Всё идёт по плану"},
    {"пп as ??, а, и, в as digits", "\x13@C??0 :@>28", "Группа крови"},
    {"Ё as 0x01", "\x01;:0", "Ёлка"},
    {"ґ as 0x91, the one letter outside 0x00..0x5F", "\x14" "78\x91" "0", "Дзиґа"},
};

class LowByteTest : public ::testing::TestWithParam<LowByteTitle> {};

TEST_P(LowByteTest, DecidesEachAmbiguousByte)
{
    const LowByteTitle& row = GetParam();
    const EncodingGuess guess = GuessEncoding(std::vector<std::string>{row.bytes});
    const EncodingReading& best = guess.readings.front();
    EXPECT_EQ(best.encoding, TextEncoding::LowByte) << Encodings(guess);
    EXPECT_TRUE(guess.clear) << Encodings(guess);
    EXPECT_EQ(best.utf8, std::vector<std::string>{row.title});
    EXPECT_EQ(best.windows1251, std::vector<std::string>{Cp1251(row.title)});
}

INSTANTIATE_TEST_SUITE_P(Titles, LowByteTest, ::testing::ValuesIn(kLowByteTitles));

TEST(EncodingGuessTest, UTF8CutInACharacterAtTheFieldsEndDropsThePiece)
{
    // "Звезда по имени Солнце" is 41 bytes of UTF-8; a writer that cuts at byte 30 leaves the
    // lead byte of С (0xD0) alone at the end.
    const std::string utf8 = "Звезда по имени Солнце";
    const std::string cut = utf8.substr(0, 30);
    ASSERT_EQ(static_cast<unsigned char>(cut.back()), 0xD0);
    const EncodingGuess guess = GuessEncoding({GuessField{cut, 30}});
    const EncodingReading& best = guess.readings.front();
    EXPECT_EQ(best.encoding, TextEncoding::Utf8) << Encodings(guess);
    EXPECT_TRUE(guess.clear);
    EXPECT_EQ(best.utf8, std::vector<std::string>{"Звезда по имени "});
    EXPECT_EQ(best.windows1251, std::vector<std::string>{Cp1251("Звезда по имени ")});

    // The comment of an ID3v1.1 tag has 28 bytes: there the cut falls at 28, here in и.
    const std::string comment = std::string("Группа крови! Кино").substr(0, 28);
    ASSERT_EQ(static_cast<unsigned char>(comment.back()), 0xD0);
    const EncodingGuess full = GuessEncoding({GuessField{comment, 28}, GuessField{"\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE", 30}});
    EXPECT_EQ(full.readings.front().encoding, TextEncoding::Utf8) << Encodings(full);
    EXPECT_EQ(full.readings.front().utf8, (std::vector<std::string>{"Группа крови! К", "Кино"}));
    // The same 28 bytes in a field of 30 had room for the whole и: no cut, and no UTF-8.
    const EncodingGuess roomy = GuessEncoding({GuessField{comment, 30}, GuessField{"\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE", 30}});
    for (const EncodingReading& reading : roomy.readings)
        EXPECT_NE(reading.encoding, TextEncoding::Utf8) << Encodings(roomy);
}

TEST(EncodingGuessTest, UTF8FullToItsLastByteWithAWholeCharacterKeepsIt)
{
    const std::string bytes = "Пачка сигарет - К";  // 30 bytes, the last character whole
    ASSERT_EQ(bytes.size(), 30u);
    const EncodingGuess guess = GuessEncoding({GuessField{bytes, 30}});
    EXPECT_EQ(guess.readings.front().encoding, TextEncoding::Utf8) << Encodings(guess);
    EXPECT_EQ(guess.readings.front().utf8, std::vector<std::string>{bytes});
}

TEST(EncodingGuessTest, UTF8CutInsideAFieldWithRoomLeftIsNoUTF8)
{
    // 29 bytes in a field of 30: the writer had room for the whole character, so the lone lead
    // byte is no cut and the bytes are no UTF-8 text.
    const std::string bytes = std::string("Звезда по имени Солнце").substr(0, 28) + "\xD0";
    ASSERT_EQ(bytes.size(), 29u);
    const EncodingGuess guess = GuessEncoding({GuessField{bytes, 30}});
    for (const EncodingReading& reading : guess.readings)
        EXPECT_NE(reading.encoding, TextEncoding::Utf8);
}

TEST(EncodingGuessTest, QuestionMarksWhereLettersStoodAreSeenButNotReversed)
{
    // What a writer that knows only Latin-1 leaves of "Пачка сигарет" by "Кино".
    const EncodingGuess guess = GuessEncoding(std::vector<std::string>{"????? ???????", "????"});
    const EncodingReading& best = guess.readings.front();
    EXPECT_EQ(best.encoding, TextEncoding::QuestionMarks) << Encodings(guess);
    EXPECT_TRUE(guess.clear);
    EXPECT_FALSE(best.reversible);
    EXPECT_FALSE(best.changes);
    EXPECT_EQ(best.windows1251, (std::vector<std::string>{"????? ???????", "????"}));
    EXPECT_EQ(best.utf8, (std::vector<std::string>{"????? ???????", "????"})) << "a lost letter is shown as \"?\"";

    // Latin letters survive that writer: "DDT - ????????" still has its lost word.
    const EncodingGuess mixed = GuessEncoding(std::vector<std::string>{"DDT - ?????"});
    EXPECT_EQ(mixed.readings.front().encoding, TextEncoding::QuestionMarks) << Encodings(mixed);
}

TEST(EncodingGuessTest, AReadingNotClearlyAheadIsATie)
{
    // "фон" in KOI8-R, or "ЖПО" in capitals of Windows-1251: three letters say too little.
    const std::vector<std::string> short3{"\xC6\xCF\xCE"};
    const EncodingGuess guess = GuessEncoding(short3);
    ASSERT_GE(guess.readings.size(), 2u);
    EXPECT_FALSE(guess.clear) << Encodings(guess);

    // The margin decides: with none, the same scores make a clear guess; with a margin of 1, no
    // guess is ever clear unless it is the only reading there is.
    EXPECT_TRUE(GuessEncoding(short3, 0.0).clear);
    EXPECT_FALSE(GuessEncoding(std::vector<std::string>{Cp1251("Группа крови")}, 1.0).clear);
}

TEST(EncodingGuessTest, FieldsArePooledIntoOneDecision)
{
    // "фон" in KOI8-R alone is a tie (above); the tag's title and artist settle it, and every
    // field comes back recoded.
    const std::vector<std::string> tag{"\xE7\xD2\xD5\xD0\xD0\xC1 \xCB\xD2\xCF\xD7\xC9", "\xEB\xC9\xCE\xCF", "\xC6\xCF\xCE"};
    const EncodingGuess guess = GuessEncoding(tag);
    const EncodingReading& best = guess.readings.front();
    EXPECT_EQ(best.encoding, TextEncoding::Koi8R) << Encodings(guess);
    EXPECT_TRUE(guess.clear);
    EXPECT_EQ(best.windows1251, (std::vector<std::string>{Cp1251("Группа крови"), Cp1251("Кино"), Cp1251("фон")}));
}

TEST(EncodingGuessTest, ScoresShareOneAndEqualTextsCountOnce)
{
    const EncodingGuess guess = GuessEncoding(std::vector<std::string>{"\xEB\xC9\xCE\xCF"});
    double sum = 0;
    for (std::size_t i = 0; i < guess.readings.size(); ++i) {
        sum += guess.readings[i].score;
        if (i > 0) {
            EXPECT_LE(guess.readings[i].score, guess.readings[i - 1].score);
        }
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE(guess.readings[i].utf8, guess.readings[j].utf8);
        }
    }
    EXPECT_NEAR(sum, 1.0, 1e-9);
    // Plain ASCII reads the same in every code page: one reading, nothing to do.
    const EncodingGuess ascii = GuessEncoding(std::vector<std::string>{"Nautilus Pompilius"});
    EXPECT_EQ(ascii.readings.front().encoding, TextEncoding::Windows1251);
    EXPECT_TRUE(ascii.clear);
}

// The guess that gives only the best readings' texts, and the one that leaves out readings far
// behind the best, come to the same answer as the whole guess: the same best reading (and
// second, where its texts are given), its texts, its flags, its score to the two decimals it is
// told in, and the same clear or tie at each margin.
TEST(EncodingGuessTest, ThePartialGuessesAgreeWithTheWholeOne)
{
    std::vector<std::vector<GuessField>> tags;
    for (const StoredTitle& row : kStoredTitles)
        tags.push_back({GuessField{row.bytes, 30}});
    for (const KeptTitle& row : kKeptTitles)
        tags.push_back({GuessField{row.bytes, 30}});
    // Whole tags, in each of the readings the likely-first pick chooses between and the others,
    // the comment of an ID3v1.1 tag 28 bytes.
    for (const std::size_t first : {std::size_t{0}, std::size_t{7}, std::size_t{13}, std::size_t{19}}) {
        std::vector<GuessField> tag;
        for (std::size_t i = first; i < first + 4; ++i)
            tag.push_back(GuessField{kStoredTitles[(i + 2) % std::size(kStoredTitles)].bytes, i == first + 3 ? 28u : 30u});
        tags.push_back(tag);
    }
    tags.push_back({GuessField{"\xE7\xD2\xD5\xD0\xD0\xC1 \xCB\xD2\xCF\xD7\xC9", 30}, GuessField{"Kino", 30}, GuessField{"", 30}});
    const auto told = [](double score) {
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", score);  // as recode and show tell it
        return std::string(text);
    };
    for (const std::vector<GuessField>& tag : tags) {
        for (const double margin : {0.0, 0.1, 0.5, 1.0}) {
            const EncodingGuess whole = GuessEncoding(tag, margin, GuessTexts::All);
            for (const GuessTexts texts : {GuessTexts::BestTwo, GuessTexts::Best}) {
                const EncodingGuess part = GuessEncoding(tag, margin, texts);
                SCOPED_TRACE(std::string(tag.front().bytes) + (texts == GuessTexts::Best ? ", best" : ", best two") +
                             ", margin " + std::to_string(margin) + ": " + Encodings(whole) + "against " + Encodings(part));
                EXPECT_EQ(part.clear, whole.clear);
                const std::size_t given = texts == GuessTexts::Best ? 1 : 2;
                ASSERT_GE(part.readings.size(), std::min(given, whole.readings.size()));
                for (std::size_t i = 0; i < std::min(given, whole.readings.size()); ++i) {
                    const EncodingReading& a = whole.readings[i];
                    const EncodingReading& b = part.readings[i];
                    EXPECT_EQ(b.encoding, a.encoding);
                    EXPECT_EQ(b.bits, a.bits);
                    EXPECT_EQ(told(b.score), told(a.score));
                    EXPECT_EQ(b.utf8, a.utf8);
                    EXPECT_EQ(b.windows1251, a.windows1251);
                    EXPECT_EQ(b.changes, a.changes);
                    EXPECT_EQ(b.lossless, a.lossless);
                    EXPECT_EQ(b.reversible, a.reversible);
                }
                // The readings without texts still say whether they would change the bytes.
                for (std::size_t i = given; i < part.readings.size() && texts == GuessTexts::BestTwo; ++i) {
                    EXPECT_TRUE(part.readings[i].utf8.empty());
                    EXPECT_EQ(part.readings[i].changes, whole.readings[i].changes);
                    EXPECT_EQ(part.readings[i].lossless, whole.readings[i].lossless);
                }
            }
        }
    }
}

// The screen that show asks first says "no other reading can win" only where the whole guess's
// best is the Windows-1251 reading. Its borderline rows are one-field tags of the evaluation set
// whose best and second readings are a unit or a few apart: a limit one unit too low or too high
// turns one of them.
struct ScreenRow {
    const char* name;
    const char* bytes;
    bool mayReadBetter;
};

TEST(EncodingGuessTest, TheScreenSaysNoOnlyWhereWindows1251IsBest)
{
    const ScreenRow rows[] = {
        {"plain ASCII", "Nautilus Pompilius", false},
        {"Windows-1251 letters", "\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8", false},
        {"Windows-1251 one unit ahead of low bytes (0CHV)", "0CHV", false},
        {"Windows-1251 one unit ahead of low bytes (DCE0)", "DCE0", false},
        {"low bytes one unit ahead of Windows-1251 (агоб)", "03>1", true},
        {"low bytes two units ahead of Windows-1251 (Лежа)", "\x1B" "560", true},
        {"Western seven units ahead of Windows-1251", "\x8Amartno pri Litiji", true},
        {"Western thirteen units ahead of Windows-1251", "\x8Aiauliai", true},
        {"KOI8-R, the likely first, one unit ahead", "\xC1\xC2\xCF\xCE", true},
        {"KOI8-R words", "\xE7\xD2\xD5\xD0\xD0\xC1 \xCB\xD2\xCF\xD7\xC9", true},
    };
    for (const ScreenRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<GuessField> tag{GuessField{row.bytes, 30}};
        EXPECT_EQ(MayReadBetter(tag), row.mayReadBetter);
        if (!MayReadBetter(tag)) {
            for (const GuessTexts texts : {GuessTexts::All, GuessTexts::Best})
                EXPECT_EQ(GuessEncoding(tag, kDefaultGuessMargin, texts).readings.front().encoding, TextEncoding::Windows1251);
        }
    }
}

// The one-byte readings are scored through a table worked out once, the UTF-8 reading step by
// step: the same characters must cost the same bits either way, for every rule of the scorer
// (a joining hyphen or apostrophe, digits glued to a word, a second blank, a capital inside a
// word, Cyrillic beside Latin, signs glued to letters). Each text holds a letter past ASCII, so
// that its UTF-8 bytes are a reading of their own.
TEST(EncodingGuessTest, OneByteReadingsCostWhatTheStepByStepScorerCosts)
{
    // The Windows-1251 rows' bytes are their texts in Windows-1251.
    struct Row {
        const char* utf8;
        const char* bytes;
        TextEncoding reading;
    };
    const Row rows[] = {
        {"Стоп-машина", nullptr, TextEncoding::Windows1251},
        {"м'ята", nullptr, TextEncoding::Windows1251},
        {"Зве740 1988", nullptr, TextEncoding::Windows1251},
        {"Группа  крови", nullptr, TextEncoding::Windows1251},
        {"йХМН", nullptr, TextEncoding::Windows1251},
        {"ACЯфу", nullptr, TextEncoding::Windows1251},
        {"AC/DC Ёж", nullptr, TextEncoding::Windows1251},
        {"Гр?пп0 :@>28", nullptr, TextEncoding::Windows1251},
        {"\"Кино\" - Звезда!", nullptr, TextEncoding::Windows1251},
        {"Don't stop (live, 1999) да", nullptr, TextEncoding::Windows1251},
        {"... ой", nullptr, TextEncoding::Windows1251},
        {"-а-", nullptr, TextEncoding::Windows1251},
        {"a'' 'b ю", nullptr, TextEncoding::Windows1251},
        {"Café-Bar l'été", "Caf\xE9-Bar l'\xE9t\xE9", TextEncoding::Western},
        {"Motörhead – Ace", "Mot\xF6rhead \x96 Ace", TextEncoding::Western},
    };
    const auto bitsOf = [](const EncodingGuess& guess, TextEncoding encoding) {
        for (const EncodingReading& reading : guess.readings) {
            if (reading.encoding == encoding)
                return reading.bits;
        }
        return -1.0;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.utf8);
        const std::string bytes = row.bytes != nullptr ? std::string(row.bytes) : Utf8ToCp1251(row.utf8);
        const double step = bitsOf(GuessEncoding(std::vector<std::string>{row.utf8}, 0.0), TextEncoding::Utf8);
        ASSERT_GE(step, 0.0);
        EXPECT_EQ(bitsOf(GuessEncoding(std::vector<std::string>{bytes}, 0.0), row.reading), step);
    }
}

} // namespace
} // namespace quillmark
