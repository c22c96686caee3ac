// SPDX-License-Identifier: MIT
// quillmark-cli recode finds the encoding a tag's texts were written in and writes them again in
// Windows-1251, every other byte kept. The damaged tags are made by each tagger's own rule
// (support/DamagedTags.h); the tags expected after are built here from the ID3v1 layout (title 3,
// artist 33, album 63, year 93, comment 97, marker 125, track 126, genre 127).
#include "cli/CliRunner.h"

#include "support/DamagedTags.h"
#include "support/TempDir.h"
#include "text/TextCodec.h"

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
    std::function<std::string(const std::string&)> store;  // the tagger's bytes of a text
    Texts texts;                                              // the real texts, UTF-8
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
    const std::string before = kAudio + Tag(Each(c.texts, c.store), c.track);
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
    RecodeCase{"koi8_r_by_hand", testing::Koi8R, kGruppa, 1, "KOI8-R (1.00)", kGruppa},
    RecodeCase{"koi8_r_with_a_long_comment", testing::Koi8R, kVeter, 0, "KOI8-R (1.00)", kVeter},
    RecodeCase{"cp866", testing::Cp866, kZvezda, 0, "CP866 (1.00)", kZvezda},
    RecodeCase{"cp866_v11", testing::Cp866, kKukushka, 3, "CP866 (1.00)", kKukushka},
    // A text of more than 30 bytes of UTF-8 ends in the character whole within them.
    RecodeCase{"raw_utf8_cut_at_byte_30", [](const std::string& t) { return testing::RawUtf8(t); }, kZvezda, 0,
               "UTF-8 (1.00)", Texts{"Звезда по имени ", "Кино", "Звезда по имени ", ""}},
    RecodeCase{"raw_utf8_comment_filling_its_field", [](const std::string& t) { return testing::RawUtf8(t); },
               kKukushka, 0, "UTF-8 (1.00)", Texts{"Кукушка", "Кино", "Черный альбом", "Последний альбо"}},
    RecodeCase{"low_bytes_of_unicode", testing::LowBytes, kGruppa, 0, "low bytes of Unicode (1.00)", kGruppa},
    RecodeCase{"low_bytes_with_digits_for_letters", testing::LowBytes, kKukushka, 2, "low bytes of Unicode (1.00)",
               kKukushka}),
    [](const auto& info) { return std::string(info.param.name); });

struct LeftAloneCase {
    const char* name;
    std::string tag;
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
    const std::string before = kAudio + c.tag;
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
    LeftAloneCase{"windows_1251", Tag(Each(kGruppa, InCp1251)), {}, "its text is Windows-1251 already: nothing to do"},
    LeftAloneCase{"western_text", Tag({"Caf\xE9 del Mar", "Jos\xE9 Padilla", "Caf\xE9 del Mar Volumen Uno", ""}),
                  {}, "its text is Western (Windows-1252) text: nothing to do"},
    LeftAloneCase{"plain_ascii", Tag({"Hotel California", "Eagles", "Hotel California", ""}), {},
                  "its text is plain ASCII, the same in every encoding: nothing to do"},
    LeftAloneCase{"question_marks", Tag(Each(kGruppa, testing::QuestionMarks)), {},
                  "its letters were written as \"?\" and are gone: not reversible"},
    // No reading can lead by the whole score: the two best are told.
    LeftAloneCase{"tie_under_a_margin_of_1", Tag(Each(kGruppa, testing::Koi8R)), {"--min-confidence", "1"},
                  "no encoding is clearly ahead: KOI8-R (1.00) \"Группа крови\" against Windows-1251 (0.00) "
                  "\"зТХРРБ ЛТПЧЙ\""},
    LeftAloneCase{"forced_on_plain_ascii", Tag({"Hotel California", "Eagles", "", ""}), {"--from", "cp866"},
                  "its text is plain ASCII, the same in every encoding: nothing to do"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark
