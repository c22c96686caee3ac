// SPDX-License-Identifier: MIT
// tag --from-v2 and edit --from-v2 through the built program, on files whose ID3v2 tags real
// taggers wrote (mid3v2 in the test, eyeD3 and kid3-cli in tests/tagstore/fixtures): the ID3v1 tag
// it writes, read back raw as Windows-1251 by Python, and each dry run against the run after it.
#include "cli/CliRunner.h"

#include "platform/HostSystem.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quillmark {
namespace {

using testing::CliRun;
using testing::ReadBytes;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

std::string Fixture(const std::string& name)
{
    return ReadBytes(testing::TagStoreFixturePath(name));
}

// The file's last 128 bytes as an ID3v1 tag, decoded as Windows-1251 by Python:
// "title|artist|album|year|comment|track|genre", track "-" for an ID3v1 tag; "no tag" without one.
std::string ID3v1Read(const std::string& path)
{
    const CliRun python = RunCli({"-X", "utf8", "-c",
                                  "import sys\n"
                                  "b = open(sys.argv[1], 'rb').read()[-128:]\n"
                                  "if b[:3] != b'TAG':\n"
                                  "    print('no tag', end=''); sys.exit()\n"
                                  "s = lambda x: x.split(b'\\0')[0].decode('cp1251')\n"
                                  "v11 = b[125] == 0 and b[126] != 0\n"
                                  "print('|'.join([s(b[3:33]), s(b[33:63]), s(b[63:93]), s(b[93:97]),\n"
                                  "    s(b[97:125] if v11 else b[97:127]), str(b[126]) if v11 else '-', str(b[127])]), end='')\n",
                                  path},
                                 "/usr/bin/python3");
    return python.status == 0 ? python.out : "python failed: " + python.err;
}

bool WritersMissing()
{
    return kWindowsHost || ::access("/usr/bin/python3", X_OK) != 0 || ::access("/usr/bin/mid3v2", X_OK) != 0;
}

class CliFromV2Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (WritersMissing())
            GTEST_SKIP() << "needs python3 and mid3v2";
    }

    // An MP3 file with the ID3v2 tag mid3v2 writes from its arguments ("--TIT2", "text", ...).
    std::string Tagged(const std::string& name, const std::vector<std::string>& frames)
    {
        const std::string path = dir / name;
        WriteBytes(path, Fixture("cbr-128.mp3"));
        std::vector<std::string> args = frames;
        args.push_back(path);
        const CliRun writer = RunCli(args, "/usr/bin/mid3v2");
        EXPECT_EQ(writer.status, 0) << writer.err;
        return path;
    }

    TempDir dir;
};

TEST_F(CliFromV2Test, TagWritesEachFieldTheID3v2TagHas)
{
    struct Case {
        const char* name;
        std::vector<std::string> frames;
        std::vector<std::string> options;
        const char* written;
    };
    const Case cases[] = {
        {"every field", {"--TIT2", "Группа крови", "--TPE1", "Кино", "--TALB", "Группа крови", "--TDRC", "1988-01-05",
                         "--COMM", "Лучшая", "--TRCK", "7/12", "--TCON", "Rock"},
         {"--v11"}, "Группа крови|Кино|Группа крови|1988|Лучшая|7|17"},
        {"track dropped without --v11", {"--TIT2", "Песня", "--TRCK", "7"}, {}, "Песня|||||-|255"},
        {"band for artist, name genre 255", {"--TPE2", "ДДТ", "--TCON", "Русский рок", "--TYER", "1650"}, {},
         "|ДДТ||||-|255"},
        {"option wins over the frame", {"--TIT2", "Песня", "--TCON", "(17)"}, {"-t", "Своя", "-g", "Pop"},
         "Своя|||||-|13"},
        {"long title cut at a blank", {"--TIT2", "Мы ждём перемен и ещё немного слов"}, {},
         "Мы ждём перемен и ещё немного|||||-|255"},
        {"Latin letters with marks", {"--TPE1", "Beyoncé & Motörhead Łódź"}, {}, "|Beyonce & Motorhead Lodz||||-|255"},
        {"unwritable replaced", {"--TIT2", "東京 Tokyo"}, {"--replace-unwritable", "?"}, "?? Tokyo|||||-|255"},
    };
    for (const Case& c : cases) {
        const std::string path = Tagged(std::string(c.name) + ".mp3", c.frames);
        std::vector<std::string> args = {"tag", "--from-v2"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(path);
        std::vector<std::string> dryArgs = args;
        dryArgs.insert(dryArgs.begin() + 2, {"--dry-run", "--json"});
        const CliRun dry = RunCli(dryArgs);
        EXPECT_EQ(dry.status, 0) << c.name << dry.err;
        EXPECT_EQ(ID3v1Read(path), "no tag") << c.name;
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 0) << c.name << run.err;
        EXPECT_EQ(ID3v1Read(path), c.written) << c.name;
        // The dry run told the record the run wrote: its title and artist as the file now has them.
        const std::string got = ID3v1Read(path);
        const std::string title = got.substr(0, got.find('|'));
        EXPECT_NE(dry.out.find("\"title\": \"" + title + "\""), std::string::npos) << c.name << dry.out;
    }
}

// The job's one record goes from file to file: a field the next file's ID3v2 tag lacks is empty in
// its tag, not the field of the file before.
TEST_F(CliFromV2Test, TagOfABatchTakesNothingFromTheFileBefore)
{
    const std::string first = Tagged("1.mp3", {"--TIT2", "Первая", "--TCON", "Rock", "--TRCK", "1", "--TDRC", "1988"});
    const std::string second = Tagged("2.mp3", {"--TPE1", "Кино"});
    const std::vector<std::string> args = {"tag", "--from-v2", "--v11", first, second};
    std::vector<std::string> dryArgs = args;
    dryArgs.insert(dryArgs.begin() + 1, "-n");
    const CliRun dry = RunCli(dryArgs);
    ASSERT_EQ(RunCli(args).status, 0);
    EXPECT_EQ(ID3v1Read(first), "Первая|||1988||1|17");
    EXPECT_EQ(ID3v1Read(second), "|Кино||||-|255");  // track 0: the bytes read as ID3v1
    EXPECT_NE(dry.out.find(second + ": would append a tag (ID3v1.1): title \"\", artist \"Кино\", album \"\", no year, "
                                    "comment \"\", genre 255 (none), track 0; from ID3v2: artist TPE1\n"),
              std::string::npos)
        << dry.out;
}

TEST_F(CliFromV2Test, DryRunNamesSourcesAndNotes)
{
    const std::string path = Tagged("notes.mp3", {"--TIT2", "Мы ждём перемен и ещё немного слов", "--TPE2", "Кино",
                                                  "--TCON", "Русский рок", "--TRCK", "7"});
    const CliRun text = RunCli({"tag", "--from-v2", "-n", path});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out,
              path + ": would append a tag (ID3v1): title \"Мы ждём перемен и ещё немного\", artist \"Кино\", "
                     "album \"\", no year, comment \"\", genre 255 (none); from ID3v2: title TIT2, artist TPE2, "
                     "genre TCON; title shortened: \"Мы ждём перемен и ещё немного слов\" to \"Мы ждём перемен и "
                     "ещё немного\"; genre \"Русский рок\" is not an ID3v1 genre: 255; track 7 (TRCK) dropped: an "
                     "ID3v1 tag has no track number (--v11 keeps it)\n1 file(s) would be processed; nothing was changed.\n");
    const CliRun json = RunCli({"edit", "--from-v2", "-n", "--json", path});
    EXPECT_NE(json.out.find("\"fromV2\": {\"title\": {\"text\": \"Мы ждём перемен и ещё немного\", \"from\": \"TIT2\", "
                            "\"shortened\": true, \"whole\": \"Мы ждём перемен и ещё немного слов\"}, \"artist\": "
                            "{\"text\": \"Кино\", \"from\": \"TPE2\", \"shortened\": false}, \"album\": null, "
                            "\"year\": null, \"comment\": null, \"genre\": {\"value\": 255, \"from\": \"TCON\"}, "
                            "\"track\": {\"value\": 7, \"from\": \"TRCK\"}"),
              std::string::npos)
        << json.out;
}

TEST_F(CliFromV2Test, EditChangesOnlyWhatTheID3v2TagHas)
{
    struct Case {
        const char* name;
        std::vector<std::string> frames;
        std::vector<std::string> options;
        const char* written;
    };
    // Each file starts with the ID3v1 tag "Старое|Старый|Альбом|1990|Коммент||0".
    const Case cases[] = {
        {"title only", {"--TIT2", "Новое"}, {}, "Новое|Старый|Альбом|1990|Коммент|-|0"},
        {"track makes ID3v1.1", {"--TRCK", "3/10"}, {}, "Старое|Старый|Альбом|1990|Коммент|3|0"},
        {"--v1 keeps ID3v1", {"--TRCK", "3"}, {"--v1"}, "Старое|Старый|Альбом|1990|Коммент|-|0"},
        {"genre and year", {"--TCON", "(9)Metal", "--TDRC", "2001"}, {}, "Старое|Старый|Альбом|2001|Коммент|-|9"},
        {"option wins", {"--TALB", "Новый"}, {"-A", "Свой"}, "Старое|Старый|Свой|1990|Коммент|-|0"},
        // Cut to 30 it would keep "... 1988", which the ID3v1.1 tag that the track makes cannot hold.
        {"long comment for ID3v1.1", {"--COMM", "Записано в студии Мелодия 1988 год", "--TRCK", "2"}, {},
         "Старое|Старый|Альбом|1990|Записано в студии Мелодия|2|0"},
    };
    for (const Case& c : cases) {
        const std::string path = Tagged(std::string(c.name) + ".mp3", c.frames);
        ASSERT_EQ(RunCli({"tag", "-t", "Старое", "-a", "Старый", "-A", "Альбом", "-y", "1990", "-c", "Коммент", "-g", "0",
                          path})
                      .status,
                  0);
        std::vector<std::string> args = {"edit", "--from-v2"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(path);
        std::vector<std::string> dryArgs = args;
        dryArgs.insert(dryArgs.begin() + 2, "-n");
        const CliRun dry = RunCli(dryArgs);
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 0) << c.name << run.err;
        EXPECT_EQ(ID3v1Read(path), c.written) << c.name;
        // What the dry run said it would write is the record the run wrote: each field named.
        const std::string got = ID3v1Read(path);
        EXPECT_NE(dry.out.find("title \"" + got.substr(0, got.find('|')) + "\""), std::string::npos) << c.name << dry.out;
        EXPECT_EQ(dry.out.find(" (ID3v1.1)") != std::string::npos, std::string(c.written).find("|-|") == std::string::npos)
            << c.name << dry.out;
    }
}

TEST_F(CliFromV2Test, FixturesOfOtherWriters)
{
    for (const char* name : {"id3v2-eyed3-v23-utf16.mp3", "id3v2-kid3-v24-utf8.mp3", "id3v2-v22.mp3"}) {
        const std::string path = dir / name;
        WriteBytes(path, Fixture(name));
        const CliRun run = RunCli({"tag", "--from-v2", "--v11", path});
        EXPECT_EQ(run.status, 0) << name << run.err;
        const std::string got = ID3v1Read(path);
        EXPECT_EQ(got.substr(0, got.find('|')), "Группа крови") << name << " " << got;
    }
}

// id3v2 (id3lib) stores the bytes it is given in Latin-1 frames, as old Windows taggers stored
// Windows-1251 text.
TEST_F(CliFromV2Test, Latin1FramesOfWindows1251BytesAreReadSo)
{
    if (::access("/usr/bin/id3v2", X_OK) != 0 || ::access("/usr/bin/iconv", X_OK) != 0)
        GTEST_SKIP() << "needs id3v2 and iconv";
    const std::string path = dir / "old.mp3";
    WriteBytes(path, Fixture("cbr-128.mp3"));
    const CliRun writer = RunCli({"-c", "/usr/bin/id3v2 -2 -t \"$(printf %s \"$1\" | iconv -t cp1251)\" "
                                        "-a \"$(printf %s \"$2\" | iconv -t cp1251)\" \"$3\"",
                                  "sh", "Группа крови", "Кино", path},
                                 "/bin/sh");
    ASSERT_EQ(writer.status, 0) << writer.err;
    const CliRun dry = RunCli({"tag", "--from-v2", "-n", path});
    EXPECT_NE(dry.out.find("; title: Latin-1 frame read as Windows-1251; artist: Latin-1 frame read as Windows-1251\n"),
              std::string::npos)
        << dry.out;
    ASSERT_EQ(RunCli({"tag", "--from-v2", path}).status, 0);
    EXPECT_EQ(ID3v1Read(path), "Группа крови|Кино||||-|255");
}

TEST_F(CliFromV2Test, SkipsFailuresAndUsageErrors)
{
    const std::string plain = dir / "plain.mp3";
    WriteBytes(plain, Fixture("cbr-128.mp3"));
    const std::string cjk = Tagged("cjk.mp3", {"--TIT2", "東京"});
    const CliRun run = RunCli({"tag", "--from-v2", plain, cjk});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(plain + ": skipped, no ID3v2 tag"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("title: \"東\" cannot be written in Windows-1251"), std::string::npos) << run.err;
    EXPECT_EQ(ID3v1Read(plain), "no tag");
    EXPECT_EQ(ID3v1Read(cjk), "no tag");

    struct Usage { std::vector<std::string> args; const char* message; };
    const Usage usages[] = {
        {{"tag", "--from-v2", "--from-name", cjk}, "--from-v2 and --from-name: the fields come from one place, the ID3v2 tag or the name"},
        {{"edit", "--from-v2", "--from-name=%t", cjk}, "--from-v2 and --from-name: the fields come from one place, the ID3v2 tag or the name"},
        {{"tag", "--settings", "--from-v2", cjk}, "--settings and --from-v2: the values come from one place, the settings file or the ID3v2 tag"},
        {{"tag", "--replace-unwritable", "?", cjk}, "--replace-unwritable needs --from-v2: it says how the ID3v2 tag's texts are written"},
        {{"tag", "--from-v2", "--replace-unwritable", "東", cjk}, "--replace-unwritable: '東' cannot be written in Windows-1251"},
    };
    for (const Usage& u : usages) {
        const CliRun usage = RunCli(u.args);
        EXPECT_EQ(usage.status, 2) << u.message;
        EXPECT_NE(usage.err.find(u.message), std::string::npos) << usage.err;
    }
}

} // namespace
} // namespace quillmark
