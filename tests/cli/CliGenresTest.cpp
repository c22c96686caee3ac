// SPDX-License-Identifier: MIT
// The genre list as the built program prints it, the names --genre takes from it, and the genre
// that tag writes when none is given.
#include "cli/CliRunner.h"

#include "platform/HostSystem.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using testing::CliRun;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

const std::string kAudio = PatternBytes(1500);

int GenreByte(const std::string& path)
{
    return static_cast<unsigned char>(ReadBytes(path).back());
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Every line is "N Name" with N counting up from 0; each name, as the shell hands it over,
// tags a file with its own number, and the JSON holds the same pairs.
TEST(CliGenresTest, EveryNameListedTagsItsNumberAndTheJsonSaysTheSame)
{
    const CliRun text = RunCli({"genres"});
    const CliRun json = RunCli({"genres", "--json"});
    ASSERT_EQ(text.status, 0) << text.err;
    ASSERT_EQ(json.status, 0) << json.err;
    const std::vector<std::string> lines = Lines(text.out);
    ASSERT_EQ(lines.size(), 148u) << text.out;
    EXPECT_EQ(lines[0], "0 Blues");
    EXPECT_EQ(lines[17], "17 Rock");
    EXPECT_EQ(lines[78], "78 Rock & Roll");
    EXPECT_EQ(lines[147], "147 SynthPop");

    TempDir dir;
    const std::string song = dir / "song.mp3";
    // Under Wine each start of the program is slow: every seventh name there (0, 7, ... 147).
    const std::size_t step = kWindowsHost ? 7 : 1;
    std::string expectedJson = "[";
    for (std::size_t number = 0; number < lines.size(); ++number) {
        const std::string prefix = std::to_string(number) + " ";
        ASSERT_EQ(lines[number].rfind(prefix, 0), 0u) << lines[number];
        const std::string name = lines[number].substr(prefix.size());
        if (number % step == 0) {
            WriteBytes(song, kAudio);
            const CliRun tag = RunCli({"tag", "-g", name, song});
            ASSERT_EQ(tag.status, 0) << name << ": " << tag.err;
            EXPECT_EQ(GenreByte(song), static_cast<int>(number)) << name;
        }
        expectedJson += std::string(number == 0 ? "\n  " : ",\n  ") + "{\"number\": " + std::to_string(number) +
                        ", \"name\": \"" + name + "\"}";
    }
    EXPECT_EQ(json.out, expectedJson + "\n]\n");
    EXPECT_EQ(RunCli({"genres", "x"}).status, 2) << "genres takes no files";
}

// A tag without --genre has genre 255 (none), never the list's first (Blues); a settings file's
// genre stays the settings file's, and one that names none is the window's default, Blues.
TEST(CliGenresTest, TagWithoutAGenreWritesNoneAndSettingsKeepTheirs)
{
    TempDir dir;
    const std::string bare = dir / "bare.mp3", tagged = dir / "tagged.mp3", fromIni = dir / "ini.mp3",
                      fromEmptyIni = dir / "empty-ini.mp3";
    for (const std::string& path : {bare, fromIni, fromEmptyIni})
        WriteBytes(path, kAudio);
    WriteBytes(tagged, kAudio + testing::OldTag());
    WriteBytes(dir / "rock.ini", "[ID3v1]\r\nGenre=17\r\n[ComponentState]\r\nAppendFileName=0\r\n");
    WriteBytes(dir / "nogenre.ini", "[ID3v1]\r\nArtist=A\r\n[ComponentState]\r\nAppendFileName=0\r\n");

    ASSERT_EQ(RunCli({"tag", "-a", "A", bare, tagged}).status, 0);
    ASSERT_EQ(RunCli({"tag", "--settings=" + dir / "rock.ini", fromIni}).status, 0);
    ASSERT_EQ(RunCli({"tag", "--settings=" + dir / "nogenre.ini", fromEmptyIni}).status, 0);

    EXPECT_EQ(GenreByte(bare), 255);
    EXPECT_EQ(GenreByte(tagged), 255) << "an overwritten tag loses its genre like the rest";
    EXPECT_EQ(GenreByte(fromIni), 17);
    EXPECT_EQ(GenreByte(fromEmptyIni), 0);
}

// A name close to one of the list is refused, with that name offered; a distant one is refused alone.
TEST(CliGenresTest, ACloseMissOffersTheNearestName)
{
    TempDir dir;
    const std::string song = dir / "song.mp3";
    WriteBytes(song, kAudio);

    const CliRun nearby = RunCli({"tag", "--genre", "Hiphop", song});
    const CliRun distant = RunCli({"edit", "-g", "Zydeco", song});

    EXPECT_EQ(nearby.status, 2);
    EXPECT_EQ(nearby.err, "quillmark-cli: --genre: 'Hiphop' is neither a genre number (0 to 255) nor a genre name; "
                         "did you mean 'Hip-Hop'?\nTry 'quillmark-cli --help' for more information.\n");
    EXPECT_EQ(distant.status, 2);
    EXPECT_EQ(distant.err, "quillmark-cli: --genre: 'Zydeco' is neither a genre number (0 to 255) nor a genre name\n"
                       "Try 'quillmark-cli --help' for more information.\n");
    EXPECT_EQ(ReadBytes(song), kAudio);
}

} // namespace
} // namespace quillmark
