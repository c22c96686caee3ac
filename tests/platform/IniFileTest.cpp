// SPDX-License-Identifier: MIT
#include "platform/IniFile.h"

#include "platform/FileSystem.h"
#include "platform/HostSystem.h"
#include "platform/IoError.h"
#include "support/NamedRows.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace quillmark {
namespace {

using testing::HostMode;
using testing::ModeOf;
using testing::PrintTo;
using testing::ReadBytes;
using testing::TempDir;
using testing::UnprivilegedChild;
using testing::WriteBytes;

// Checks how IniFile reads and writes single keys, by comparing what it returns and the exact
// bytes it leaves on disk. The fixtures give each test its own folder and a path in it; the
// parameterised suites run one check over rows of file text and expected results. Reads must give
// Windows' answers, or the fallback when nothing is found. Writes must change one line, keep the
// file's encoding, line ends, mode, owner and links, and leave the old text untouched when
// refused. Folder listings and inode numbers tell a leftover or replaced file from one rewritten
// in place.
ino_t InodeOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throw std::runtime_error("cannot stat " + path);
    return info.st_ino;
}

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The iterator gives entries in no fixed order, so they are sorted to be comparable with a
    // written list.
    std::sort(names.begin(), names.end());
    return names;
}

class IniFileTest : public ::testing::Test {
protected:
    // The order of the three members matters: path is built from dir and ini from path, and
    // members are initialised in the order they are declared. Constructing ini creates no file; a
    // test that needs one writes it first.
    TempDir dir;
    std::string path = dir / "quillmark.ini";
    IniFile ini{path};
};

// Bytes as Windows' private-profile functions leave them: CR LF, "Key=Value" without blanks,
// Windows-1251 text as it stands.
TEST_F(IniFileTest, ReadsAFileWrittenOnWindows)
{
    WriteBytes(path,
               "[ID3v1]\r\n"
               "Title=\xCA\xE8\xED\xEE\r\n"                           // Кино
               "Artist=\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8\r\n"  // Группа крови
               "Comment=\r\n"
               "Genre=17\r\n"
               "[ComponentState]\r\n"
               "WriteID3v11=1\r\n"
               "AppendFileName=0\r\n");
    EXPECT_EQ(ini.ReadString("ID3v1", "Title", "-"), "\xCA\xE8\xED\xEE");
    EXPECT_EQ(ini.ReadString("ID3v1", "Artist", "-"), "\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8");
    EXPECT_EQ(ini.ReadString("ID3v1", "Comment", "-"), "") << "an empty value is a value, not the default";
    EXPECT_EQ(ini.ReadString("ID3v1", "Album", "-"), "-");
    EXPECT_EQ(ini.ReadInteger("ID3v1", "Genre", 0), 17);
    EXPECT_TRUE(ini.ReadBool("ComponentState", "WriteID3v11", false));
    EXPECT_FALSE(ini.ReadBool("ComponentState", "AppendFileName", true));
    EXPECT_EQ(ini.ReadValue("ComponentState", "Genre"), std::nullopt) << "a key of another section";
}

TEST_F(IniFileTest, MissingFileGivesTheFallbacks)
{
    EXPECT_EQ(ini.ReadValue("ID3v1", "Title"), std::nullopt);
    EXPECT_EQ(ini.ReadString("ID3v1", "Title", "x"), "x");
    EXPECT_EQ(ini.ReadInteger("ID3v1", "Genre", 7), 7);
    EXPECT_TRUE(ini.ReadBool("ComponentState", "AppendFileName", true));
    EXPECT_FALSE(FileExists(path));
}

TEST_F(IniFileTest, AFolderAtThePathReadsAsMissing)
{
    std::filesystem::create_directory(path);
    EXPECT_EQ(ini.ReadValue("ID3v1", "Title"), std::nullopt);
}

// The read says it is the settings' read that failed, not an open of some file: the message the
// window and the command line show of it.
TEST_F(IniFileTest, AFolderAtThePathIsToldAsAReadOfNoRegularFile)
{
    std::filesystem::create_directory(path);
    const IniKey keys[] = {{"ID3v1", "Title"}};
    const IniValues read = ini.ReadValues(keys);
    // ASSERT rather than EXPECT, because the next line reads through the optional, which is
    // undefined when it is empty.
    ASSERT_TRUE(read.notRead.has_value());
    EXPECT_EQ(std::string(read.notRead->what()), "read '" + path + "': not a regular file");
    EXPECT_FALSE(read.tooLarge);
}

TEST_F(IniFileTest, ReadsTheFileAnewEachTime)
{
    WriteBytes(path, "[S]\r\nK=1\r\n");
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 1);
    WriteBytes(path, "[S]\r\nK=2\r\n");
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 2);
}

struct ReadCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

class IniReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, FindsTheValueWindowsFinds)
{
    TempDir dir;
    WriteBytes(dir / "a.ini", GetParam().file);
    EXPECT_EQ(IniFile(dir / "a.ini").ReadValue(GetParam().section, GetParam().key), GetParam().expected);
}

const std::string kLong(3000, 'v');

// Names match in any case and lose the blanks around them. A value loses its outer blanks and one
// matching pair of quotes, but keeps the blanks inside the quotes: " a " in double quotes gives a
// with a blank on each side. The first section of a name is the only one searched: with A=1 under
// [S] and K=2 under a later [s], K in S is not found. CR, LF and CR LF each end a line, so CR CR
// LF after [S] makes one empty line, and K below it still belongs to S.
INSTANTIATE_TEST_SUITE_P(Lines, IniReadTest, ::testing::Values(
    ReadCase{"section_name_in_other_case", "[id3V1]\r\nTitle=a\r\n", "ID3v1", "Title", "a"},
    ReadCase{"key_name_in_other_case", "[ID3v1]\r\nTITLE=a\r\n", "ID3v1", "title", "a"},
    ReadCase{"blanks_around_names_and_value", "  [ ID3v1 ]  \r\n\t Title \t=  a b  \r\n", "ID3v1", "Title", "a b"},
    ReadCase{"lf_line_ends", "[ID3v1]\nArtist=x\nTitle=a\n", "ID3v1", "Title", "a"},
    ReadCase{"cr_line_ends_of_old_mac_editors", "[ID3v1]\rArtist=x\rTitle=a\r", "ID3v1", "Title", "a"},
    ReadCase{"cr_line_ends_section_ends_at_the_next", "[ID3v1]\r[Other]\rTitle=a\r", "ID3v1", "Title", std::nullopt},
    ReadCase{"cr_then_cr_lf_is_an_empty_line_between", "[S]\r\r\nK=a\r", "S", "K", "a"},
    ReadCase{"last_line_without_line_end", "[ID3v1]\r\nTitle=a", "ID3v1", "Title", "a"},
    ReadCase{"comment_line_is_no_key", "[ID3v1]\r\n;Title=c\r\n", "ID3v1", ";Title", std::nullopt},
    ReadCase{"indented_comment_line", "[ID3v1]\r\n  ;Title=c\r\nTitle=a\r\n", "ID3v1", "Title", "a"},
    ReadCase{"semicolon_inside_a_value_stays", "[ID3v1]\r\nTitle=a ; b\r\n", "ID3v1", "Title", "a ; b"},
    ReadCase{"equals_inside_a_value_stays", "[ID3v1]\r\nTitle=a=b\r\n", "ID3v1", "Title", "a=b"},
    ReadCase{"line_without_equals_is_no_value", "[ID3v1]\r\nTitle\r\n", "ID3v1", "Title", std::nullopt},
    ReadCase{"key_before_any_section", "Title=a\r\n[ID3v1]\r\n", "ID3v1", "Title", std::nullopt},
    ReadCase{"section_ends_at_the_next", "[ID3v1]\r\n[Other]\r\nTitle=a\r\n", "ID3v1", "Title", std::nullopt},
    ReadCase{"first_of_two_keys_wins", "[ID3v1]\r\nTitle=a\r\nTitle=b\r\n", "ID3v1", "Title", "a"},
    ReadCase{"first_of_two_sections_wins", "[S]\r\nA=1\r\n[s]\r\nK=2\r\n", "S", "K", std::nullopt},
    ReadCase{"double_quotes_removed", "[S]\r\nK=\" a \"\r\n", "S", "K", " a "},
    ReadCase{"single_quotes_removed", "[S]\r\nK='a'\r\n", "S", "K", "a"},
    ReadCase{"only_one_pair_removed", "[S]\r\nK=\"\"a\"\"\r\n", "S", "K", "\"a\""},
    ReadCase{"mixed_quotes_stay", "[S]\r\nK=\"a'\r\n", "S", "K", "\"a'"},
    ReadCase{"lone_quote_stays", "[S]\r\nK=\"\r\n", "S", "K", "\""},
    ReadCase{"inner_quotes_stay", "[S]\r\nK=a \"b\"\r\n", "S", "K", "a \"b\""},
    ReadCase{"long_value_cut_to_2047", "[S]\r\nK=" + kLong + "\r\n", "S", "K", kLong.substr(0, 2047)},
    ReadCase{"bytes_above_127_are_not_blanks", "[S]\r\nK=\xA0\xFF\xA0\r\n", "S", "K", "\xA0\xFF\xA0"}),
    [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
    const char* name;
    const char* value;
    std::int32_t integer;  // read with the fallback 7
    bool boolean;          // read with the fallback true
};

class IniNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(IniNumberTest, ReadsIntegersAndBooleansAsWindowsDoes)
{
    TempDir dir;
    WriteBytes(dir / "a.ini", std::string("[S]\r\nK=") + GetParam().value + "\r\n");
    const IniFile ini(dir / "a.ini");
    EXPECT_EQ(ini.ReadInteger("S", "K", 7), GetParam().integer);
    EXPECT_EQ(ini.ReadBool("S", "K", true), GetParam().boolean);
}

// The whole value must be a number: 12ab gives the fallback 7, not 12, and so does 99999999999,
// which is beyond 2147483647. ReadBool takes any number but zero as true, and with a fallback of
// true the rows that come out false are the ones that prove the number was read. Quotes go before
// the digits are parsed, so a quoted 0 is still zero.
INSTANTIATE_TEST_SUITE_P(Forms, IniNumberTest, ::testing::Values(
    NumberCase{"decimal", "17", 17, true},
    NumberCase{"zero_is_false", "0", 0, false},
    NumberCase{"negative", "-3", -3, true},
    NumberCase{"zero_x_hex", "0x11", 17, true},
    NumberCase{"dollar_hex", "$11", 17, true},
    NumberCase{"letters_give_the_fallback", "abc", 7, true},
    NumberCase{"past_32_bits_gives_the_fallback", "99999999999", 7, true},
    NumberCase{"empty_gives_the_fallback", "", 7, true},
    NumberCase{"digits_then_letters", "12ab", 7, true},
    NumberCase{"quoted_number", "\"0\"", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, MissingNumberGivesEitherFallback)
{
    WriteBytes(path, "[S]\r\n");
    EXPECT_FALSE(ini.ReadBool("S", "K", false));
    EXPECT_TRUE(ini.ReadBool("S", "K", true));
    EXPECT_EQ(ini.ReadInteger("S", "K", -1), -1);
}

struct WriteCase {
    const char* name;
    std::optional<std::string> before;  // nothing: no file yet
    const char* section;
    const char* key;
    std::string value;
    std::string after;
};

class IniWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWriteTest, ChangesOnlyTheKeysLine)
{
    TempDir dir;
    const std::string path = dir / "a.ini";
    if (GetParam().before)
        WriteBytes(path, *GetParam().before);
    IniFile(path).WriteString(GetParam().section, GetParam().key, GetParam().value);
    EXPECT_EQ(ReadBytes(path), GetParam().after);
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.ini"}) << "no temporary file may remain";
}

// Holds what a write must carry over unchanged: a comment, blank lines, a key with odd spacing, a
// commented-out key and a key of the same name in another section.
const std::string kMixed =
    "; settings\r\n"
    "\r\n"
    "[ID3v1]\r\n"
    "Title=old\r\n"
    "  Unknown = kept as it was  \r\n"
    ";Album=commented out\r\n"
    "\r\n"
    "[Other]\r\n"
    "Title=elsewhere\r\n";

// A new key goes after the last key line of its section, or after the header if there is none, so
// in kMixed Album lands below Unknown and above ;Album. A missing section is appended at the end.
// Added lines use the file's own line end, CR LF for a new or empty file; a replaced line keeps
// the one it had. Where the last line K=1 has no line end, a new L=2 puts one in between, while
// replacing K adds none. A value stops at its first line break, so it cannot start a section.
INSTANTIATE_TEST_SUITE_P(Lines, IniWriteTest, ::testing::Values(
    WriteCase{"new_file_uses_cr_lf", std::nullopt, "ID3v1", "Comment", "", "[ID3v1]\r\nComment=\r\n"},
    WriteCase{"existing_key_replaced_all_else_kept", kMixed, "ID3v1", "Title", "\xCA\xE8\xED\xEE",
              "; settings\r\n\r\n[ID3v1]\r\nTitle=\xCA\xE8\xED\xEE\r\n  Unknown = kept as it was  \r\n"
              ";Album=commented out\r\n\r\n[Other]\r\nTitle=elsewhere\r\n"},
    WriteCase{"new_key_after_last_key_line_not_after_comment", kMixed, "ID3v1", "Album", "a",
              "; settings\r\n\r\n[ID3v1]\r\nTitle=old\r\n  Unknown = kept as it was  \r\nAlbum=a\r\n"
              ";Album=commented out\r\n\r\n[Other]\r\nTitle=elsewhere\r\n"},
    WriteCase{"new_section_at_end", kMixed, "ComponentState", "RemoveTags", "1",
              kMixed + "[ComponentState]\r\nRemoveTags=1\r\n"},
    WriteCase{"key_of_other_section_untouched", "[A]\r\nK=1\r\n[B]\r\nX=2\r\n", "B", "K", "3",
              "[A]\r\nK=1\r\n[B]\r\nX=2\r\nK=3\r\n"},
    WriteCase{"name_matched_in_any_case_keeps_its_spelling", "[id3v1]\r\n  title = old \r\n", "ID3v1", "Title", "new",
              "[id3v1]\r\ntitle=new\r\n"},
    WriteCase{"lf_file_stays_lf", "[A]\nK=1\n", "A", "L", "2", "[A]\nK=1\nL=2\n"},
    WriteCase{"lf_file_new_section_lf", "[A]\nK=1\n", "B", "L", "2", "[A]\nK=1\n[B]\nL=2\n"},
    WriteCase{"cr_file_key_replaced_in_its_line", "[A]\rK=1\rL=2\r", "A", "K", "9", "[A]\rK=9\rL=2\r"},
    WriteCase{"cr_file_new_key_cr", "[A]\rK=1\r[B]\r", "A", "L", "2", "[A]\rK=1\rL=2\r[B]\r"},
    WriteCase{"cr_file_new_section_cr", "[A]\rK=1\r", "B", "L", "2", "[A]\rK=1\r[B]\rL=2\r"},
    WriteCase{"replaced_line_keeps_its_own_line_end", "[A]\nK=1\r\nL=2\n", "A", "K", "9", "[A]\nK=9\r\nL=2\n"},
    WriteCase{"section_without_keys_gets_key_after_header", "[A]\r\n; note\r\n[B]\r\n", "A", "K", "1",
              "[A]\r\nK=1\r\n; note\r\n[B]\r\n"},
    WriteCase{"last_line_without_line_end_replaced", "[A]\r\nK=1", "A", "K", "2", "[A]\r\nK=2"},
    WriteCase{"last_line_without_line_end_extended", "[A]\r\nK=1", "A", "L", "2", "[A]\r\nK=1\r\nL=2\r\n"},
    WriteCase{"new_section_after_last_line_without_line_end", "[A]\nK=1", "B", "L", "2", "[A]\nK=1\n[B]\nL=2\n"},
    WriteCase{"empty_existing_file", "", "A", "K", "1", "[A]\r\nK=1\r\n"},
    WriteCase{"first_of_two_sections_written", "[A]\r\nK=1\r\n[a]\r\nK=2\r\n", "A", "K", "3",
              "[A]\r\nK=3\r\n[a]\r\nK=2\r\n"},
    WriteCase{"value_cut_at_its_first_line_break", "[A]\r\nL=0\r\n", "A", "K", "one\r\n[B]\r\nX=1",
              "[A]\r\nL=0\r\nK=one\r\n"},
    WriteCase{"value_cut_at_a_lone_lf", std::nullopt, "A", "K", "\n[B]", "[A]\r\nK=\r\n"},
    WriteCase{"blanks_around_names_dropped", std::nullopt, " A ", "\tK ", " v ", "[A]\r\nK= v \r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, WrittenValuesReadBack)
{
    ini.WriteInteger("A", "Negative", -5);
    // Written as a difference because 2147483648 does not fit an int, so a plain -2147483648 would
    // have a wider type.
    ini.WriteInteger("A", "Smallest", -2147483647 - 1);
    ini.WriteBool("A", "On", true);
    ini.WriteBool("A", "Off", false);
    ini.WriteString("A", "Text", "\xCA\xE8\xED\xEE");
    EXPECT_EQ(ReadBytes(path), "[A]\r\nNegative=-5\r\nSmallest=-2147483648\r\nOn=1\r\nOff=0\r\nText=\xCA\xE8\xED\xEE\r\n");
    EXPECT_EQ(ini.ReadInteger("A", "Negative", 0), -5);
    EXPECT_EQ(ini.ReadInteger("A", "Smallest", 0), -2147483647 - 1);
    EXPECT_TRUE(ini.ReadBool("A", "On", false));
    EXPECT_FALSE(ini.ReadBool("A", "Off", true));
}

struct BadNameCase {
    const char* name;
    std::string section;
    std::string key;
};

class IniBadNameTest : public ::testing::TestWithParam<BadNameCase> {};

TEST_P(IniBadNameTest, IsRefusedWithNothingWritten)
{
    TempDir dir;
    const std::string path = dir / "a.ini";
    const std::string before = "[A]\r\nK=1\r\n";
    WriteBytes(path, before);
    // A bad name is the caller's mistake, so it raises std::invalid_argument, not the IoError of a
    // failing file, and it must do so before anything on disk changes.
    EXPECT_THROW(IniFile(path).WriteString(GetParam().section, GetParam().key, "v"), std::invalid_argument);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.ini"});
}

// Written as given, A]x would read back as section A, K=x as key K with a longer value, ;K as a
// comment and [K] as a section header. The blank key is empty once trimmed. The name with a zero
// byte needs its length given, since a string made from the literal alone would stop at K.
INSTANTIATE_TEST_SUITE_P(Names, IniBadNameTest, ::testing::Values(
    BadNameCase{"bracket_ends_section_early", "A]x", "K"},
    BadNameCase{"line_break_in_section", "A\r\n[B", "K"},
    BadNameCase{"equals_in_key", "A", "K=x"},
    BadNameCase{"line_break_in_key", "A", "K\nX"},
    BadNameCase{"zero_byte_in_key", "A", std::string("K\0X", 3)},
    BadNameCase{"key_would_be_a_comment", "A", ";K"},
    BadNameCase{"key_would_be_a_section", "A", "[K]"},
    BadNameCase{"empty_key", "A", " "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, KeepsThePermissionBitsOfTheOldFile)
{
    WriteBytes(path, "[A]\r\nK=1\r\n");
    testing::SetMode(path, 0640);
    ini.WriteString("A", "K", "2");
    // A file swapped in for the old one would have a mode of its own, so the write has to carry
    // 0640 over.
    EXPECT_EQ(ModeOf(path), HostMode(0640));
}

TEST_F(IniFileTest, NewFileGetsTheUsualBits)
{
    const mode_t mask = ::umask(027);
    ini.WriteString("A", "K", "1");
    ::umask(mask);
    EXPECT_EQ(ModeOf(path), HostMode(0640)) << "0666 narrowed by the umask";
}

TEST_F(IniFileTest, WritesThroughASymbolicLinkToItsTarget)
{
    if (kWindowsHost)
        GTEST_SKIP() << testing::kNoSymbolicLinksOnWindows;
    const std::string target = dir / "real.ini";
    WriteBytes(target, "[A]\r\nK=1\r\n");
    std::filesystem::create_symlink(target, path);
    ini.WriteString("A", "K", "2");
    // A rename onto path would have put a plain file where the link was.
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(ReadBytes(target), "[A]\r\nK=2\r\n");
}

TEST_F(IniFileTest, ReadOnlyFileIsRefusedAndLeftAsItWas)
{
    const std::string before = "[A]\r\nK=1\r\n";
    WriteBytes(path, before);
    testing::SetMode(path, 0444);
    // On Linux the folder alone decides whether another file can be renamed over this one, so the
    // missing write bits of the file itself have to be asked for.
    EXPECT_THROW(ini.WriteString("A", "K", "2"), IoError);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(ModeOf(path), 0444u);
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"quillmark.ini"});
}

// No new file can be made beside it, but the file itself may be written: it is, in place.
TEST_F(IniFileTest, FolderWithoutWriteBitsGetsTheFileRewrittenInPlace)
{
    if (kWindowsHost)
        GTEST_SKIP() << testing::kNoFolderWriteBitsOnWindows;
    // The old text is 35 bytes and the new one 15, so a rewrite in place that did not shorten the
    // file would leave the tail of the old line behind.
    WriteBytes(path, "[A]\r\nK=1\r\nL=long enough to be cut\r\n");
    const ino_t inode = InodeOf(path);
    ::chmod(dir.path().c_str(), 0555);
    ini.WriteString("A", "L", "2");
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(ReadBytes(path), "[A]\r\nK=1\r\nL=2\r\n");
    // The same inode means the same file was rewritten, not a new one put under its name.
    EXPECT_EQ(InodeOf(path), inode);
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"quillmark.ini"});
}

TEST_F(IniFileTest, FolderWithoutWriteBitsGetsNoNewFile)
{
    if (kWindowsHost)
        GTEST_SKIP() << testing::kNoFolderWriteBitsOnWindows;
    testing::SetMode(dir.path(), 0555);
    EXPECT_THROW(ini.WriteString("ID3v1", "Comment", ""), IoError);
    testing::SetMode(dir.path(), 0755);
    EXPECT_TRUE(NamesIn(dir.path()).empty());
}

TEST_F(IniFileTest, MissingFolderIsRefused)
{
    IniFile nowhere(dir / "missing/quillmark.ini");
    EXPECT_THROW(nowhere.WriteString("A", "K", "1"), IoError);
    EXPECT_TRUE(NamesIn(dir.path()).empty());
}

TEST_F(IniFileTest, TakenTemporaryNameIsLeftAlone)
{
    WriteBytes(path, "[A]\r\nK=1\r\n");
    // Takes the name path plus .new beforehand; the write must succeed without using or removing
    // that file.
    WriteBytes(path + ".new", "someone else's");
    ini.WriteString("A", "K", "2");
    EXPECT_EQ(ReadBytes(path), "[A]\r\nK=2\r\n");
    EXPECT_EQ(ReadBytes(path + ".new"), "someone else's");
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"quillmark.ini", "quillmark.ini.new"}));
}

TEST_F(IniFileTest, HardLinkedFileStaysOneFileForEveryName)
{
    WriteBytes(path, "[A]\r\nK=1\r\n");
    const std::string other = dir / "other.ini";
    // Both names lead to one inode. A new file renamed onto path would leave other on the old
    // text, so the write has to go into the existing file.
    std::filesystem::create_hard_link(testing::HostPath(path), testing::HostPath(other));
    ini.WriteString("A", "K", "2");
    EXPECT_EQ(ReadBytes(path), "[A]\r\nK=2\r\n");
    EXPECT_EQ(ReadBytes(other), "[A]\r\nK=2\r\n") << "the other name must see the write";
    EXPECT_EQ(InodeOf(path), InodeOf(other));
}

// An access control list lets one more user write it: a new file in its place would drop it.
TEST_F(IniFileTest, AccessControlListIsKept)
{
    if (kWindowsHost)
        GTEST_SKIP() << "POSIX access lists are Linux's; Wine keeps no Windows access list to test instead";
    WriteBytes(path, "[A]\r\nK=1\r\n");
    // The list in the kernel's form: version 2, then (tag, permissions, id) for the owner, the
    // user nobody, the group, the mask and the others.
    struct Entry { std::uint16_t tag, permissions; std::uint32_t id; };
    // Four bytes of version and five entries of eight make 44 bytes without padding, the size
    // compared at the end.
    struct { std::uint32_t version; Entry entries[5]; } acl{
        2, {{0x01, 6, 0xFFFFFFFFu}, {0x02, 6, 65534}, {0x04, 4, 0xFFFFFFFFu}, {0x10, 6, 0xFFFFFFFFu},
            {0x20, 4, 0xFFFFFFFFu}}};
    if (!testing::SetAttribute(path, "system.posix_acl_access", &acl, sizeof acl))
        GTEST_SKIP() << "this file system takes no access control lists";
    ini.WriteString("A", "K", "2");
    EXPECT_EQ(ReadBytes(path), "[A]\r\nK=2\r\n");
    EXPECT_EQ(testing::AttributeSize(path, "system.posix_acl_access"), static_cast<long>(sizeof acl));
}

TEST_F(IniFileTest, OwnerAndGroupOfAnotherUserAreKept)
{
    if (kWindowsHost)
        GTEST_SKIP() << "Windows files have no owner and group numbers to keep";
    WriteBytes(path, "[A]\r\nK=1\r\n");
    // Giving a file away takes root's rights on Linux. A replacement made by the test's own user
    // would belong to that user unless the owner is carried over, which the checks below would
    // catch.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    ini.WriteString("A", "K", "2");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
}

// In a folder everyone may write, as an unprivileged user: another user's file is written only
// where that user lets this one write it, and then stays theirs.
class OtherUsersFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (kWindowsHost)
            GTEST_SKIP() << "under Wine the stage runs as one user, who owns every file a test makes: no file of "
                            "another user can be made (the read-only attribute's refusal is tested above)";
        SKIP_WITHOUT_UNPRIVILEGED_CHILD();
        // With 0777 the unprivileged user may create and rename files here, and so could swap out
        // path without the right to write it. The tests need that way open to see that it is not
        // taken.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
        WriteBytes(path, before);
    }

    struct Identity {
        unsigned owner;
        unsigned group;
        unsigned mode;
        bool operator==(const Identity&) const = default;
    };
    Identity IdentityOf() const
    {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0)
            throw std::runtime_error("cannot stat " + path);
        return {static_cast<unsigned>(info.st_uid), static_cast<unsigned>(info.st_gid),
                static_cast<unsigned>(info.st_mode & 07777)};
    }
    // Makes a fresh IniFile and writes inside the child process. The answer is "written" when that
    // works; an exception comes back as text that starts with "exception:", which the refusal test
    // looks for.
    std::string WriteAsNobody()
    {
        return UnprivilegedChild::Run([this] {
            IniFile(path).WriteString("A", "K", "2");
            return std::string("written");
        });
    }

    TempDir dir;
    std::string path = dir / "quillmark.ini";
    const std::string before = "[A]\r\nK=1\r\n";
};

TEST_F(OtherUsersFileTest, FileTheUserMayNotWriteIsRefusedAndLeftAsItWas)
{
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    const Identity identity = IdentityOf();
    const std::string answer = WriteAsNobody();
    // With position 0, rfind matches at the start alone, so this checks the prefix and leaves the
    // system's own reason open.
    EXPECT_EQ(answer.rfind("exception: write '" + path + "'", 0), 0u) << answer;
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(IdentityOf(), identity);
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"quillmark.ini"});
}

TEST_F(OtherUsersFileTest, FileTheUserMayWriteIsWrittenAndStaysTheOwners)
{
    // 0666 lets the child write the file, but a file it made anew would be its own; keeping the
    // owner means writing into this one.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const Identity identity = IdentityOf();
    EXPECT_EQ(WriteAsNobody(), "written");
    EXPECT_EQ(ReadBytes(path), "[A]\r\nK=2\r\n");
    EXPECT_EQ(IdentityOf(), identity) << "owner, group and mode must not change";
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"quillmark.ini"});
}

// 1 MiB is room for any settings file this program writes; a larger file is none of its own.
TEST_F(IniFileTest, FileOverOneMebibyteIsNeitherReadNorWritten)
{
    const std::string head = "[A]\r\nK=1\r\n";
    // The head is 10 bytes, so the fill is 1048566 line feeds and the file is exactly at the
    // limit. The section stands at the very end, so a read that stopped early would not find K.
    const std::string fill(IniFile::kMaxFileSize - head.size(), '\n');
    WriteBytes(path, fill + head);
    EXPECT_EQ(ini.ReadValue("A", "K"), "1") << "exactly 1 MiB is read";

    // One more line feed makes 1048577 bytes, the smallest size that is refused.
    WriteBytes(path, fill + "\n" + head);
    EXPECT_EQ(ini.ReadValue("A", "K"), std::nullopt);
    const IniKey keys[] = {{"A", "K"}};
    EXPECT_TRUE(ini.ReadValues(keys).tooLarge);
    try {
        ini.WriteString("A", "K", "2");
        ADD_FAILURE() << "the write was not refused";
    } catch (const IoError& error) {
        EXPECT_EQ(error.path(), path);
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos);
    }
    EXPECT_TRUE(testing::HoldsBytes(path, fill + "\n" + head));
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"quillmark.ini"});
}

TEST_F(IniFileTest, ReadValuesTakesEachKeyFromOnePass)
{
    WriteBytes(path, "[B]\rX=b\r[A]\rK=1\rK=2\r[a]\rL=3\r[B]\rY=late\r");
    // The keys are asked for in another order than the file has them, and the answers keep the
    // order of the question. K in A takes the first of its two lines, 1. L and Y stand under the
    // second [a] and the second [B], which are not searched, and there is no C, so three entries
    // are empty.
    const IniKey keys[] = {{"A", "K"}, {"B", "X"}, {"A", "L"}, {"B", "Y"}, {"C", "K"}};
    const IniValues read = ini.ReadValues(keys);
    EXPECT_EQ(read.values, (std::vector<std::optional<std::string>>{"1", "b", std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_FALSE(read.notRead);
}

TEST(IniValueAsReadTest, IsWhatAReadGivesBack)
{
    TempDir dir;
    IniFile ini(dir / "a.ini");
    // ValueAsRead has to predict, without a file, what a write and a read make of a value. The
    // list covers outer blanks with quotes, an unchanged value, one cut at a line break, one
    // longer than 2047 bytes and a bare pair of quotes. They go to the same key, so each write
    // replaces the one before.
    for (const std::string& written : std::vector<std::string>{" 'quoted' ", "plain", "cut\r\nhere", std::string(3000, 'v'), "\"\""}) {
        ini.WriteString("S", "K", written);
        EXPECT_EQ(ini.ReadValue("S", "K"), IniFile::ValueAsRead(written)) << written.substr(0, 20);
    }
}

// The bytes of UTF-16 LE text as the compiler encodes it, with the file's byte-order mark first.
std::string Utf16LeFile(std::u16string_view text)
{
    std::string bytes = "\xFF\xFE";
    // The low byte goes first: U+0416 becomes 16 04. A character outside the basic plane arrives
    // as two surrogate units and is written as two such pairs.
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string Utf8(std::u8string_view text)
{
    // A u8 literal is made of char8_t in C++20 and does not convert to std::string, so its bytes
    // are copied one by one.
    return std::string(text.begin(), text.end());
}

struct EncodingCase {
    const char* name;
    std::string file;
    std::optional<std::string> artist;  // Windows-1251, as Windows reads the key
};

class IniEncodingReadTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(IniEncodingReadTest, ReadsTheValuesWindowsReads)
{
    TempDir dir;
    WriteBytes(dir / "q.ini", GetParam().file);
    const IniKey keys[] = {{"ID3v1", "Artist"}};
    const IniValues read = IniFile(dir / "q.ini").ReadValues(keys);
    EXPECT_EQ(read.values.front(), GetParam().artist);
    // The message is built only when the check fails, so notRead is read through only when it
    // holds an error.
    EXPECT_FALSE(read.notRead) << read.notRead->what();
}

// A file with a UTF-16 LE or UTF-8 mark is decoded and its values come back in Windows-1251; a
// character that set lacks becomes one question mark, and so does U+1F3B5, though it is two UTF-16
// units. 2100 times U+0416 becomes the byte C6 as often, cut to 2047. Without a mark in front the
// bytes are returned as they stand, so D0 9A stays two bytes and a mark inside a value stays part
// of it.
INSTANTIATE_TEST_SUITE_P(Encodings, IniEncodingReadTest, ::testing::Values(
    EncodingCase{"utf16_values_not_found", Utf16LeFile(u"[ID3v1]\r\nArtist=\u041A\u0438\u043D\u043E\r\n"), "\xCA\xE8\xED\xEE"},
    EncodingCase{"utf16_character_outside_cp1251_not_a_question_mark",
                 Utf16LeFile(u"[ID3v1]\r\nArtist=\u65E5\u672C \U0001F3B5 \u00AB\u00BB\r\n"), "?? ? \xAB\xBB"},
    EncodingCase{"utf16_value_cut_in_bytes_not_characters", Utf16LeFile(u"[ID3v1]\r\nArtist=" + std::u16string(2100, u'\u0416') + u"\r\n"),
                 std::string(2047, '\xC6')},
    EncodingCase{"utf8_mark_hides_the_first_section", Utf8(u8"\uFEFF[ID3v1]\nArtist=\u041A\u0438\u043D\u043E\n"), "\xCA\xE8\xED\xEE"},
    EncodingCase{"no_mark_read_as_utf8", "[ID3v1]\r\nArtist=\xD0\x9A\r\n", "\xD0\x9A"},
    EncodingCase{"mark_inside_a_value_taken_for_one", "[ID3v1]\r\nArtist=\xEF\xBB\xBFx\r\n", "\xEF\xBB\xBFx"}),
    [](const auto& info) { return std::string(info.param.name); });

struct EncodingWriteCase {
    const char* name;
    std::string before;
    std::string after;  // once Artist is "Кино" and Album "Ё"
};

class IniEncodingWriteTest : public ::testing::TestWithParam<EncodingWriteCase> {};

TEST_P(IniEncodingWriteTest, KeepsTheFilesEncodingMarkAndLineEnds)
{
    TempDir dir;
    IniFile ini(dir / "q.ini");
    WriteBytes(ini.path(), GetParam().before);
    ini.WriteString("ID3v1", "Artist", "\xCA\xE8\xED\xEE");
    ini.WriteString("ID3v1", "Album", "\xA8");
    EXPECT_TRUE(testing::HoldsBytes(ini.path(), GetParam().after));
    EXPECT_EQ(ini.ReadValue("ID3v1", "Artist"), "\xCA\xE8\xED\xEE");
}

// The lines left alone keep characters Windows-1251 lacks, such as U+65E5, so the file cannot have
// gone through that set as a whole. New values are encoded as the file is: A8 becomes U+0401 in
// UTF-16 or UTF-8, and stays the byte A8 where there is no mark. The line with U+00E9 has no line
// end and gets the CR LF of the line above it before the new section.
INSTANTIATE_TEST_SUITE_P(Encodings, IniEncodingWriteTest, ::testing::Values(
    EncodingWriteCase{"utf16_file_gets_single_byte_lines",
                      Utf16LeFile(u"; \u65E5\u672C\n[ID3v1]\nTitle=\u65E5\n[ComponentState]\nRemoveTags=0\n"),
                      Utf16LeFile(u"; \u65E5\u672C\n[ID3v1]\nTitle=\u65E5\nArtist=\u041A\u0438\u043D\u043E\nAlbum=\u0401\n"
                                  u"[ComponentState]\nRemoveTags=0\n")},
    EncodingWriteCase{"utf16_new_section_in_single_bytes",
                      Utf16LeFile(u"[Other]\r\nK=\u00E9"),
                      Utf16LeFile(u"[Other]\r\nK=\u00E9\r\n[ID3v1]\r\nArtist=\u041A\u0438\u043D\u043E\r\nAlbum=\u0401\r\n")},
    EncodingWriteCase{"utf8_mark_dropped_or_values_in_cp1251",
                      Utf8(u8"\uFEFF[ID3v1]\r\nArtist=old\r\n"),
                      Utf8(u8"\uFEFF[ID3v1]\r\nArtist=\u041A\u0438\u043D\u043E\r\nAlbum=\u0401\r\n")},
    EncodingWriteCase{"no_mark_written_as_utf8", "[ID3v1]\r\n", "[ID3v1]\r\nArtist=\xCA\xE8\xED\xEE\r\nAlbum=\xA8\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

class IniEncodingRefusedTest : public ::testing::TestWithParam<EncodingCase> {};

// Forms Windows' own functions do not read as text: guessing would blank values or mix encodings.
TEST_P(IniEncodingRefusedTest, IsNeitherReadNorWritten)
{
    TempDir dir;
    IniFile ini(dir / "q.ini");
    WriteBytes(ini.path(), GetParam().file);
    const IniKey keys[] = {{"ID3v1", "Artist"}};
    const IniValues read = ini.ReadValues(keys);
    EXPECT_EQ(read.values.front(), std::nullopt);
    ASSERT_TRUE(read.notRead);
    EXPECT_FALSE(read.tooLarge);
    EXPECT_THROW(ini.WriteString("ID3v1", "Artist", "x"), IoError);
    EXPECT_TRUE(testing::HoldsBytes(ini.path(), GetParam().file));
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"q.ini"});
}

// The lengths are given because the text holds zero bytes, at which a plain literal would end. FF
// FE 00 00 begins like the UTF-16 LE mark, so those first two bytes alone do not make a file
// readable. The odd count leaves one byte without a partner, D800 at the end has no low surrogate
// after it, and a zero character is refused in UTF-16 as a zero byte is in single-byte text.
INSTANTIATE_TEST_SUITE_P(Encodings, IniEncodingRefusedTest, ::testing::Values(
    EncodingCase{"utf16_be_mark", std::string("\xFE\xFF\0[\0]\0\r\0\n", 10), std::nullopt},
    EncodingCase{"utf32_le_mark", std::string("\xFF\xFE\0\0[\0\0\0]\0\0\0", 12), std::nullopt},
    EncodingCase{"utf32_be_mark", std::string("\0\0\xFE\xFF\0\0\0[", 8), std::nullopt},
    EncodingCase{"utf16_le_without_mark", std::string("[\0I\0D\0]\0\r\0\n\0", 12), std::nullopt},
    EncodingCase{"zero_byte_in_cp1251_text", std::string("[ID3v1]\r\nArtist=a\0b\r\n", 21), std::nullopt},
    EncodingCase{"utf16_odd_byte_count", Utf16LeFile(u"[ID3v1]\r\nArtist=a") + "b", std::nullopt},
    EncodingCase{"utf16_lone_surrogate", Utf16LeFile(u"[ID3v1]\r\nArtist=") + std::string("\x00\xD8", 2), std::nullopt},
    EncodingCase{"utf16_zero_character", Utf16LeFile(std::u16string(u"[ID3v1]\r\nArtist=a\0", 18)), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark
