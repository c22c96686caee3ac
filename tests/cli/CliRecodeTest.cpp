// SPDX-License-Identifier: MIT
// quillmark-cli recode finds the encoding a tag's texts were written in and writes them again in
// Windows-1251, every other byte kept. The damaged tags are the fixtures that
// tests/tagstore/fixtures/make-damaged-tags.py makes by each tagger's own rule with Python's
// codecs (year 1989, genre 17); the tags expected after are built here from the ID3v1 layout
// (title 3, artist 33, album 63, year 93, comment 97, marker 125, track 126, genre 127).
#include "cli/CliRunner.h"

#include "support/Fixtures.h"

#include "support/TempDir.h"
#include "text/TextCodec.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

namespace quillmark {
namespace {

using testing::CliRun;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

const std::string kAudio = PatternBytes(1000);

// A damaged tag (NAME.tag) or an ID3v2 tag (NAME.id3) of the fixtures.
std::string Damaged(const std::string& name)
{
    return ReadBytes(testing::TagStoreFixturePath("damaged/" + name));
}

struct Texts {
    std::string title, artist, album, comment;
};

// A tag of those bytes, year 1989, genre 17; with a track, ID3v1.1 (28-byte comment).
std::string Tag(const Texts& texts, int track = 0)
{
    std::string tag = "TAG" + std::string(125, '\0');
    const auto put = [&tag](std::size_t offset, std::size_t width, const std::string& text) {
        tag.replace(offset, width, text.substr(0, width) + std::string(width - std::min(width, text.size()), '\0'));
    };
    put(3, 30, texts.title);
    put(33, 30, texts.artist);
    put(63, 30, texts.album);
    put(93, 4, "1989");
    put(97, track != 0 ? 28 : 30, texts.comment);
    tag[126] = static_cast<char>(track);
    tag[127] = 17;
    return tag;
}

Texts Each(const Texts& texts, const std::function<std::string(const std::string&)>& store)
{
    return {store(texts.title), store(texts.artist), store(texts.album), store(texts.comment)};
}

std::string InCp1251(const std::string& utf8)
{
    return Utf8ToCp1251(utf8);
}

// What the dry run tells of a tag written with these UTF-8 texts.
std::string Told(const Texts& t, int track)
{
    std::string told = "title \"" + t.title + "\", artist \"" + t.artist + "\", album \"" + t.album +
                       "\", year 1989, comment \"" + t.comment + "\", genre 17 (Rock)";
    return track != 0 ? told + ", track " + std::to_string(track) : told;
}

struct RecodeCase {
    const char* name;
    std::string fixture;  // the tag as the tagger stored it
    int track;
    std::string readAs;                                       // the dry run's ", read as ..." part
    Texts after;                                              // what the tag should say after, UTF-8
};

class RecodeTest : public ::testing::TestWithParam<RecodeCase> {};

// The dry run tells the reading and the tag it writes, changes nothing; the run then writes just
// that tag: the texts in Windows-1251, year, genre, track and the audio as they were.
TEST_P(RecodeTest, DryRunTellsTheTagTheRunWrites)
{
    const RecodeCase& c = GetParam();
    TempDir dir;
    const std::string path = dir / "song.mp3";
    const std::string before = kAudio + Damaged(c.fixture);
    WriteBytes(path, before);

    const CliRun dry = RunCli({"recode", "--dry-run", path});
    EXPECT_EQ(ReadBytes(path), before) << "a dry run changes nothing";
    const CliRun run = RunCli({"recode", path});

    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, path + ": would overwrite its tag (" + (c.track != 0 ? "ID3v1.1" : "ID3v1") + "), read as " +
                           c.readAs + ": " + Told(c.after, c.track) +
                           "\n1 file(s) would be processed; nothing was changed.\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1 file(s) were processed successfully!\n");
    EXPECT_EQ(ReadBytes(path), kAudio + Tag(Each(c.after, InCp1251), c.track));
}

const Texts kGruppa{"Группа крови", "Кино", "Группа крови", "1988"};
const Texts kZvezda{"Звезда по имени Солнце", "Кино", "Звезда по имени Солнце", ""};
const Texts kKukushka{"Кукушка", "Кино", "Черный альбом", "Последний альбом"};
const Texts kVeter{"Ветер", "Ария", "Штиль", "Хэви-метал из Москвы"};

INSTANTIATE_TEST_SUITE_P(Cli, RecodeTest, ::testing::Values(
    RecodeCase{"koi8_r_by_hand", "koi8r-gruppa-track1.tag", 1, "KOI8-R (1.00)", kGruppa},
    RecodeCase{"koi8_r_with_a_long_comment", "koi8r-veter.tag", 0, "KOI8-R (1.00)", kVeter},
    RecodeCase{"cp866", "cp866-zvezda.tag", 0, "CP866 (1.00)", kZvezda},
    RecodeCase{"cp866_v11", "cp866-kukushka-track3.tag", 3, "CP866 (1.00)", kKukushka},
    // A text of more than 30 bytes of UTF-8 ends in the character whole within them.
    RecodeCase{"raw_utf8_cut_at_byte_30", "utf8-zvezda.tag", 0, "UTF-8 (1.00)",
               Texts{"Звезда по имени ", "Кино", "Звезда по имени ", ""}},
    RecodeCase{"raw_utf8_comment_filling_its_field", "utf8-kukushka.tag", 0, "UTF-8 (1.00)",
               Texts{"Кукушка", "Кино", "Черный альбом", "Последний альбо"}},
    RecodeCase{"low_bytes_of_unicode", "lowbytes-gruppa.tag", 0, "low bytes of Unicode (1.00)", kGruppa},
    RecodeCase{"low_bytes_with_digits_for_letters", "lowbytes-kukushka-track2.tag", 2, "low bytes of Unicode (1.00)",
               kKukushka}),
    [](const auto& info) { return std::string(info.param.name); });

struct LeftAloneCase {
    const char* name;
    std::string tag;      // the tag's bytes, or empty for the fixture's
    std::string fixture;  // a damaged tag of the fixtures
    std::vector<std::string> options;
    std::string reason;  // after "skipped, "
};

class RecodeLeftAloneTest : public ::testing::TestWithParam<LeftAloneCase> {};

// The dry run and the run skip the file with the same reason, and its bytes stay.
TEST_P(RecodeLeftAloneTest, SkipsWithItsReasonAndKeepsEveryByte)
{
    const LeftAloneCase& c = GetParam();
    TempDir dir;
    const std::string path = dir / "song.mp3";
    const std::string before = kAudio + (c.tag.empty() ? Damaged(c.fixture) : c.tag);
    WriteBytes(path, before);
    std::vector<std::string> dryArgs{"recode", "-n"};
    dryArgs.insert(dryArgs.end(), c.options.begin(), c.options.end());
    dryArgs.push_back(path);
    std::vector<std::string> runArgs = dryArgs;
    runArgs.erase(runArgs.begin() + 1);

    const CliRun dry = RunCli(dryArgs);
    const CliRun run = RunCli(runArgs);

    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, path + ": skipped, " + c.reason + "\nThere were no MP3 files to handle!\n");
    EXPECT_EQ(run.err, "quillmark-cli: recode: " + path + ": skipped, " + c.reason + "\n");
    EXPECT_EQ(ReadBytes(path), before);
}

INSTANTIATE_TEST_SUITE_P(Cli, RecodeLeftAloneTest, ::testing::Values(
    LeftAloneCase{"windows_1251", Tag(Each(kGruppa, InCp1251)), "", {}, "its text is Windows-1251 already: nothing to do"},
    LeftAloneCase{"western_text", Tag({"Caf\xE9 del Mar", "Jos\xE9 Padilla", "Caf\xE9 del Mar Volumen Uno", ""}),
                  "", {}, "its text is Western (Windows-1252) text: nothing to do"},
    LeftAloneCase{"plain_ascii", Tag({"Hotel California", "Eagles", "Hotel California", ""}), "", {},
                  "its text is plain ASCII, the same in every encoding: nothing to do"},
    LeftAloneCase{"question_marks", "", "questionmarks-gruppa.tag", {},
                  "its letters were written as \"?\" and are gone: not reversible"},
    // No reading can lead by the whole score: the two best are told.
    LeftAloneCase{"tie_under_a_margin_of_1", "", "koi8r-gruppa.tag", {"--min-confidence", "1"},
                  "no encoding is clearly ahead: KOI8-R (1.00) \"Группа крови\" against Windows-1251 (0.00) "
                  "\"зТХРРБ ЛТПЧЙ\""},
    LeftAloneCase{"forced_on_plain_ascii", Tag({"Hotel California", "Eagles", "", ""}), "", {"--from", "cp866"},
                  "its text is plain ASCII, the same in every encoding: nothing to do"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ID3v2Case {
    const char* name;
    std::string stored;  // the ID3v1 tag
    std::string id3v2;   // the ID3v2 tag of its texts, TIT2, TPE1 and TALB
    std::string readAs;  // the dry run's ", read as ..." part
    Texts after;         // UTF-8
};

class RecodeID3v2Test : public ::testing::TestWithParam<ID3v2Case> {};

// The ID3v2 tag's text settles the reading, or gives the letters "?" stood for; the dry run
// says so, and the run writes the tag it told.
TEST_P(RecodeID3v2Test, TheID3v2TextSettlesTheReading)
{
    const ID3v2Case& c = GetParam();
    TempDir dir;
    const std::string path = dir / "song.mp3";
    const std::string head = Damaged(c.id3v2);
    WriteBytes(path, head + kAudio + Damaged(c.stored));

    const CliRun dry = RunCli({"recode", "--dry-run", path});
    const CliRun run = RunCli({"recode", path});

    EXPECT_EQ(dry.out, path + ": would overwrite its tag (ID3v1), read as " + c.readAs + ": " + Told(c.after, 0) +
                           "\n1 file(s) would be processed; nothing was changed.\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(path), head + kAudio + Tag(Each(c.after, InCp1251)));
}

const Texts kShort{"Кино", "Кино", "", ""};

INSTANTIATE_TEST_SUITE_P(Cli, RecodeID3v2Test, ::testing::Values(
    ID3v2Case{"koi8_r_confirmed", "koi8r-gruppa.tag", "id3v2-gruppa.id3", "KOI8-R as its ID3v2 tag has it", kGruppa},
    // Four letters alone are no sure guess; the ID3v2 tag makes it one.
    ID3v2Case{"cp866_of_a_short_text", "cp866-kino.tag", "id3v2-kino.id3", "CP866 as its ID3v2 tag has it", kShort},
    // The ID3v1 field holds the first 30 characters of a longer ID3v2 title.
    ID3v2Case{"question_marks_filled_in", "questionmarks-remastered.tag", "id3v2-remastered.id3",
              "question marks as its ID3v2 tag has it", Texts{"Звезда по имени Солнце (Remast", "Кино", "", "1989"}}),
    [](const auto& info) { return std::string(info.param.name); });

// An ID3v2 tag whose text has other letters where the ID3v1 tag has "?" gives none of them.
TEST(CliRecodeTest, QuestionMarksStayWhereTheID3v2TextDiffers)
{
    TempDir dir;
    const std::string path = dir / "song.mp3";
    // As long as the title, its letters where the "?" stand, but a letter where the blank is.
    const std::string before = Damaged("id3v2-kukushka-i-krov.id3") + kAudio + Damaged("questionmarks-only-title-gruppa.tag");
    WriteBytes(path, before);

    const CliRun run = RunCli({"recode", path});

    EXPECT_EQ(run.err, "quillmark-cli: recode: " + path +
                           ": skipped, its letters were written as \"?\" and are gone: not reversible\n");
    EXPECT_EQ(ReadBytes(path), before);
}

// --from takes the reading it names over the guess, and --json tells it; the file's times stay
// with --preserve-time.
TEST(CliRecodeTest, FromForcesTheReadingAndTheTimesAreKept)
{
    TempDir dir;
    const std::string path = dir / "song.mp3";
    // KOI8-R bytes, which the guess reads as KOI8-R; forced to CP866 they read otherwise.
    const std::string tag = Damaged("koi8r-gruppa.tag");
    WriteBytes(path, kAudio + tag);
    // The texts as stored: title, artist, album, comment.
    const Texts stored{tag.substr(3, 30).c_str(), tag.substr(33, 30).c_str(), tag.substr(63, 30).c_str(),
                       tag.substr(97, 30).c_str()};
    struct utimbuf old{1000000000, 1000000000};  // not const: the Windows utime takes a plain pointer
    ASSERT_EQ(::utime(path.c_str(), &old), 0);
    const auto cp866 = [](const std::string& bytes) {
        // CP866's letters of those bytes, by its table: 0x80..0xAF А..п, 0xE0..0xEF р..я, and
        // the box-drawing characters of 0xB0..0xDF, which Windows-1251 lacks, as "?".
        std::string utf8;
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x80)
                utf8 += c;
            else if (b <= 0xAF)
                utf8 += Cp1251ToUtf8(std::string(1, static_cast<char>(0xC0 + (b - 0x80))));
            else if (b >= 0xE0 && b <= 0xEF)
                utf8 += Cp1251ToUtf8(std::string(1, static_cast<char>(0xF0 + (b - 0xE0))));
            else
                utf8 += "?";
        }
        return utf8;
    };

    const CliRun json = RunCli({"recode", "-n", "--json", "--from", "cp866", path});
    const CliRun run = RunCli({"recode", "--from", "cp866", "--preserve-time", path});

    EXPECT_NE(json.out.find("\"title\": \"" + cp866(stored.title) + "\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"recodedFrom\": {\"encoding\": \"CP866\""), std::string::npos) << json.out;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(path), kAudio + Tag(Each(Each(stored, cp866), InCp1251)));
    struct stat after{};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtime, 1000000000);
}

// show tells what a tag reads as where recode would put it right, and only there; --looks-like
// asks the same, --no-looks-like does not ask.
TEST(CliRecodeTest, ShowTellsWhatTheTagLooksLike)
{
    TempDir dir;
    const std::string koi8 = dir / "koi8.mp3";
    const std::string right = dir / "right.mp3";
    WriteBytes(koi8, kAudio + Damaged("koi8r-gruppa.tag"));
    WriteBytes(right, kAudio + Tag(Each(kGruppa, InCp1251)));

    const CliRun text = RunCli({"show", koi8, right});
    const CliRun json = RunCli({"show", "--json", koi8, right});
    EXPECT_EQ(RunCli({"show", "--looks-like", koi8, right}).out, text.out);
    EXPECT_EQ(RunCli({"show", "--json", "--looks-like", koi8, right}).out, json.out);
    EXPECT_EQ(RunCli({"show", "--no-looks-like", koi8}).out.find("Looks like"), std::string::npos);
    EXPECT_EQ(RunCli({"show", "--json", "--no-looks-like", koi8}).out.find("looksLike"), std::string::npos);

    const std::string line = "  Looks like: KOI8-R text (1.00): \"Группа крови\"; quillmark-cli recode puts it right\n";
    EXPECT_NE(text.out.find(line), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find(line), text.out.rfind(line)) << "the Windows-1251 tag looks like itself";
    const std::string object = "\"looksLike\": {\"encoding\": \"KOI8-R\", \"score\": 1.00, \"text\": {\"title\": "
                               "\"Группа крови\", \"artist\": \"Кино\", \"album\": \"Группа крови\", \"comment\": "
                               "\"1988\"}}";
    EXPECT_NE(json.out.find(object), std::string::npos) << json.out;
    EXPECT_EQ(json.out.find("looksLike"), json.out.rfind("looksLike"));
}

} // namespace
} // namespace quillmark
