// SPDX-License-Identifier: MIT
#include "translit/Translit.h"

#include "platform/FileSystem.h"
#include "platform/HostSystem.h"
#include "text/Paths.h"
#include "text/TextCodec.h"

#include "support/NamedRows.h"
#include "support/TempDir.h"

#include <filesystem>
#include <set>
#include <utility>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quillmark {
namespace {

using testing::HostMode;
using testing::ModeOf;
using testing::PrintTo;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Test texts are written in UTF-8 for the reader and handed over in Windows-1251.
std::string W(const char* utf8)
{
    return Utf8ToCp1251(utf8);
}

struct TextCase {
    const char* name;
    const char* input;     // UTF-8
    const char* expected;  // Latin
};

class TranslitTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TranslitTextTest, Transliterates)
{
    EXPECT_EQ(TranslitText(W(GetParam().input)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, TranslitTextTest, ::testing::Values(
    TextCase{"soft_sign_becomes_apostrophe", "01 - Ночь.mp3", "01 - Noch'.mp3"},
    TextCase{"all_capitals_word_stays_in_capitals", "ДДТ - Осень.mp3", "DDT - Osen'.mp3"},
    TextCase{"extension_keeps_word_from_capitals", "ПЕСНЯ.mp3", "PESNYa.mp3"},
    TextCase{"capital_yo_word", "ЁЖ", "EZH"},
    TextCase{"mixed_case_yo_word", "Ёж", "Ezh"},
    TextCase{"runs_of_blanks_shrink", "Кино  -  Звезда.mp3", "Kino - Zvezda.mp3"},
    TextCase{"apostrophe_opens_quoting_that_never_ends", "It's  Ночь.mp3", "It's  Noch'.mp3"},
    TextCase{"closing_quote_ends_quoting", "'a  b' c  d", "'a  b' c d"},
    TextCase{"other_quote_becomes_the_closing_one", "'a \" b\" c  d", "'a \" b\" c d"},
    TextCase{"double_quote_quotes_too", "\"a  b\"  c", "\"a  b\" c"},
    TextCase{"leading_blank_disappears", " Ночь.mp3", "Noch'.mp3"},
    TextCase{"line_breaks_separate_words", "a\r\nb\nc", "a b c"},
    TextCase{"one_letter_word_is_not_upper_cased", "Я", "Ya"},
    TextCase{"shch_and_hard_sign", "Щука съел", "Schuka s'el"},
    TextCase{"every_special_spelling", "Жж Цц Чч Шш Щщ Ъъ Ыы Ьь Ээ Юю Яя Йй Хх",
             "Zhzh Tsts Chch Shsh Schsch '' Yy '' Ee Yuyu Yaya Ii Hh"},
    TextCase{"latin_passes_unchanged", "Track 01.mp3", "Track 01.mp3"},
    TextCase{"empty", "", ""},
    TextCase{"blanks_only", "   ", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TranslitCharTest, BytesOutsideTheAlphabetPassUnchanged)
{
    for (int b = 0; b < 192; ++b) {
        if (b == 168 || b == 184)
            continue;
        EXPECT_EQ(TranslitChar(static_cast<unsigned char>(b)), std::string(1, static_cast<char>(b))) << b;
    }
    EXPECT_EQ(TranslitChar(168), "E");
    EXPECT_EQ(TranslitChar(184), "e");
    EXPECT_EQ(TranslitChar(201), "I");
    EXPECT_EQ(TranslitChar(221), "E");
}

TEST(UpperLetterTest, KnowsLatinAndCyrillicCapitals)
{
    EXPECT_TRUE(IsUpperLetter('A'));
    EXPECT_TRUE(IsUpperLetter('Z'));
    EXPECT_TRUE(IsUpperLetter(168));
    EXPECT_TRUE(IsUpperLetter(192));
    EXPECT_TRUE(IsUpperLetter(223));
    EXPECT_FALSE(IsUpperLetter('a'));
    EXPECT_FALSE(IsUpperLetter(184));
    EXPECT_FALSE(IsUpperLetter(224));
    EXPECT_FALSE(IsUpperLetter('1'));
    EXPECT_TRUE(IsAllUpper(W("ДДТ")));
    EXPECT_FALSE(IsAllUpper(W("ДДТ.mp3")));
}

struct SplitCase {
    const char* name;
    const char* text;
    std::vector<std::string> words;
};

class SplitWordsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitWordsTest, Splits)
{
    EXPECT_EQ(SplitWords(GetParam().text), GetParam().words);
    EXPECT_EQ(CountWords(GetParam().text), GetParam().words.size());
}

INSTANTIATE_TEST_SUITE_P(Texts, SplitWordsTest, ::testing::Values(
    SplitCase{"blanks_at_both_ends", "  a b  ", {"a", "b"}},
    SplitCase{"separators_only", " \r\n ", {}},
    SplitCase{"tab_is_part_of_a_word", "a\tb c", {"a\tb", "c"}},
    SplitCase{"quote_keeps_blanks_to_the_end", "it's a b", {"it's a b"}},
    SplitCase{"quote_in_the_middle_of_a_word", "x\"y z\"w v", {"x\"y z\"w", "v"}},
    SplitCase{"single_quote_inside_double_quotes_takes_over", "\"a 'b' c d", {"\"a 'b'", "c", "d"}},
    SplitCase{"switching_quotes_never_close", "\"a 'b \"c' d", {"\"a 'b \"c' d"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RenameTransliteratedTest, RenamesCyrillicUtf8NameAndKeepsAttributes)
{
    TempDir dir;
    const std::string path = dir / "01 - Группа крови.mp3";
    WriteBytes(path, "audio");
    ASSERT_EQ(testing::SetMode(path, 0444), 0);
    EXPECT_EQ(RenameTransliterated(path).kind, ChangeResult::Done);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(ReadBytes(dir / "01 - Gruppa krovi.mp3"), "audio");
    EXPECT_EQ(ModeOf(dir / "01 - Gruppa krovi.mp3"), 0444u) << "the read-only attribute must come back";
}

// Windows has more attributes than read-only; the renamed file gets all of them back.
TEST(RenameTransliteratedTest, RenamedFileGetsEveryAttributeBack)
{
    TempDir dir;
    const std::string path = dir / "Ночь.mp3";
    WriteBytes(path, "audio");
    const auto before = GetFileAttributes(path);
    ASSERT_TRUE(before);
    // Windows: read-only, hidden and system (1, 2, 4) on top of archive. Linux: the bits 0444.
    const FileAttributes given = kWindowsHost ? (*before | 0x1 | 0x2 | 0x4) : 0444;
    ASSERT_NO_THROW(SetFileAttributes(path, given));
    // What the file system keeps of them: Wine on a Linux file system keeps no hidden or system.
    const auto kept = GetFileAttributes(path);
    ASSERT_TRUE(kept && IsReadOnly(*kept));
    EXPECT_EQ(RenameTransliterated(path).kind, ChangeResult::Done);
    EXPECT_FALSE(std::filesystem::exists(testing::HostPath(path)));
    EXPECT_EQ(GetFileAttributes(dir / "Noch'.mp3"), kept);
}

TEST(RenameTransliteratedTest, NameFromWindowsArchiveIsRenamedFromItsBytes)
{
    if (kWindowsHost)
        GTEST_SKIP() << testing::kNamesAreUtf16OnWindows;
    TempDir dir;
    const std::string path = dir / "\xCA\xE8\xED\xEE.mp3";  // "Кино.mp3" in Windows-1251, not UTF-8
    WriteBytes(path, "audio");
    EXPECT_EQ(RenameTransliterated(path).kind, ChangeResult::Done);
    EXPECT_EQ(ReadBytes(dir / "Kino.mp3"), "audio");
}

TEST(RenameTransliteratedTest, ExistingFileOfTheNewNameIsNeverReplaced)
{
    TempDir dir;
    WriteBytes(dir / "Ночь.mp3", "cyrillic");
    WriteBytes(dir / "Noch'.mp3", "latin");
    ASSERT_EQ(testing::SetMode((dir / "Ночь.mp3"), 0400), 0);
    const ChangeResult result = RenameTransliterated(dir / "Ночь.mp3");
    EXPECT_EQ(result.kind, ChangeResult::Failed);
    EXPECT_EQ(result.failure, "a file of that name exists");
    EXPECT_EQ(ReadBytes(dir / "Ночь.mp3"), "cyrillic");
    EXPECT_EQ(ReadBytes(dir / "Noch'.mp3"), "latin");
    EXPECT_EQ(ModeOf(dir / "Ночь.mp3"), HostMode(0400)) << "a failed rename gives the attributes back";
}

struct KeepCase {
    const char* name;
    const char* fileName;
    const char* reason;  // what the result says; empty where the name would not change anyway
    bool windowsHasSuchNames = true;  // Windows drops blanks and dots at the end of a name
};

class RenameKeepsNameTest : public ::testing::TestWithParam<KeepCase> {};

TEST_P(RenameKeepsNameTest, FileKeepsItsName)
{
    if (kWindowsHost && !GetParam().windowsHasSuchNames)
        GTEST_SKIP() << "Windows drops blanks and dots at the end of a file name and takes no line breaks in one: no file has this name there";
    TempDir dir;
    const std::string path = dir / GetParam().fileName;
    WriteBytes(path, "audio");
    ASSERT_EQ(testing::SetMode(path, 0640), 0);
    const ChangeResult result = RenameTransliterated(path);
    // A name that needs no change has not failed; one that would change but must not has.
    EXPECT_EQ(result.kind, *GetParam().reason ? ChangeResult::Failed : ChangeResult::NothingToDo);
    EXPECT_EQ(ReadBytes(path), "audio");
    EXPECT_EQ(ModeOf(path), HostMode(0640));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    EXPECT_EQ(result.movedTo, "") << "the file stays where it was";
    EXPECT_EQ(result.failure, GetParam().reason);
    EXPECT_EQ(TransliterateFileName(GetParam().fileName).keptBecause, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Names, RenameKeepsNameTest, ::testing::Values(
    KeepCase{"latin_name", "Track 01.mp3", ""},
    KeepCase{"nothing_to_change_beside_a_character_windows_1251_cannot_hold", "Über café.mp3", ""},
    KeepCase{"character_windows_1251_cannot_hold", "Ночь café.mp3",
             "the name holds characters that Windows-1251 cannot hold"},
    KeepCase{"blank_only_name", " ", "the new name would be empty", false},
    KeepCase{"line_breaks_only", "\r\n", "the new name would be empty", false},
    KeepCase{"name_that_would_become_dot_dot", " ..", "the new name would name no file", false},
    KeepCase{"leading_blank_before_the_extension_would_hide_it", " .mp3", "the new name would be hidden"},
    KeepCase{"leading_blanks_before_a_dot_name", "  .Ночь.mp3", "the new name would be hidden"}),
    [](const auto& info) { return std::string(info.param.name); });

// A name hidden already may stay hidden: the rename does not hide it.
TEST(RenameTransliteratedTest, HiddenNameIsRenamedAndStaysHidden)
{
    TempDir dir;
    WriteBytes(dir / ".Ночь.mp3", "audio");
    const ChangeResult result = RenameTransliterated(dir / ".Ночь.mp3");
    EXPECT_EQ(result.kind, ChangeResult::Done);
    EXPECT_EQ(result.movedTo, JoinPath(dir.path(), ".Noch'.mp3"));
    EXPECT_EQ(result.failure, "");
    EXPECT_EQ(ReadBytes(dir / ".Noch'.mp3"), "audio");
}

TEST(RenameTransliteratedTest, MissingFileFailsAndNothingAppears)
{
    TempDir dir;
    const ChangeResult result = RenameTransliterated(dir / "Ночь.mp3");
    EXPECT_EQ(result.kind, ChangeResult::Failed);
    EXPECT_EQ(result.failure, "No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(dir / "Noch'.mp3"));
}

// 120 letters Щ are 240 bytes of UTF-8 and become 360 bytes of "Sch": more than a name may hold.
TEST(RenameTransliteratedTest, NewNameTooLongFailsAndTheFileKeepsItsName)
{
    TempDir dir;
    std::string name;
    for (int i = 0; i < 120; ++i)
        name += "Щ";
    name += ".mp3";
    WriteBytes(dir / name, "audio");
    const ChangeResult result = RenameTransliterated(dir / name);
    EXPECT_EQ(result.kind, ChangeResult::Failed);
    // Windows takes 255 UTF-16 characters, fewer than the 360 of the new name; Wine answers such a
    // name as a path that is not there.
    EXPECT_EQ(result.failure, kWindowsHost ? "No such file or directory" : "File name too long");
    EXPECT_EQ(ReadBytes(dir / name), "audio");
}

// The table as the alphabet reads, written here apart from the code's: every capital and small
// letter with its Latin spelling. Й is written like И, Э like Е, Ъ and Ь as an apostrophe.
TEST(TranslitCharTest, EveryLetterOfTheAlphabetHasItsOwnSpelling)
{
    struct Letter {
        const char* capital;  // UTF-8, for the reader; its Windows-1251 byte is what is checked
        const char* capitalLatin;
        const char* small;
        const char* smallLatin;
    };
    const Letter alphabet[] = {
        {"А", "A", "а", "a"},    {"Б", "B", "б", "b"},      {"В", "V", "в", "v"},    {"Г", "G", "г", "g"},
        {"Д", "D", "д", "d"},    {"Е", "E", "е", "e"},      {"Ж", "Zh", "ж", "zh"},  {"З", "Z", "з", "z"},
        {"И", "I", "и", "i"},    {"Й", "I", "й", "i"},      {"К", "K", "к", "k"},    {"Л", "L", "л", "l"},
        {"М", "M", "м", "m"},    {"Н", "N", "н", "n"},      {"О", "O", "о", "o"},    {"П", "P", "п", "p"},
        {"Р", "R", "р", "r"},    {"С", "S", "с", "s"},      {"Т", "T", "т", "t"},    {"У", "U", "у", "u"},
        {"Ф", "F", "ф", "f"},    {"Х", "H", "х", "h"},      {"Ц", "Ts", "ц", "ts"},  {"Ч", "Ch", "ч", "ch"},
        {"Ш", "Sh", "ш", "sh"},  {"Щ", "Sch", "щ", "sch"},  {"Ъ", "'", "ъ", "'"},    {"Ы", "Y", "ы", "y"},
        {"Ь", "'", "ь", "'"},    {"Э", "E", "э", "e"},      {"Ю", "Yu", "ю", "yu"},  {"Я", "Ya", "я", "ya"},
        {"Ё", "E", "ё", "e"},
    };
    std::set<unsigned char> seen;
    for (const Letter& letter : alphabet) {
        for (const auto& [utf8, latin] : {std::pair{letter.capital, letter.capitalLatin},
                                          std::pair{letter.small, letter.smallLatin}}) {
            const std::string cp1251 = W(utf8);
            ASSERT_EQ(cp1251.size(), 1u) << utf8;
            const auto byte = static_cast<unsigned char>(cp1251[0]);
            seen.insert(byte);
            EXPECT_EQ(TranslitChar(byte), latin) << utf8 << " (byte " << int(byte) << ")";
            // One letter alone is never upper-cased; a capital doubled is, a small one is not.
            EXPECT_EQ(TranslitWord(cp1251), latin) << utf8;
        }
    }
    EXPECT_EQ(seen.size(), 66u) << "every byte from 192 to 255, and Ё and ё";
}

} // namespace
} // namespace quillmark
