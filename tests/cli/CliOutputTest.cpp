// SPDX-License-Identifier: MIT
// What quillmark-cli prints of names and tags it did not make: never a control character that a
// terminal would act on, JSON a script can find the files by, and show for files it may only read.
#include "cli/CliRunner.h"

#include "platform/HostSystem.h"
#include "text/Paths.h"
#include "text/TextCodec.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmark {
namespace {

using testing::CliRun;
using testing::OutputTarget;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

const std::string kAudio = PatternBytes(1000);

// The first control that output holds other than the line ends and the tab of detect's rows:
// a C0 control, DEL, or a C1 control in UTF-8 (C2 80 to C2 9F); empty when there is none.
std::string FirstControl(const std::string& output)
{
    for (std::size_t i = 0; i < output.size(); ++i) {
        const auto byte = static_cast<unsigned char>(output[i]);
        if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F)
            return "byte " + std::to_string(byte) + " at " + std::to_string(i);
        if (byte == 0xC2 && i + 1 < output.size() && static_cast<unsigned char>(output[i + 1]) <= 0x9F &&
            static_cast<unsigned char>(output[i + 1]) >= 0x80)
            return "C1 control at " + std::to_string(i);
    }
    return {};
}

// A tag whose texts hold what a downloaded file may: an escape sequence that sets the terminal's
// title, a bell, DEL, and the Windows-1251 byte 0x98, which decodes to the C1 control U+0098.
std::string HostileTag()
{
    std::string tag(128, '\0');
    const auto put = [&tag](std::size_t at, const std::string& text) { tag.replace(at, text.size(), text); };
    put(0, "TAG");
    put(3, "\x1b]0;owned\x07!");  // title
    put(33, "a\x98z");             // artist
    put(63, "\x7f.");              // album
    put(93, "1989");
    return tag;
}

class CliOutputTest : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(CliOutputTest, ControlsInNamesAndTagsAreShownAsEscapes)
{
    if (kWindowsHost)
        GTEST_SKIP() << "Windows takes no control characters in a file name, and its names are UTF-16";
    // A valid UTF-8 name holding ESC, a line break, DEL and the C1 control U+009B (CSI).
    const std::string name = "\x1b[2J\n\x7f\xc2\x9b song.mp3";
    const std::string path = dir / name;
    WriteBytes(path, "\xFF\xFB" + kAudio + HostileTag());
    const std::string shown = dir.path() + "/\\x1b[2J\\x0a\\x7f\\x9b song.mp3";
    const std::string missing = dir / "gone\x1b[1m.mp3";
    const std::string tooShort = dir / "short\x07.mp3";
    WriteBytes(tooShort, "x");

    const CliRun show = RunCli({"show", path});
    EXPECT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(show.out, shown + "\n  Tag:     ID3v1\n  Title:   \\x1b]0;owned\\x07!\n  Artist:  a\\x98z\n"
                                "  Album:   \\x7f.\n  Year:    1989\n  Comment:\n  Genre:   0 (Blues)\n");

    const CliRun tag = RunCli({"tag", "--dry-run", "--from-name", "--translit", path});
    // The title loses the leading ESC (trimmed) and U+009B (no Windows-1251 character).
    EXPECT_EQ(tag.out.rfind(shown + ": would overwrite its tag (ID3v1): title \"[2J\\x0a\\x7f? song\"", 0), 0u) << tag.out;

    const std::vector<std::vector<std::string>> commands = {
        {"show", "--json", path},  {"detect", path},         {"strip", "--dry-run", path},
        {"translit", name},        {"show", missing},        {"detect", tooShort},
        {"tag", "--dry-run", path}, {"show", "--recursive", dir.path()}};
    for (const auto& command : commands) {
        const CliRun run = RunCli(command);
        SCOPED_TRACE(command[0] + " " + command[1]);
        EXPECT_EQ(FirstControl(run.out), "") << run.out;
        EXPECT_EQ(FirstControl(run.err), "") << run.err;
        EXPECT_TRUE(IsValidUtf8(run.out) && IsValidUtf8(run.err));
        EXPECT_NE(run.out.size() + run.err.size(), 0u);
    }
    const CliRun detect = RunCli({"detect", path});
    EXPECT_EQ(detect.out, shown + "\tXing, CBR  (no MPEG audio found)\n");
    const CliRun gone = RunCli({"show", missing});
    EXPECT_EQ(gone.status, 2);
    EXPECT_NE(gone.err.find("gone\\x1b[1m.mp3"), std::string::npos) << gone.err;
    const CliRun translit = RunCli({"translit", "Ночь\x1b.mp3"});
    EXPECT_EQ(translit.out, "Noch'\\x1b.mp3\n");
}

// Python reads the JSON, and os.fsencode of each file name gives the name's bytes, also for a
// name that is not UTF-8; the tag's controls come back as the characters they are.
TEST_F(CliOutputTest, JsonNamesGiveTheFilesBytesBackToPython)
{
    if (kWindowsHost)
        GTEST_SKIP() << testing::kNamesAreUtf16OnWindows << ", and the Windows stage has no Python of its own";
    if (::access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "python3 is not installed (scripts/setup.sh installs it)";
    const std::vector<std::string> names = {"\xff\xfe.mp3", "\xCA\xE8\xED\xEE.mp3", "Кино\x1b\n.mp3",
                                            "half \xe2\x82.mp3", "\xed\xa0\x80 surrogate.mp3"};
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        paths.push_back(dir / name);
        WriteBytes(paths.back(), kAudio + HostileTag());
    }
    std::vector<std::string> args = {"show", "--json"};
    args.insert(args.end(), paths.begin(), paths.end());
    const CliRun json = RunCli(args);
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(FirstControl(json.out), "");
    WriteBytes(dir / "out.json", json.out);

    const CliRun python = RunCli({"-X", "utf8", "-c",
                                  "import json, os, sys\n"
                                  "for entry in json.load(open(sys.argv[1], encoding='utf-8')):\n"
                                  "    print(os.fsencode(entry['file']).hex(), entry['tag']['title'].encode().hex(),\n"
                                  "          entry['tag']['artist'].encode().hex(), os.path.exists(entry['file']))\n",
                                  dir / "out.json"},
                                 "/usr/bin/python3");
    ASSERT_EQ(python.status, 0) << python.err;
    const auto hex = [](const std::string& bytes) {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (const char c : bytes) {
            out += digits[static_cast<unsigned char>(c) >> 4];
            out += digits[static_cast<unsigned char>(c) & 15];
        }
        return out;
    };
    std::string expected;
    for (const std::string& path : paths)
        expected += hex(path) + " " + hex("\x1b]0;owned\x07!") + " " + hex("a\xc2\x98z") + " True\n";
    EXPECT_EQ(python.out, expected);
}

// Every character that JSON must escape, in a tag's fields and in a file name: quotes, backslashes
// (a trailing one would swallow the closing quote; "\\u0041" must stay six characters) and each C0
// control and DEL. Python's parser, strict as it is by default, reads each back as it was.
TEST_F(CliOutputTest, JsonEscapesEveryCharacterThatAParserWouldMisread)
{
    if (kWindowsHost)
        GTEST_SKIP() << "the Windows stage has no Python of its own";
    if (::access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "python3 is not installed (scripts/setup.sh installs it)";
    std::string controls;
    for (char c = 1; c < 0x20; ++c)
        controls += c;
    const std::string title = "say \"hi\" \\u0041 \\\"";  // say "hi" \u0041 \"
    const std::string artist = controls.substr(0, 30);
    const std::string album = controls.substr(30) + "\x7f back\\slash\\";
    const std::string comment = "\\";
    std::string tag(128, '\0');
    tag.replace(0, 3, "TAG");
    tag.replace(3, title.size(), title);
    tag.replace(33, artist.size(), artist);
    tag.replace(63, album.size(), album);
    tag.replace(97, comment.size(), comment);
    const std::string path = dir / "a \"quoted\" \\name\\.mp3";
    WriteBytes(path, kAudio + tag);

    const CliRun json = RunCli({"show", "--json", path});
    ASSERT_EQ(json.status, 0) << json.err;
    WriteBytes(dir / "out.json", json.out);
    const CliRun python = RunCli({"-c",
                                  "import json, os, sys\n"
                                  "for entry in json.load(open(sys.argv[1], encoding='utf-8')):\n"
                                  "    tag = entry['tag']\n"
                                  "    print(os.fsencode(entry['file']).hex(), *(tag[k].encode().hex() for k in\n"
                                  "          ('title', 'artist', 'album', 'comment')))\n",
                                  dir / "out.json"},
                                 "/usr/bin/python3");
    ASSERT_EQ(python.status, 0) << python.err << json.out;
    const auto hex = [](const std::string& bytes) {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (const char c : bytes) {
            out += digits[static_cast<unsigned char>(c) >> 4];
            out += digits[static_cast<unsigned char>(c) & 15];
        }
        return out;
    };
    EXPECT_EQ(python.out, hex(path) + " " + hex(title) + " " + hex(artist) + " " + hex(album) + " " + hex(comment) +
                              "\n");
}

// Someone else's music, or a read-only file: show only reads, so it needs only read access.
// Both outputs on one pipe, as "2>&1 | less" gives them: standard output, buffered as it is on a
// pipe, reaches the pipe before the failure lines, so that they follow the listing they end.
TEST_F(CliOutputTest, ListingReachesOnePipeBeforeTheFailures)
{
    if (kWindowsHost)
        GTEST_SKIP() << "the Windows stage has no shell to join the outputs in one pipe, nor a FIFO";
    const std::string song = dir / "a.mp3";
    const std::string fifo = dir / "f.mp3";
    const std::string tooShort = dir / "s.mp3";
    WriteBytes(song, "\xFF\xFB" + kAudio + "TAG" + std::string(125, '\0'));
    ASSERT_TRUE(testing::MakeFifo(fifo));
    WriteBytes(tooShort, "x");
    const std::string shown =
        song + "\n  Tag:     ID3v1\n  Title:\n  Artist:\n  Album:\n  Year:\n  Comment:\n  Genre:   0 (Blues)\n";
    struct Row {
        const char* fault;
        std::vector<std::string> command;
        std::string joined;
    };
    const Row rows[] = {
        {"show's listing left in the buffer", {"show", song, fifo, song},
         shown + shown + "quillmark-cli: show: " + fifo + ": not a regular file\nquillmark-cli: show: 1 of 3 file(s) failed\n"},
        {"show's JSON left in the buffer", {"show", "--json", fifo},
         "[\n]\nquillmark-cli: show: " + fifo + ": not a regular file\nquillmark-cli: show: 1 of 1 file(s) failed\n"},
        {"detect's rows left in the buffer", {"detect", song, tooShort, song},
         song + "\tXing, CBR  (no MPEG audio found)\n" + song + "\tXing, CBR  (no MPEG audio found)\nquillmark-cli: detect: " + tooShort +
             ": shorter than a tag (1 bytes)\nquillmark-cli: detect: 1 of 3 file(s) failed\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        std::vector<std::string> args{"-c", "\"$@\" 2>&1 | cat", "sh", testing::DefaultCli()};
        args.insert(args.end(), row.command.begin(), row.command.end());
        const CliRun joined = RunCli(args, "/bin/sh");
        EXPECT_EQ(joined.out, row.joined);
        EXPECT_EQ(joined.err, "");
    }
}

TEST_F(CliOutputTest, ShowReadsFilesTheUserMayNotWrite)
{
    const std::string readOnly = dir / "read-only.mp3";
    WriteBytes(readOnly, kAudio + HostileTag());
    ASSERT_EQ(testing::SetMode(readOnly, 0444), 0);
    const CliRun asRoot = RunCli({"show", readOnly});
    EXPECT_EQ(asRoot.status, 0) << asRoot.err;
    EXPECT_NE(asRoot.out.find("Year:    1989"), std::string::npos);

    if (kWindowsHost)
        GTEST_SKIP() << "under Wine the stage runs as one user, who owns every file: no other user's file to show";
    if (!testing::IsRoot() || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "the step as another user needs root and setpriv";
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string others = dir / "others.mp3";
    WriteBytes(others, kAudio + HostileTag());
    ASSERT_EQ(::chmod(others.c_str(), 0644), 0);
    const CliRun asNobody = RunCli({"--reuid=65534", "--regid=65534", "--clear-groups", testing::CliForAnyUser(), "show",
                                    "--json", others},
                                   "/usr/bin/setpriv");
    EXPECT_EQ(asNobody.status, 0) << asNobody.err;
    EXPECT_NE(asNobody.out.find("\"year\": \"1989\""), std::string::npos) << asNobody.out;
    EXPECT_EQ(ReadBytes(others), kAudio + HostileTag());
}

// `show --json a.mp3 > f && use f` must not go on with an empty f: output that did not arrive
// makes every command fail and is told on standard error. A reader that stopped reading
// (`| head`) is not told: it chose to.
TEST_F(CliOutputTest, LostOutputFailsTheCommandButAClosedPipeStaysQuiet)
{
    const std::string song = dir / "song.mp3";
    WriteBytes(song, kAudio + HostileTag());
    const std::string bare = dir / "bare.mp3";
    WriteBytes(bare, kAudio);
    // Linux: /dev/full. Windows: a file on the Windows stage's small disk, filled up.
    std::optional<testing::SmallFileSystem> disk;
    OutputTarget full{"/dev/full"};
    if (kWindowsHost) {
        disk.emplace(64 * 1024);
        if (!disk->available())
            GTEST_SKIP() << "a full disk needs the small disk of the Windows stage: " << disk->reason();
        disk->FillUp();
        full.path = *disk / "out.txt";
    }
    const std::vector<std::vector<std::string>> commands = {
        {"show", song},      {"show", "--json", song}, {"translit", "Ночь.mp3"},        {"--help"},
        {"--version"},       {"detect", song},         {"strip", "--dry-run", song},   {"show", "--help"},
        {"tag", "--artist", "X", bare},  // its work is done, the summary lost
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.front() + " " + command.back());
        const CliRun run = RunCli(command, testing::DefaultCli(), &full);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "quillmark-cli: write error: " + testing::NoSpaceText() + "\n");
    }
    EXPECT_EQ(ReadBytes(bare).substr(kAudio.size() + 33, 2), std::string("X\0", 2)) << "tagged all the same";
    if (!kWindowsHost) {
        // Started without a standard output (`>&-`): what it printed is lost; a usage error that
        // printed nothing there has lost nothing.
        const OutputTarget none{"", false, false, true};
        const CliRun version = RunCli({"--version"}, testing::DefaultCli(), &none);
        EXPECT_EQ(version.status, 1);
        EXPECT_EQ(version.err, "quillmark-cli: write error: " + testing::SystemText(EBADF, 6) + "\n");
        const CliRun usage = RunCli({"show"}, testing::DefaultCli(), &none);
        EXPECT_EQ(usage.status, 2);
        EXPECT_EQ(usage.err, "quillmark-cli: no files given\nTry 'quillmark-cli --help' for more information.\n");
    }

    // The reader gone before the first byte: Linux ends the program by SIGPIPE, as any program;
    // with SIGPIPE ignored (a parent's choice that the child inherits) the write fails with EPIPE,
    // and on Windows with ERROR_NO_DATA or ERROR_BROKEN_PIPE: each the same quiet success.
    for (const bool ignorePipeSignal : {false, true}) {
        SCOPED_TRACE(ignorePipeSignal ? "SIGPIPE ignored" : "SIGPIPE at its default");
        const OutputTarget closed{"", true, ignorePipeSignal};
        for (const auto& command : {std::vector<std::string>{"--help"}, {"show", "--json", song}}) {
            const CliRun run = RunCli(command, testing::DefaultCli(), &closed);
            EXPECT_EQ(run.status, kWindowsHost || ignorePipeSignal ? 0 : -1) << command.back();
            EXPECT_EQ(run.err, "") << command.back();
        }
    }
}

// Every message about a file reads "quillmark-cli: COMMAND: PATH: reason": the path bare (a
// script may cut it out at ": "), the reason in the system's own words, capitalised as it gives them.
TEST_F(CliOutputTest, EveryMessageAboutAFileIsCommandPathReason)
{
    const std::string missing = dir / "gone.mp3";
    const std::string shortFile = dir / "short.mp3";
    WriteBytes(shortFile, std::string(10, 'x'));
    const std::string readOnly = dir / "read-only.mp3";
    WriteBytes(readOnly, kAudio);
    ASSERT_EQ(testing::SetMode(readOnly, 0444), 0);
    const std::string folder = dir / "folder";
    std::filesystem::create_directory(folder);
    const std::string usage = "\nTry 'quillmark-cli --help' for more information.\n";
    struct Row {
        const char* fault;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    std::vector<Row> rows = {
        {"a missing file is told in another form", {"show", missing}, 2,
         "quillmark-cli: show: " + missing + ": " + testing::NoSuchFileText() + usage},
        {"a folder without --recursive is told in another form", {"detect", folder}, 2,
         "quillmark-cli: detect: " + folder + ": is a directory (--recursive walks it)" + usage},
        {"an I/O error that stops the job is told in another form", {"detect", shortFile}, 1,
         "quillmark-cli: detect: " + shortFile + ": shorter than a tag (10 bytes)\n"
         "quillmark-cli: detect: 1 of 1 file(s) failed\n"},
        {"a read-only file is told in another form", {"tag", "--artist", "X", readOnly}, 1,
         "quillmark-cli: tag: " + readOnly + ": the file is read-only\nquillmark-cli: tag: 1 of 1 file(s) failed\n"},
        {"a missing settings file is told in another form", {"tag", "--settings=" + dir / "gone.ini", readOnly}, 2,
         "quillmark-cli: tag: " + dir / "gone.ini" + ": cannot read the settings file: " +
             testing::NoSuchFileText() + usage},
    };
    if (!kWindowsHost)
        rows.push_back({"a path through a file is not told as the system tells it", {"strip", shortFile + "/x"}, 2,
                        "quillmark-cli: strip: " + shortFile + "/x: " + testing::SystemText(ENOTDIR, 0) + usage});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        const CliRun run = RunCli(row.args);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.err, row.err);
    }

    if (kWindowsHost)
        GTEST_SKIP() << "under Wine the stage runs as one user, who may list every folder it made";
    if (!testing::IsRoot() || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "the folder another user may not list needs root and setpriv";
    // A copy of the program that the user may run, whatever the checkout folder lets others do.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    const std::string program = dir / "quillmark-cli";
    std::filesystem::copy_file(QUILLMARK_CLI_PATH, program);
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    const CliRun walk = RunCli({"--reuid=65534", "--regid=65534", "--clear-groups", program, "show", "--recursive",
                                dir.path()},
                               "/usr/bin/setpriv");
    EXPECT_EQ(walk.status, 1);
    EXPECT_EQ(walk.err, "quillmark-cli: show: " + folder + ": " + testing::SystemText(EACCES, 5) + "\n");
}

// show and detect learn what a path names from its open, not from a look before: a path that
// names no file or a folder is the usage error the look gave (the listing of the files before it
// stays), while a dangling link, a FIFO and a file the user may not read are failures of that file
// alone, as before.
TEST_F(CliOutputTest, ShowAndDetectTellFromTheOpenWhatAPathNames)
{
    const std::string good = dir / "good.mp3";
    WriteBytes(good, kAudio + HostileTag());
    const std::string folder = dir / "folder.mp3";
    std::filesystem::create_directory(folder);
    WriteBytes(folder + "/inside.mp3", kAudio);
    const std::string usage = "\nTry 'quillmark-cli --help' for more information.\n";
    struct Row {
        const char* fault;
        std::vector<std::string> paths;
        int status;
        std::string reason;  // of the one message about the last path, "COMMAND" standing for the command
        bool listsGood;      // the good file's listing is all of standard output
    };
    std::vector<Row> rows = {
        {"a missing path after a file", {good, dir / "gone.mp3"}, 2,
         dir / "gone.mp3" + ": " + testing::NoSuchFileText() + usage, true},
        {"a folder whose name ends in .mp3", {good, folder}, 2,
         folder + ": is a directory (--recursive walks it)" + usage, true},
        {"a folder first", {folder, good}, 2, folder + ": is a directory (--recursive walks it)" + usage, false},
    };
    if (!kWindowsHost) {
        const std::string dangling = dir / "dangling.mp3";
        std::filesystem::create_symlink(dir / "gone.mp3", dangling);
        const std::string fifo = dir / "pipe.mp3";
        ASSERT_TRUE(testing::MakeFifo(fifo));
        rows.push_back({"a path through a file", {good, good + "/x.mp3"}, 2,
                        good + "/x.mp3: " + testing::SystemText(ENOTDIR, 0) + usage, true});
        rows.push_back({"a dangling link is a failed file", {good, dangling}, 1,
                        dangling + ": " + testing::NoSuchFileText() + "\nquillmark-cli: COMMAND: 1 of 2 file(s) failed\n",
                        true});
        rows.push_back({"a FIFO is a failed file, not a wait", {good, fifo}, 1,
                        fifo + ": not a regular file\nquillmark-cli: COMMAND: 1 of 2 file(s) failed\n", true});
    }
    for (const std::string command : {"show", "detect"}) {
        const CliRun alone = RunCli({command, good});
        ASSERT_EQ(alone.status, 0) << alone.err;
        for (const Row& row : rows) {
            SCOPED_TRACE(command + ": " + row.fault);
            std::vector<std::string> args{command};
            args.insert(args.end(), row.paths.begin(), row.paths.end());
            const CliRun run = RunCli(args);
            std::string err = "quillmark-cli: " + command + ": " + row.reason;
            for (std::size_t at = err.find("COMMAND"); at != std::string::npos; at = err.find("COMMAND"))
                err.replace(at, 7, command);
            EXPECT_EQ(run.status, row.status);
            EXPECT_EQ(run.err, err);
            EXPECT_EQ(run.out, row.listsGood ? alone.out : "");
        }
        // With --recursive every operand is looked at first, and the folder is walked.
        const CliRun walked = RunCli({command, "--recursive", folder});
        EXPECT_EQ(walked.status, 0) << walked.err;
        EXPECT_NE(walked.out.find(JoinPath(folder, "inside.mp3")), std::string::npos) << walked.out;
    }

    if (kWindowsHost)
        GTEST_SKIP() << "under Wine the stage runs as one user, who may read every file it made";
    if (!testing::IsRoot() || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "a folder another user may not enter needs root and setpriv";
    // A folder another user may not enter: its file is a path that names nothing to that user, a
    // usage error; a file that user may not read is a failed file.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string closed = dir / "closed";
    std::filesystem::create_directory(closed);
    WriteBytes(closed + "/song.mp3", kAudio);
    ASSERT_EQ(::chmod(closed.c_str(), 0700), 0);
    const std::string unreadable = dir / "unreadable.mp3";
    WriteBytes(unreadable, kAudio);
    ASSERT_EQ(::chmod(unreadable.c_str(), 0600), 0);
    const std::string program = dir / "quillmark-cli";
    std::filesystem::copy_file(QUILLMARK_CLI_PATH, program);
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    const std::string denied = testing::SystemText(EACCES, 5);
    for (const std::string command : {"show", "detect"}) {
        SCOPED_TRACE(command);
        const auto asNobody = [&](const std::string& path) {
            return RunCli({"--reuid=65534", "--regid=65534", "--clear-groups", program, command, path},
                          "/usr/bin/setpriv");
        };
        const CliRun inClosed = asNobody(closed + "/song.mp3");
        EXPECT_EQ(inClosed.status, 2);
        EXPECT_EQ(inClosed.err, "quillmark-cli: " + command + ": " + closed + "/song.mp3: " + denied + usage);
        const CliRun notReadable = asNobody(unreadable);
        EXPECT_EQ(notReadable.status, 1);
        EXPECT_EQ(notReadable.err, "quillmark-cli: " + command + ": " + unreadable + ": " + denied +
                                       "\nquillmark-cli: " + command + ": 1 of 1 file(s) failed\n");
    }
}

TEST_F(CliOutputTest, TranslitNeverHidesAName)
{
    const std::string path = dir / " .mp3";
    WriteBytes(path, kAudio);

    const CliRun dry = RunCli({"tag", "--dry-run", "--translit", path});
    const CliRun run = RunCli({"tag", "--translit", path});

    EXPECT_EQ(dry.out, path + ": would append a tag (ID3v1): title \"\", artist \"\", album \"\", no year, comment \"\", "
                              "genre 255 (none), then would fail: not renamed: the new name would be hidden\n"
                              "1 file(s) would be processed; nothing was changed.\n");
    EXPECT_EQ(dry.status, 1) << "a rename that would not be done is a failure";
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "quillmark-cli: tag: " + path + ": tagged, not renamed: the new name would be hidden\n"
                       "quillmark-cli: tag: 1 of 1 file(s) failed\n");
    EXPECT_EQ(ReadBytes(path).size(), kAudio.size() + 128) << "tagged under its own name";
    EXPECT_FALSE(std::filesystem::exists(dir / ".mp3"));
}

TEST_F(CliOutputTest, SettingsFileOverOneMebibyteIsAUsageError)
{
    const std::string settings = dir / "big.ini";
    WriteBytes(settings, "[ID3v1]\r\nArtist=A\r\n" + std::string(1 << 20, '\n'));
    const std::string song = dir / "song.mp3";
    WriteBytes(song, kAudio);

    const CliRun run = RunCli({"tag", "--settings", settings, song});

    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(settings), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("1 MiB"), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(song), kAudio);
}

} // namespace
} // namespace quillmark
