// SPDX-License-Identifier: MIT
#include "processing/FromID3v2.h"
#include "text/TextCodec.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

ID3v2Frame Text(std::string id, std::string text)
{
    return ID3v2Frame{std::move(id), {}, {}, {std::move(text)}};
}

ID3v2Frame Comment(std::string description, std::string text)
{
    return ID3v2Frame{"COMM", "eng", std::move(description), {std::move(text)}};
}

ID3v2Tag TagOf(std::vector<ID3v2Frame> frames, int major = 3)
{
    ID3v2Tag tag;
    tag.major = major;
    tag.frames = std::move(frames);
    return tag;
}

std::string Utf8(const std::optional<TextFromV2>& field)
{
    return field ? Cp1251ToUtf8(field->cp1251) : "<none>";
}

TEST(FromID3v2Test, EachFieldTakesItsFrameInOrder)
{
    struct Case { const char* name; std::vector<ID3v2Frame> frames; const char* artist; const char* artistFrom; };
    const Case cases[] = {
        {"lead artist first", {Text("TPE2", "Band"), Text("TPE1", "Singer")}, "Singer", "TPE1"},
        {"band when no lead", {Text("TPE2", "Band")}, "Band", "TPE2"},
        {"empty lead gives way", {Text("TPE1", ""), Text("TPE2", "Band")}, "Band", "TPE2"},
        {"list joined", {ID3v2Frame{"TPE1", {}, {}, {"Кино", "ДДТ"}}}, "Кино/ДДТ", "TPE1"},
    };
    for (const Case& c : cases) {
        const FieldsFromV2 fields = FieldsFromID3v2(TagOf(c.frames), {});
        EXPECT_EQ(Utf8(fields.artist), c.artist) << c.name;
        ASSERT_TRUE(fields.artist) << c.name;
        EXPECT_EQ(fields.artist->from, c.artistFrom) << c.name;
    }

    ID3v2Tag v22 = TagOf({Text("TT2", "Группа крови"), Text("TAL", "Альбом")}, 2);
    const FieldsFromV2 fields = FieldsFromID3v2(v22, {});
    EXPECT_EQ(Utf8(fields.title), "Группа крови");
    EXPECT_EQ(fields.title->from, "TT2");
    EXPECT_EQ(Utf8(fields.album), "Альбом");
    EXPECT_FALSE(fields.artist);
    EXPECT_FALSE(fields.year);
    EXPECT_FALSE(fields.genre);
    EXPECT_TRUE(fields.notes.empty());
}

TEST(FromID3v2Test, CommentIsTheFirstWithoutDescriptionElseNotITunes)
{
    struct Case { const char* name; std::vector<ID3v2Frame> frames; const char* comment; };
    const Case cases[] = {
        {"empty description wins over earlier", {Comment("note", "a"), Comment("", "b")}, "b"},
        {"first of those without description", {Comment("", "b"), Comment("", "c")}, "b"},
        {"iTunes numbers skipped", {Comment("iTunNORM", " 0000"), Comment("liner", "d")}, "d"},
        {"only iTunes", {Comment("iTunSMPB", "x")}, "<none>"},
        {"none", {Text("TIT2", "t")}, "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(FieldsFromID3v2(TagOf(c.frames), {}).comment), c.comment) << c.name;
}

TEST(FromID3v2Test, YearFromTheFirstDateFrameThatStartsWithFourDigits)
{
    struct Case { const char* name; std::vector<ID3v2Frame> frames; const char* year; const char* from; const char* note; };
    const Case cases[] = {
        {"full date", {Text("TDRC", "1988-01-05")}, "1988", "TDRC", ""},
        {"TDRC before TYER", {Text("TYER", "1990"), Text("TDRC", "1988")}, "1988", "TDRC", ""},
        {"TYER before TORY", {Text("TORY", "1980"), Text("TYER", "1990")}, "1990", "TYER", ""},
        {"TORY before TDOR", {Text("TDOR", "1970"), Text("TORY", "1980")}, "1980", "TORY", ""},
        {"unreadable date passes on", {Text("TDRC", "spring 88"), Text("TDOR", "1970")}, "1970", "TDOR", ""},
        {"1700 is the first year", {Text("TYER", "1700")}, "1700", "TYER", ""},
        {"before 1700 left empty", {Text("TYER", "1699")}, "<none>", "",
         "year \"1699\" (TYER) cannot be written: left empty"},
        {"leading zero left empty", {Text("TDRC", "0988")}, "<none>", "",
         "year \"0988\" (TDRC) cannot be written: left empty"},
        {"three digits", {Text("TYER", "988")}, "<none>", "", ""},
    };
    for (const Case& c : cases) {
        const FieldsFromV2 fields = FieldsFromID3v2(TagOf(c.frames), {});
        EXPECT_EQ(Utf8(fields.year), c.year) << c.name;
        EXPECT_EQ(fields.year ? fields.year->from : "", c.from) << c.name;
        EXPECT_EQ(fields.notes.empty() ? "" : fields.notes.front(), std::string(c.note)) << c.name;
    }
}

TEST(FromID3v2Test, TrackForms)
{
    struct Case { const char* text; int track; };  // 0: none, with a note
    const Case cases[] = {
        {"7", 7}, {"7/12", 7}, {"07", 7}, {"255", 255}, {"256", 0}, {"0", 0}, {"0/12", 0},
        {"7/", 0}, {"/12", 0}, {"A1", 0}, {"7 of 12", 0}, {"-3", 0}, {"99999999999", 0},
    };
    for (const Case& c : cases) {
        const FieldsFromV2 fields = FieldsFromID3v2(TagOf({Text("TRCK", c.text)}), {});
        EXPECT_EQ(fields.track ? fields.track->value : 0, c.track) << c.text;
        EXPECT_EQ(fields.notes.size(), c.track ? 0U : 1U) << c.text;
    }
    EXPECT_EQ(FieldsFromID3v2(TagOf({Text("TRCK", "300")}), {}).notes.at(0),
              "track \"300\" is not a track number from 1 to 255: left out");
}

TEST(FromID3v2Test, GenreForms)
{
    struct Case { const char* text; int genre; };
    const Case cases[] = {
        {"(17)", 17}, {"17", 17}, {"(17)Rock", 17}, {"Rock", 17}, {"rOCK", 17}, {"hip-hop", 7},
        {"(0)", 0}, {"Blues", 0}, {"147", 147}, {"SynthPop", 147}, {"148", 255}, {"(148)", 255},
        {"RX", 255}, {"CR", 255}, {"Русский рок", 255}, {"Rock ", 255}, {"()", 255},
    };
    for (const Case& c : cases) {
        const FieldsFromV2 fields = FieldsFromID3v2(TagOf({Text("TCON", c.text)}), {});
        ASSERT_TRUE(fields.genre) << c.text;
        EXPECT_EQ(fields.genre->value, c.genre) << c.text;
        EXPECT_EQ(fields.notes.size(), c.genre == 255 ? 1U : 0U) << c.text;
    }
    EXPECT_EQ(FieldsFromID3v2(TagOf({Text("TCON", "Русский рок")}), {}).notes.at(0),
              "genre \"Русский рок\" is not an ID3v1 genre: 255");
}

TEST(FromID3v2Test, TextIntoWindows1251)
{
    struct Case { const char* utf8; const char* written; const char* unwritable; };
    const Case cases[] = {
        {"Группа крови", "Группа крови", ""},
        {"Ёжик — «туман» №5 €", "Ёжик — «туман» №5 €", ""},  // all in the code page
        {"Beyoncé", "Beyonce", ""},
        {"Motörhead Ærø", "Motorhead AEro", ""},
        {"Straße Œuvre œ", "Strasse OEuvre oe", ""},
        {"Łódź Đurđa øl þorn ðe ıi", "Lodz Durda ol thorn de ii", ""},
        {"Žižek Ŝŝ ſ ÿ Ÿ", "Zizek Ss s y Y", ""},
        {"a×b", "ab", "×"},  // signs have no base letter
        {"東京", "", "東"},
        {"Ωμέγα", "", "Ω"},
        {"Song 🎵", "Song ", "🎵"},
        {"Հայ", "", "Հ"},
    };
    for (const Case& c : cases) {
        const Cp1251Writing w = WriteAsCp1251(c.utf8, std::nullopt);
        EXPECT_EQ(Cp1251ToUtf8(w.cp1251), c.written) << c.utf8;
        EXPECT_EQ(w.unwritable, c.unwritable) << c.utf8;
    }
    const Cp1251Writing replaced = WriteAsCp1251("東京 Tokyo", std::string("?"));
    EXPECT_EQ(replaced.cp1251, "?? Tokyo");
    EXPECT_EQ(replaced.unwritable, "東");
    EXPECT_EQ(WriteAsCp1251("a東b", std::string()).cp1251, "ab");
}

TEST(FromID3v2Test, UnwritableCharacterFailsTheFileUnlessReplaced)
{
    const ID3v2Tag tag = TagOf({Text("TIT2", "東京"), Text("TPE1", "Ωmega")});
    const FieldsFromV2 failed = FieldsFromID3v2(tag, {});
    EXPECT_EQ(failed.failure, "title: \"東\" cannot be written in Windows-1251");

    FromV2Options options;
    options.replaceUnwritable = "?";
    const FieldsFromV2 replaced = FieldsFromID3v2(tag, options);
    EXPECT_EQ(replaced.failure, "");
    EXPECT_EQ(Utf8(replaced.title), "??");
    EXPECT_EQ(Utf8(replaced.artist), "?mega");
    EXPECT_EQ(replaced.notes, (std::vector<std::string>{
                                  "title: characters Windows-1251 lacks written as \"?\"",
                                  "artist: characters Windows-1251 lacks written as \"?\""}));
}

TEST(FromID3v2Test, ShorteningCutsAtTheLastBlankThatFits)
{
    struct Case { const char* name; const char* text; std::size_t width; const char* kept; };
    const Case cases[] = {
        {"fits", "abc def", 30, "abc def"},
        {"exactly the width", "123456789012345678901234567890", 30, "123456789012345678901234567890"},
        {"blank just past the end", "aaaa bbbb", 4, "aaaa"},
        {"blank at the width", "aaa bbbb", 4, "aaa"},
        {"middle of a word", "aa bb cccc", 7, "aa bb"},
        {"runs of blanks dropped", "aa   bbbbbb", 6, "aa"},
        {"one long word", "abcdefghij", 4, "abcd"},
        {"leading blank then long word", " abcdefghij", 4, " abc"},
        {"comment of ID3v1.1", "Записано на студии Мелодия в 1988", 28, "Записано на студии Мелодия в"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cp1251ToUtf8(ShortenToField(Utf8ToCp1251(c.text), c.width)), c.kept) << c.name;

    const ID3v2Tag tag = TagOf({Text("TIT2", "Мы ждём перемен и ещё немного слов"),
                                Comment("", "Записано на студии Мелодия в 1988")});
    FromV2Options options;
    options.commentWidth = 28;
    const FieldsFromV2 fields = FieldsFromID3v2(tag, options);
    EXPECT_EQ(Utf8(fields.title), "Мы ждём перемен и ещё немного");
    EXPECT_TRUE(fields.title->shortened);
    EXPECT_EQ(Cp1251ToUtf8(fields.title->whole), "Мы ждём перемен и ещё немного слов");
    EXPECT_EQ(Utf8(fields.comment), "Записано на студии Мелодия в");
    EXPECT_EQ(fields.notes, (std::vector<std::string>{
        "title shortened: \"Мы ждём перемен и ещё немного слов\" to \"Мы ждём перемен и ещё немного\"",
        "comment shortened: \"Записано на студии Мелодия в 1988\" to \"Записано на студии Мелодия в\""}));
    EXPECT_FALSE(FieldsFromID3v2(TagOf({Text("TIT2", "short")}), {}).title->shortened);
}

} // namespace
} // namespace quillmark

namespace quillmark {
namespace {

// Windows-1251 bytes as a Latin-1 frame hands them out: each byte the code point of that number.
std::string AsLatin1Frame(const std::string& utf8)
{
    std::string out;
    for (const unsigned char byte : Utf8ToCp1251(utf8)) {
        if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

TEST(FromID3v2Test, Latin1FramesHoldingWindows1251)
{
    struct Case { const char* name; int encoding; std::string title; std::string artist; const char* readTitle; bool noted; };
    const Case cases[] = {
        {"Russian in Latin-1 frames", 0, AsLatin1Frame("Группа крови"), AsLatin1Frame("Кино"), "Группа крови", true},
        {"Ukrainian", 0, AsLatin1Frame("Червона рута"), AsLatin1Frame("Софія Ротару"), "Червона рута", true},
        {"Western text left alone", 0, "Café del Mar", "Señor Coconut", "Cafe del Mar", false},
        {"ASCII", 0, "Intro", "Band", "Intro", false},
        {"UTF-16 frame never reread", 1, AsLatin1Frame("Кино"), "x", "Eeii", false},
    };
    for (const Case& c : cases) {
        ID3v2Frame title = Text("TIT2", c.title), artist = Text("TPE1", c.artist);
        title.encoding = artist.encoding = c.encoding;
        const FieldsFromV2 fields = FieldsFromID3v2(TagOf({title, artist}), {});
        EXPECT_EQ(Utf8(fields.title), c.readTitle) << c.name;
        const std::vector<std::string> notes =
            c.noted ? std::vector<std::string>{"title: Latin-1 frame read as Windows-1251",
                                               "artist: Latin-1 frame read as Windows-1251"}
                    : std::vector<std::string>{};
        EXPECT_EQ(fields.notes, notes) << c.name;
    }
}

} // namespace
} // namespace quillmark
