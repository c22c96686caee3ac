// SPDX-License-Identifier: MIT
// Name patterns both ways and the transliteration schemes, through the built program: the fields
// it takes from paths as mutagen reads them back, the names it gives files, and its dry runs told
// against the runs that follow them.
#include "cli/CliRunner.h"

#include "platform/HostSystem.h"
#include "support/NamedRows.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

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

// The first line of a text, without its line break.
std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// The tag as mutagen, a reader of its own, decodes it: "title=...;artist=...;album=...;year=...;
// track=...;genre=...", "-" for a field it does not find; ID3v1's bytes are taken as Windows-1251.
std::string MutagenFields(const std::string& path)
{
    const CliRun python = RunCli({"-X", "utf8", "-c",
                                  "import sys\n"
                                  "from mutagen.id3 import ID3\n"
                                  "t = ID3(sys.argv[1])\n"
                                  "def g(k):\n"
                                  "    return str(t[k]).encode('latin-1').decode('cp1251') if k in t else '-'\n"
                                  "print(';'.join(n + '=' + g(k) for n, k in [('title', 'TIT2'), ('artist', 'TPE1'),\n"
                                  "    ('album', 'TALB'), ('year', 'TDRC'), ('track', 'TRCK'), ('genre', 'TCON')]), end='')\n",
                                  path},
                                 "/usr/bin/python3");
    return python.status == 0 ? python.out : "python failed: " + python.err;
}

bool MutagenMissing()
{
    return kWindowsHost || ::access("/usr/bin/python3", X_OK) != 0 ||
           RunCli({"-c", "import mutagen"}, "/usr/bin/python3").status != 0;
}

// The names in a folder, sorted.
std::set<std::string> NamesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(testing::HostPath(folder)))
        names.insert(testing::Utf8Path(entry.path().filename()));
    return names;
}

class CliNamesTest : public ::testing::Test {
protected:
    std::string Make(const std::string& relative, const std::string& bytes = kAudio)
    {
        const std::string path = dir / relative;
        std::filesystem::create_directories(testing::HostPath(path).parent_path());
        WriteBytes(path, bytes);
        return path;
    }

    TempDir dir;
};

struct FromNameRow {
    const char* name;
    std::vector<std::string> before;  // a command run on the file first ({} for none)
    std::vector<std::string> args;    // the command, the file's path added at the end
    const char* file;                 // under the test's folder
    const char* expected;             // MutagenFields
};

const FromNameRow kFromNameRows[] = {
    {"folders_give_artist_and_album", {}, {"tag", "--v11", "--genre", "Rock", "--from-name=%a/%A/%n - %t"},
     "Кино/Группа крови/07 - Пачка сигарет.mp3",
     "title=Пачка сигарет;artist=Кино;album=Группа крови;year=-;track=7;genre=Rock"},
    {"option_wins_over_the_name", {}, {"tag", "--v11", "--genre", "Rock", "--artist", "ДДТ", "--from-name=%a/%n - %t"},
     "Кино/07 - Пачка.mp3", "title=Пачка;artist=ДДТ;album=-;year=-;track=7;genre=Rock"},
    {"three_digit_track", {}, {"tag", "--v11", "--genre", "Rock", "--from-name=%n - %t"}, "107 - Звезда.mp3",
     "title=Звезда;artist=-;album=-;year=-;track=107;genre=Rock"},
    {"tag_without_v11_writes_no_track", {}, {"tag", "--genre", "Rock", "--from-name=%n - %t"}, "07 - Пачка.mp3",
     "title=Пачка;artist=-;album=-;year=-;track=-;genre=Rock"},
    {"year_and_genre_from_folders", {}, {"tag", "--v11", "--from-name=%g/%y - %A/%n %t"},
     "rock/1989 - Группа крови/01 Группа крови.mp3",
     "title=Группа крови;artist=-;album=Группа крови;year=1989;track=1;genre=Rock"},
    {"edit_track_makes_id3v1_1", {}, {"edit", "--from-name=%n. %t"}, "07. Пачка.mp3",
     "title=Пачка;artist=-;album=-;year=-;track=7;genre=-"},
    {"edit_keeps_the_fields_the_name_lacks", {"tag", "--artist", "Кино", "--album", "Звезда", "--genre", "Rock"},
     {"edit", "--from-name=%n_%t"}, "07_Пачка.mp3", "title=Пачка;artist=Кино;album=Звезда;year=-;track=7;genre=Rock"},
};

class CliFromNameTest : public CliNamesTest, public ::testing::WithParamInterface<FromNameRow> {};

TEST_P(CliFromNameTest, WritesTheFieldsThePathGives)
{
    if (MutagenMissing())
        GTEST_SKIP() << "mutagen reads the tags back (scripts/setup.sh installs python3-mutagen)";
    const FromNameRow& row = GetParam();
    const std::string path = Make(row.file);
    if (!row.before.empty()) {
        std::vector<std::string> before = row.before;
        before.push_back(path);
        ASSERT_EQ(RunCli(before).status, 0);
    }
    std::vector<std::string> args = row.args;
    args.push_back(path);
    const CliRun run = RunCli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(MutagenFields(path), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Patterns, CliFromNameTest, ::testing::ValuesIn(kFromNameRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A name that does not fit fails its file, which keeps every byte, with the pattern in the reason;
// the dry run foresees it and the count.
TEST_F(CliNamesTest, NameThatDoesNotFitFailsItsFileAndNothingIsWritten)
{
    const std::string fits = Make("07 - Пачка.mp3");
    const std::string misfit = Make("Пачка.mp3");
    const std::vector<std::string> args = {"tag", "--from-name=%n - %t", fits, misfit};
    std::vector<std::string> dryArgs = args;
    dryArgs.insert(dryArgs.begin() + 1, "--dry-run");
    const CliRun dry = RunCli(dryArgs);
    EXPECT_EQ(dry.status, 1);
    EXPECT_NE(dry.out.find(misfit + ": would fail: name does not fit \"%n - %t\"\n"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("1 file(s) would be processed; nothing was changed."), std::string::npos) << dry.out;

    const CliRun run = RunCli(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(FirstLine(run.err), "quillmark-cli: tag: " + misfit + ": name does not fit \"%n - %t\"");
    EXPECT_EQ(ReadBytes(misfit), kAudio);
    EXPECT_EQ(ReadBytes(fits).size(), kAudio.size() + 128);
}

// Each file renamed from its new tag, as the dry run said: zero-padded numbers, "/" written as
// "_" and said so, a name an earlier file took and a name another file has refused.
TEST_F(CliNamesTest, RenameFromTheTagDoesWhatItsDryRunSaid)
{
    struct Planted {
        const char* file;
        const char* title;
        const char* track;
    };
    const Planted planted[] = {
        {"a.mp3", "Пачка сигарет", "7"}, {"b.mp3", "AC/DC", "8"}, {"c.mp3", "Пачка сигарет", "7"},
        {"d.mp3", "Taken", "9"},         {"e.mp3", "x", "0"},
    };
    std::vector<std::string> args = {"edit", "--rename=%2n - %t"};
    for (const Planted& file : planted) {
        const std::string path = Make(file.file);
        ASSERT_EQ(RunCli({"tag", "--v11", "--title", file.title, "--track", file.track, path}).status, 0);
        args.push_back(path);
    }
    Make("09 - Taken.mp3", "not a song");

    std::vector<std::string> dryArgs = args;
    dryArgs.insert(dryArgs.begin() + 1, "--dry-run");
    const CliRun dry = RunCli(dryArgs);
    EXPECT_EQ(dry.status, 1);
    const auto told = [&dry](const std::string& path) {
        const std::size_t at = dry.out.find(path + ": ");
        return at == std::string::npos ? std::string() : FirstLine(dry.out.substr(at));
    };
    const auto endsWith = [](const std::string& text, const std::string& end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    EXPECT_TRUE(endsWith(told(dir / "a.mp3"), ", then rename it to \"07 - Пачка сигарет.mp3\"")) << dry.out;
    EXPECT_TRUE(endsWith(told(dir / "b.mp3"), ", then rename it to \"08 - AC_DC.mp3\" (\"/\" written as \"_\")"))
        << dry.out;
    EXPECT_TRUE(endsWith(told(dir / "c.mp3"), "then would fail: not renamed: an earlier file of this run takes that name"))
        << dry.out;
    EXPECT_TRUE(endsWith(told(dir / "d.mp3"), "then would fail: not renamed: a file of that name exists")) << dry.out;
    EXPECT_TRUE(endsWith(told(dir / "e.mp3"), "then would fail: not renamed: the tag has no track number for %n"))
        << dry.out;

    const CliRun run = RunCli(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"07 - Пачка сигарет.mp3", "08 - AC_DC.mp3", "c.mp3",
                                                           "d.mp3", "e.mp3", "09 - Taken.mp3"}));
    EXPECT_EQ(ReadBytes(dir / "09 - Taken.mp3"), "not a song");
    EXPECT_NE(run.err.find("quillmark-cli: edit: " + (dir / "c.mp3") +
                           ": tagged, not renamed: an earlier file of this run takes that name\n"),
              std::string::npos)
        << run.err;
}

// Fields from the name, the name from the new tag, then in Latin letters by the scheme chosen,
// with the language the scheme took the name as; the run renames as its dry run said.
TEST_F(CliNamesTest, TranslitSchemeWritesTheRenamedNameAndSaysItsLanguage)
{
    const std::string path = Make("7 - Київ.mp3");
    const std::vector<std::string> args = {"tag", "--v11", "--from-name=%n - %t", "--rename=%2n - %t",
                                           "--translit", "--scheme", "icao", path};
    std::vector<std::string> dryArgs = args;
    dryArgs.insert(dryArgs.begin() + 1, "--dry-run");
    const CliRun dry = RunCli(dryArgs);
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find(", track 7, then rename it to \"07 - Kyiv.mp3\" (icao, as Ukrainian)\n"), std::string::npos)
        << dry.out;
    std::vector<std::string> jsonArgs = dryArgs;
    jsonArgs.insert(jsonArgs.begin() + 1, "--json");
    const CliRun json = RunCli(jsonArgs);
    EXPECT_NE(json.out.find("\"renameNote\": \"icao, as Ukrainian\""), std::string::npos) << json.out;
    const CliRun run = RunCli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"07 - Kyiv.mp3"});
}

// --translit alone renames by the scheme too; ISO 9's names leave Windows-1251.
TEST_F(CliNamesTest, TagTranslitBySchemeRenamesTheFile)
{
    const std::string gost = Make("gost/Щит.mp3");
    const std::string iso = Make("iso/Щит.mp3");
    ASSERT_EQ(RunCli({"tag", "--translit", "--scheme", "gost-b", gost}).status, 0);
    ASSERT_EQ(RunCli({"tag", "--translit", "--scheme=iso9", iso}).status, 0);
    EXPECT_EQ(NamesIn(dir / "gost"), std::set<std::string>{"Shhit.mp3"});
    EXPECT_EQ(NamesIn(dir / "iso"), std::set<std::string>{"Ŝit.mp3"});
}

struct TranslitRow {
    const char* name;
    const char* scheme;
    const char* given;
    const char* expected;
};

const TranslitRow kTranslitRows[] = {
    {"quillmark_keeps_ukrainian_letters", "quillmark", "Щука Київ.mp3", "Schuka Kiїv.mp3"},
    {"icao_ukrainian", "icao", "Щука Київ.mp3", "Shchuka Kyiv.mp3"},
    {"icao_belarusian", "icao", "Ўсё.mp3", "Usio.mp3"},
    {"icao_russian", "icao", "Ёлка Гиря.mp3", "Elka Giria.mp3"},
    {"gost_b_ukrainian", "gost-b", "Щука Київ.mp3", "Shhuka Ky`yiv.mp3"},
    {"gost_b_russian_signs", "gost-b", "Съезд Ночь.mp3", "S``ezd Noch`.mp3"},
    {"iso9_marks", "iso9", "Щука Київ.mp3", "Ŝuka Kiïv.mp3"},
};

class CliTranslitSchemeTest : public ::testing::TestWithParam<TranslitRow> {};

TEST_P(CliTranslitSchemeTest, PrintsTheNameBySchemeAndTouchesNothing)
{
    const TranslitRow& row = GetParam();
    const CliRun run = RunCli({"translit", "--scheme", row.scheme, row.given});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, std::string(row.expected) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Schemes, CliTranslitSchemeTest, ::testing::ValuesIn(kTranslitRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct UsageRow {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

const UsageRow kUsageRows[] = {
    {"unknown_scheme", {"translit", "--scheme", "bgn", "x"},
     "quillmark-cli: --scheme: 'bgn' is not a scheme (quillmark, icao, gost-b or iso9)"},
    {"scheme_needs_translit", {"tag", "--scheme", "icao", "x.mp3"},
     "quillmark-cli: --scheme needs --translit: it says how --translit writes names in Latin letters"},
    {"unknown_field", {"tag", "--from-name=%n - %x", "x.mp3"},
     "quillmark-cli: --from-name: \"%x\" is no field (%n %t %a %A %y %c %g, and %% for a percent sign)"},
    {"rename_names_no_folder", {"edit", "--rename=%a/%t", "x.mp3"},
     "quillmark-cli: --rename: a name made from the tag names no folder: \"/\" cannot be in it"},
    {"empty_pattern", {"tag", "--from-name=", "x.mp3"}, "quillmark-cli: --from-name= needs a pattern"},
    {"two_rules_for_the_names", {"edit", "--from-name", "--from-name=%t", "x.mp3"},
     "quillmark-cli: --from-name and --from-name=PATTERN: the fields come from the names by one rule"},
    {"settings_take_everything", {"tag", "--settings", "--rename=%t", "x.mp3"},
     "quillmark-cli: --settings takes every value and option from the settings file; leave out --rename"},
};

class CliNamesUsageTest : public ::testing::TestWithParam<UsageRow> {};

TEST_P(CliNamesUsageTest, RefusedBeforeAnyFile)
{
    const UsageRow& row = GetParam();
    const CliRun run = RunCli(row.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(FirstLine(run.err), row.message);
}

INSTANTIATE_TEST_SUITE_P(Options, CliNamesUsageTest, ::testing::ValuesIn(kUsageRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark
