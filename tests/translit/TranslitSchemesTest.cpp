// SPDX-License-Identifier: MIT
#include "translit/TranslitSchemes.h"

#include "text/TextCodec.h"
#include "translit/Translit.h"

#include "support/NamedRows.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::PrintTo;

std::string W(const char* utf8)
{
    return Utf8ToCp1251(utf8);
}

// A letter as each scheme writes it in a Russian name (a Ukrainian one for the letters only
// Ukrainian and Belarusian have), in a word with one capital: ISO 9 in UTF-8.
struct LetterRow {
    const char* name;
    const char* letter;  // UTF-8, capital then small
    const char* icao;
    const char* gostB;
    const char* iso9;
};

// ICAO Doc 9303-3; GOST 7.79-2000 tables B and A (= ISO 9:1995).
const LetterRow kLetters[] = {
    {"A", "Аа", "Aa", "Aa", "Aa"},
    {"Be", "Бб", "Bb", "Bb", "Bb"},
    {"Ve", "Вв", "Vv", "Vv", "Vv"},
    {"Ge", "Гг", "Gg", "Gg", "Gg"},
    {"De", "Дд", "Dd", "Dd", "Dd"},
    {"Ie", "Ее", "Ee", "Ee", "Ee"},
    {"Io", "Ёё", "Ee", "Yoyo", "Ëë"},
    {"Zhe", "Жж", "Zhzh", "Zhzh", "Žž"},
    {"Ze", "Зз", "Zz", "Zz", "Zz"},
    {"I", "Ии", "Ii", "Ii", "Ii"},
    {"Short_i", "Йй", "Ii", "Jj", "Jj"},
    {"Ka", "Кк", "Kk", "Kk", "Kk"},
    {"El", "Лл", "Ll", "Ll", "Ll"},
    {"Em", "Мм", "Mm", "Mm", "Mm"},
    {"En", "Нн", "Nn", "Nn", "Nn"},
    {"O", "Оо", "Oo", "Oo", "Oo"},
    {"Pe", "Пп", "Pp", "Pp", "Pp"},
    {"Er", "Рр", "Rr", "Rr", "Rr"},
    {"Es", "Сс", "Ss", "Ss", "Ss"},
    {"Te", "Тт", "Tt", "Tt", "Tt"},
    {"U", "Уу", "Uu", "Uu", "Uu"},
    {"Ef", "Фф", "Ff", "Ff", "Ff"},
    {"Ha", "Хх", "Khkh", "Xx", "Hh"},
    {"Tse_before_a_consonant", "Цц", "Tsts", "Czcz", "Cc"},
    {"Che", "Чч", "Chch", "Chch", "Čč"},
    {"Sha", "Шш", "Shsh", "Shsh", "Šš"},
    {"Shcha", "Щщ", "Shchshch", "Shhshh", "Ŝŝ"},
    {"Hard_sign", "ъЪ", "ieIe", "````", "ʺʺ"},
    {"Yery", "Ыы", "Yy", "Y`y`", "Yy"},
    {"Soft_sign", "ьЬ", "", "``", "ʹʹ"},
    {"E", "Ээ", "Ee", "E`e`", "Èè"},
    {"Yu", "Юю", "Iuiu", "Yuyu", "Ûû"},
    {"Ya", "Яя", "Iaia", "Yaya", "Ââ"},
    {"Ghe_with_upturn", "Ґґ", "Gg", "G`g`", "G̀g̀"},
    {"Ukrainian_ie", "Єє", "Ieie", "Yeye", "Êê"},
    {"Dotted_i", "Іі", "Ii", "Ii", "Ìì"},
    {"Yi", "Її", "Ii", "Yiyi", "Ïï"},
    {"Apostrophe", "’", "", "'", "’"},
};

class SchemeLetterTest : public ::testing::TestWithParam<LetterRow> {};

TEST_P(SchemeLetterTest, EachSchemeWritesTheLetterAsItsStandard)
{
    const LetterRow& row = GetParam();
    EXPECT_EQ(TranslitTextWith(TranslitScheme::Icao, W(row.letter)), row.icao);
    EXPECT_EQ(TranslitTextWith(TranslitScheme::GostB, W(row.letter)), row.gostB);
    EXPECT_EQ(TranslitTextWith(TranslitScheme::Iso9, W(row.letter)), row.iso9);
}

INSTANTIATE_TEST_SUITE_P(Letters, SchemeLetterTest, ::testing::ValuesIn(kLetters),
                         [](const auto& info) { return std::string(info.param.name); });

// Ў alone makes a name Belarusian; it is a row of its own since the word's language follows it.
TEST(SchemeLetterTest, ShortU)
{
    EXPECT_EQ(TranslitTextWith(TranslitScheme::Icao, W("Ўў")), "Uu");
    EXPECT_EQ(TranslitTextWith(TranslitScheme::GostB, W("Ўў")), "U`u`");
    EXPECT_EQ(TranslitTextWith(TranslitScheme::Iso9, W("Ўў")), "Ŭŭ");
}

// The letters a language writes otherwise, each in a name of that language.
struct LanguageRow {
    const char* name;
    TranslitScheme scheme;
    const char* text;  // UTF-8
    NameLanguage language;
    const char* expected;
};

const LanguageRow kLanguageRows[] = {
    {"icao_russian_ge_and_i", TranslitScheme::Icao, "Гиря", NameLanguage::Russian, "Giria"},
    {"icao_ukrainian_ge_is_h_and_i_is_y", TranslitScheme::Icao, "Гиря є", NameLanguage::Ukrainian, "Hyria ie"},
    {"icao_belarusian_ge_is_h_and_io", TranslitScheme::Icao, "Гёў", NameLanguage::Belarusian, "Hiou"},
    {"icao_russian_yo_is_e", TranslitScheme::Icao, "Гё", NameLanguage::Russian, "Ge"},
    {"gost_ukrainian_i_is_y_grave", TranslitScheme::GostB, "Син ї", NameLanguage::Ukrainian, "Sy`n yi"},
    {"gost_belarusian_keeps_i", TranslitScheme::GostB, "Сін ў", NameLanguage::Belarusian, "Sin u`"},
    {"dotted_i_alone_is_ukrainian", TranslitScheme::Icao, "Гі", NameLanguage::Ukrainian, "Hi"},
    {"short_u_wins_over_dotted_i", TranslitScheme::Icao, "Гіў", NameLanguage::Belarusian, "Hiu"},
    {"ghe_with_upturn_wins_over_short_u", TranslitScheme::Icao, "Гґў", NameLanguage::Ukrainian, "Hgu"},
    {"iso9_is_one_table_for_all", TranslitScheme::Iso9, "Гиґ", NameLanguage::Ukrainian, "Gig̀"},
};

class SchemeLanguageTest : public ::testing::TestWithParam<LanguageRow> {};

TEST_P(SchemeLanguageTest, TheNamesLanguageDecides)
{
    const LanguageRow& row = GetParam();
    EXPECT_EQ(LanguageOf(W(row.text)), row.language);
    EXPECT_EQ(TranslitTextWith(row.scheme, W(row.text)), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Languages, SchemeLanguageTest, ::testing::ValuesIn(kLanguageRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Words the standards show, and capitals.
struct WordRow {
    const char* name;
    TranslitScheme scheme;
    const char* text;
    const char* expected;
};

const WordRow kWords[] = {
    // ICAO Doc 9303-3's Belarusian examples, and the Ukrainian capital.
    {"icao_sviatlana", TranslitScheme::Icao, "СВЯТЛАНА", "SVIATLANA"},
    {"icao_mikalai", TranslitScheme::Icao, "Мікалай", "Mikalai"},
    {"icao_ihar", TranslitScheme::Icao, "Ігар", "Ihar"},
    {"icao_babrykovich", TranslitScheme::Icao, "Бабрыковіч Аляксандр", "Babrykovich Aliaksandr"},
    {"icao_kyiv", TranslitScheme::Icao, "Київ", "Kyiv"},
    {"icao_capitals_of_two_letters", TranslitScheme::Icao, "ЩУКИН", "SHCHUKIN"},
    // GOST 7.79-2000's examples of table A, which is ISO 9.
    {"iso9_shchit", TranslitScheme::Iso9, "щит", "ŝit"},
    {"iso9_himicheskij", TranslitScheme::Iso9, "химический", "himičeskij"},
    {"iso9_eto", TranslitScheme::Iso9, "это", "èto"},
    {"iso9_yuzhnyj", TranslitScheme::Iso9, "южный", "ûžnyj"},
    {"iso9_sezd", TranslitScheme::Iso9, "съезд", "sʺezd"},
    {"iso9_albom", TranslitScheme::Iso9, "альбом", "alʹbom"},
    {"iso9_capitals", TranslitScheme::Iso9, "ЖУК", "ŽUK"},
    {"iso9_other_bytes_become_utf8", TranslitScheme::Iso9, "«Щит»", "«Ŝit»"},
    // Table B: Ц is "c" before i, e, y and j, "cz" elsewhere.
    {"gost_centr", TranslitScheme::GostB, "центр", "centr"},
    {"gost_cyrk", TranslitScheme::GostB, "цирк", "cirk"},
    {"gost_cygan", TranslitScheme::GostB, "цыган", "cy`gan"},
    {"gost_czaplya", TranslitScheme::GostB, "Цапля", "Czaplya"},
    {"gost_tse_at_the_end", TranslitScheme::GostB, "Конец", "Konecz"},
    {"gost_shhit", TranslitScheme::GostB, "щит", "shhit"},
    {"gost_sezd", TranslitScheme::GostB, "съезд", "s``ezd"},
    {"gost_capitals", TranslitScheme::GostB, "ЦАРЬ", "CZAR`"},
    {"quillmark_is_the_windows_table", TranslitScheme::Quillmark, "Щука Її", "Schuka Її"},
    {"icao_lone_soft_sign_leaves_one_blank", TranslitScheme::Icao, "А ь Б", "A B"},
};

class SchemeWordTest : public ::testing::TestWithParam<WordRow> {};

TEST_P(SchemeWordTest, WritesTheWord)
{
    const WordRow& row = GetParam();
    const std::string expected =
        WritesBeyondCp1251(row.scheme) ? std::string(row.expected) : W(row.expected);
    EXPECT_EQ(TranslitTextWith(row.scheme, W(row.text)), expected);
}

INSTANTIATE_TEST_SUITE_P(Words, SchemeWordTest, ::testing::ValuesIn(kWords),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SchemeNameTest, EveryNameRoundTripsAndOthersAreNone)
{
    for (const TranslitScheme scheme :
         {TranslitScheme::Quillmark, TranslitScheme::Icao, TranslitScheme::GostB, TranslitScheme::Iso9})
        EXPECT_EQ(SchemeNamed(SchemeName(scheme)), scheme);
    EXPECT_EQ(SchemeNamed("ISO9"), std::nullopt);
    EXPECT_EQ(SchemeNamed("gost"), std::nullopt);
}

// ISO 9's file names are UTF-8, also where the old name was Windows-1251 bytes on the disk.
TEST(SchemeFileNameTest, Iso9NameIsUnicodeWhateverTheOldNameWas)
{
    const std::string utf8Name = "Щит.mp3";
    const std::string rawName = W("Щит.mp3");
    EXPECT_EQ(TransliterateFileName(utf8Name, TranslitScheme::Iso9).name, "Ŝit.mp3");
    EXPECT_EQ(TransliterateFileName(rawName, TranslitScheme::Iso9).name, "Ŝit.mp3");
    EXPECT_EQ(TransliterateFileName(rawName, TranslitScheme::Icao).name, "Shchit.mp3");
    EXPECT_EQ(TransliterateFileName("Київ.mp3", TranslitScheme::Icao).language, NameLanguage::Ukrainian);
    EXPECT_EQ(TransliterateFileName("Київ.mp3", TranslitScheme::Iso9).language, std::nullopt);
}

} // namespace
} // namespace quillmark
