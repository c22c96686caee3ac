// SPDX-License-Identifier: MIT
// quillmark-cli edit changes only the fields it is given and keeps every other byte of the tag.
// The expected tags are built here byte by byte from the ID3v1 layout (title 3, artist 33, album
// 63, year 93, comment 97, marker 125, track 126, genre 127), not by the program's own record.
#include "cli/CliRunner.h"

#include "support/NamedRows.h"
#include "text/TextCodec.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::CliRun;
using testing::PatternBytes;
using testing::PrintTo;
using testing::ReadBytes;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

const std::string kAudio = PatternBytes(1000);

std::string Put(std::string tag, std::size_t offset, std::size_t width, const std::string& text)
{
    tag.replace(offset, width, text + std::string(width - text.size(), '\0'));
    return tag;
}

std::string Byte(std::string tag, std::size_t offset, int value)
{
    tag[offset] = static_cast<char>(value);
    return tag;
}

std::string Letters(const std::string& letter, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += letter;
    return text;
}

// An ID3v1.1 tag with every field set: track 7, genre 17.
std::string V11Tag()
{
    std::string tag = "TAG" + std::string(125, '\0');
    tag = Put(tag, 3, 30, "Old title");
    tag = Put(tag, 33, 30, "Old artist");
    tag = Put(tag, 63, 30, "Old album");
    tag = Put(tag, 93, 4, "1999");
    tag = Put(tag, 97, 28, std::string(28, 'c'));
    tag = Byte(tag, 126, 7);
    return Byte(tag, 127, 17);
}

// An ID3v1 tag whose comment fills all 30 bytes.
std::string V1Tag()
{
    return Put(V11Tag(), 97, 30, std::string(30, 'd'));
}

// What a file without a tag gets: "TAG", zeros, genre 255.
std::string NewTag()
{
    return Byte("TAG" + std::string(125, '\0'), 127, 255);
}

struct EditCase {
    const char* name;
    std::string fileName;
    std::string tagBefore;  // empty: the file has no tag
    std::vector<std::string> options;
    std::string tagAfter;
};

class EditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditTest, ChangesOnlyTheNamedFields)
{
    const EditCase& c = GetParam();
    TempDir dir;
    const std::string path = dir / c.fileName;
    WriteBytes(path, kAudio + c.tagBefore);
    std::vector<std::string> args{"edit"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(path);

    const CliRun run = RunCli(args);

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1 file(s) were processed successfully!\n");
    const std::string bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), kAudio.size() + 128);
    EXPECT_EQ(bytes.substr(0, kAudio.size()), kAudio);
    EXPECT_EQ(bytes.substr(kAudio.size()), c.tagAfter);
}

INSTANTIATE_TEST_SUITE_P(Cli, EditTest, ::testing::Values(
    EditCase{"artist_alone_keeps_title_genre_and_track", "a.mp3", V11Tag(), {"--artist", "Кино"},
             Put(V11Tag(), 33, 30, Utf8ToCp1251("Кино"))},
    EditCase{"v1_tag_keeps_its_30_byte_comment", "a.mp3", V1Tag(), {"--title", "New"}, Put(V1Tag(), 3, 30, "New")},
    EditCase{"empty_values_clear_year_genre_track_and_texts", "a.mp3", V11Tag(),
             {"--year", "", "--genre", "", "--track", "", "--comment", "", "--album", ""},
             Byte(Put(Put(Put(Byte(V11Tag(), 126, 0), 93, 4, ""), 97, 28, ""), 63, 30, ""), 127, 255)},
    EditCase{"file_without_a_tag_gets_only_the_named_field", "a.mp3", "", {"--title", "Only"},
             Put(NewTag(), 3, 30, "Only")},
    EditCase{"genre_by_name_and_year", "a.mp3", V11Tag(), {"--genre", "pop", "--year", "2024"},
             Byte(Put(V11Tag(), 93, 4, "2024"), 127, 13)},
    EditCase{"v1_drops_the_track_and_keeps_the_comment", "a.mp3", V11Tag(), {"--v1"}, Byte(V11Tag(), 126, 0)},
    EditCase{"track_makes_a_v1_tag_v11", "a.mp3", V1Tag(), {"--track", "4"}, Byte(Byte(V1Tag(), 125, 0), 126, 4)},
    // Track 0 is no track: the ID3v1 tag stays ID3v1, its comment's last two bytes the comment's.
    EditCase{"empty_track_keeps_a_v1_tags_30_byte_comment", "a.mp3", V1Tag(), {"--track", ""}, V1Tag()},
    EditCase{"track_0_keeps_a_v1_tags_30_byte_comment", "a.mp3", V1Tag(), {"--track", "0"}, V1Tag()},
    EditCase{"v11_without_track_cuts_the_comment_to_28", "a.mp3", V1Tag(), {"--v11"},
             Byte(Byte(V1Tag(), 125, 0), 126, 0)},
    // Texts as wide as their fields: 30 letters of two UTF-8 bytes each are 30 bytes of the tag.
    EditCase{"title_of_30_cyrillic_letters_fills_its_field_only", "a.mp3", V11Tag(), {"--title", Letters("Ж", 30)},
             Put(V11Tag(), 3, 30, Utf8ToCp1251(Letters("Ж", 30)))},
    EditCase{"comment_of_28_keeps_the_v11_marker_and_track", "a.mp3", V11Tag(), {"--comment", std::string(28, 'e')},
             Put(V11Tag(), 97, 28, std::string(28, 'e'))},
    EditCase{"from_name_sets_title_and_track_of_a_v11_tag", "05 - Song.mp3", V11Tag(), {"--from-name"},
             Byte(Put(V11Tag(), 3, 30, "Song"), 126, 5)},
    EditCase{"from_name_on_a_v1_tag_sets_the_title_only", "05 - Song.mp3", V1Tag(), {"--from-name"},
             Put(V1Tag(), 3, 30, "Song")}),
    [](const auto& info) { return std::string(info.param.name); });

// The observed case: a title, then an artist, and the title stays; no genre appears by accident.
TEST(CliEditTest, TagThenEditKeepsTheTitleAndTheDryRunShowsTheResult)
{
    TempDir dir;
    const std::string path = dir / "t.mp3";
    WriteBytes(path, kAudio);
    ASSERT_EQ(RunCli({"edit", "--title", "Abc", path}).status, 0);
    const std::string afterTitle = ReadBytes(path);

    const CliRun dry = RunCli({"edit", "--dry-run", "--artist", "Late", "--translit", path});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, path + ": would overwrite its tag (ID3v1): title \"Abc\", artist \"Late\", album \"\", no year, "
                              "comment \"\", genre 255 (none)\n1 file(s) would be processed; nothing was changed.\n");
    EXPECT_EQ(ReadBytes(path), afterTitle) << "a dry run changes nothing";

    ASSERT_EQ(RunCli({"edit", "--artist", "Late", path}).status, 0);
    EXPECT_EQ(ReadBytes(path), kAudio + Put(Put(NewTag(), 3, 30, "Abc"), 33, 30, "Late"));
}

// A file without a tag gets one appended, a tagged one has its tag overwritten: the dry run says
// which, in its text and in its JSON "action", and the run then does just that.
TEST(CliEditTest, DryRunSaysAppendForAFileWithoutATagAndOverwriteForATaggedOne)
{
    TempDir dir;
    const std::string bare = dir / "bare.mp3";
    const std::string tagged = dir / "tagged.mp3";
    WriteBytes(bare, kAudio);
    WriteBytes(tagged, kAudio + V1Tag());

    const CliRun dry = RunCli({"edit", "--dry-run", "--title", "T", bare, tagged});
    const CliRun json = RunCli({"edit", "--dry-run", "--json", "--title", "T", bare, tagged});
    EXPECT_EQ(ReadBytes(bare), kAudio) << "a dry run changes nothing";
    const CliRun run = RunCli({"edit", "--title", "T", bare, tagged});

    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, bare + ": would append a tag (ID3v1): title \"T\", artist \"\", album \"\", no year, "
                              "comment \"\", genre 255 (none)\n" +
                           tagged + ": would overwrite its tag (ID3v1): title \"T\", artist \"Old artist\", "
                                    "album \"Old album\", year 1999, comment \"" + std::string(30, 'd') +
                           "\", genre 17 (Rock)\n2 file(s) would be processed; nothing was changed.\n");
    EXPECT_EQ(json.status, 0) << json.err;
    const std::size_t append = json.out.find("\"action\": \"append\", \"fails\": false");
    const std::size_t overwrite = json.out.find("\"action\": \"overwrite\", \"fails\": false");
    EXPECT_NE(append, std::string::npos) << json.out;
    EXPECT_NE(overwrite, std::string::npos) << json.out;
    EXPECT_LT(append, json.out.find(tagged)) << "the bare file is the one appended to: " << json.out;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(bare), kAudio + Put(NewTag(), 3, 30, "T")) << "appended, as foreseen";
    EXPECT_EQ(ReadBytes(tagged), kAudio + Put(V1Tag(), 3, 30, "T")) << "overwritten in place, as foreseen";
}

// A comment one byte wider than an ID3v1.1 tag's 28: that file fails and keeps every byte, its
// marker and track too; an ID3v1 tag's 30 bytes take it, its byte 126 zero.
TEST(CliEditTest, CommentOfTwentyNineFailsOnAV11TagAndFitsAV1Tag)
{
    TempDir dir;
    const std::string v11 = dir / "v11.mp3";
    const std::string v1 = dir / "v1.mp3";
    WriteBytes(v11, kAudio + V11Tag());
    WriteBytes(v1, kAudio + V1Tag());

    const CliRun dry = RunCli({"edit", "-n", "--comment", std::string(29, 'e'), v11, v1});
    EXPECT_NE(dry.out.find(v11 + ": would fail: the comment has 29 characters, but the file's ID3v1.1 tag holds 28 "
                                 "(--v1 makes it ID3v1)\n"),
              std::string::npos)
        << dry.out;
    const CliRun json = RunCli({"edit", "-n", "--json", "--comment", std::string(29, 'e'), v11});
    EXPECT_NE(json.out.find("\"reason\": \"the comment has 29 characters, but the file's ID3v1.1 tag holds 28 "
                            "(--v1 makes it ID3v1)\""),
              std::string::npos)
        << json.out;
    const CliRun run = RunCli({"edit", "--comment", std::string(29, 'e'), v11, v1});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "1 file(s) were processed successfully!\n");
    EXPECT_EQ(run.err, "quillmark-cli: edit: " + v11 + ": the comment has 29 characters, but the file's ID3v1.1 "
                                                         "tag holds 28 (--v1 makes it ID3v1)\n"
                       "quillmark-cli: edit: 1 of 2 file(s) failed\n");
    EXPECT_EQ(ReadBytes(v11), kAudio + V11Tag());
    EXPECT_EQ(ReadBytes(v1), kAudio + Put(V1Tag(), 97, 30, std::string(29, 'e')));
}

TEST(CliEditTest, RenamesAsTagDoesAndWalksAFolder)
{
    TempDir dir;
    std::filesystem::create_directories(testing::HostPath(dir / "sub"));
    WriteBytes(dir / "sub/Ночь.mp3", kAudio + V11Tag());
    WriteBytes(dir / "sub/notes.txt", "x");

    const CliRun run = RunCli({"edit", "--recursive", "--translit", "--album", "A", dir / "sub"});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1 file(s) were processed successfully!\n");
    EXPECT_EQ(run.err, "quillmark-cli: edit: the walk skipped 1 file(s): 1 not ending in \".mp3\"\n");
    EXPECT_EQ(ReadBytes(dir / "sub/Noch'.mp3"), kAudio + Put(V11Tag(), 63, 30, "A"));
}

} // namespace
} // namespace quillmark
