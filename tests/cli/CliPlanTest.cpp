// SPDX-License-Identifier: MIT
// A dry run tells what the run then does: each file the run fails at, the dry run says "would fail"
// with the same reason, and both end with the same status; what it would write it shows, value by
// value. The faults are real: another user's file and folder (setpriv to nobody), a read-only file,
// names that become one, a FIFO, a file too short.
#include "cli/CliRunner.h"

#include "platform/HostSystem.h"
#include "support/NamedRows.h"
#include "text/TextCodec.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmark {
namespace {

using testing::CliRun;
using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::ReadBytes;
using testing::RunCli;
using testing::TempDir;
using testing::UnprivilegedChild;
using testing::WriteBytes;

const std::string kAudio = PatternBytes(1000);

CliRun RunCliAs(bool nobody, const std::vector<std::string>& args)
{
    if (!nobody)
        return RunCli(args);
    std::vector<std::string> words{"--reuid=" + std::to_string(UnprivilegedChild::kUser),
                                   "--regid=" + std::to_string(UnprivilegedChild::kGroup), "--clear-groups",
                                   testing::CliForAnyUser()};
    words.insert(words.end(), args.begin(), args.end());
    return RunCli(words, "/usr/bin/setpriv");
}

// The line of text that begins with prefix; empty when there is none.
std::string LineOf(const std::string& text, const std::string& prefix)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.rfind(prefix, 0) == 0)
            return line;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return {};
}

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

struct Folder {
    std::string path;
    // Makes a file; owner nobody where asked (else root), with the mode.
    std::string File(const std::string& name, const std::string& bytes, mode_t mode = 0644, bool nobodys = false) const
    {
        const std::string file = path + "/" + name;
        WriteBytes(file, bytes);
        if (nobodys && ::chown(file.c_str(), UnprivilegedChild::kUser, UnprivilegedChild::kGroup) != 0)
            throw std::runtime_error("chown failed");
        ::chmod(file.c_str(), mode);
        return file;
    }
};

struct ForeseenCase {
    const char* name;
    bool asNobody;     // run as nobody, in a folder of root's that nobody may enter but not change
    bool nobodysFolder;  // the folder belongs to nobody
    std::function<std::vector<std::string>(const Folder&)> make;  // the command line; files made in the folder
    std::vector<std::pair<std::string, std::string>> failing;     // file name, reason
};

class DryRunForeseesTheRunTest : public ::testing::TestWithParam<ForeseenCase> {};

TEST_P(DryRunForeseesTheRunTest, SameFailuresSameReasonsSameStatus)
{
    const ForeseenCase& c = GetParam();
    if (c.asNobody && kWindowsHost)
        GTEST_SKIP() << "the Windows stage runs as one user, who owns every file";
    if (const std::string why = UnprivilegedChild::Unavailable(); c.asNobody && !why.empty())
        GTEST_SKIP() << why;
    if (std::string(c.name).find("fifo") != std::string::npos && kWindowsHost)
        GTEST_SKIP() << "Windows keeps no FIFO in a folder";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const Folder folder{dir / "music"};
    testing::MakeFolder(folder.path, 0755);
    if (c.nobodysFolder) {
        ASSERT_EQ(::chown(folder.path.c_str(), UnprivilegedChild::kUser, UnprivilegedChild::kGroup), 0);
    }
    std::vector<std::string> args = c.make(folder);
    std::vector<std::string> dryArgs = args;
    dryArgs.insert(dryArgs.begin() + 1, "--dry-run");
    const std::string command = args[0];

    const CliRun dry = RunCliAs(c.asNobody, dryArgs);
    const CliRun run = RunCliAs(c.asNobody, args);

    const int expected = c.failing.empty() ? 0 : 1;
    EXPECT_EQ(dry.status, expected) << dry.out << dry.err;
    EXPECT_EQ(run.status, expected) << run.out << run.err;
    for (const auto& [name, reason] : c.failing) {
        const std::string path = folder.path + "/" + name;
        const std::string told = LineOf(dry.out, path + ": ");
        EXPECT_NE(told.find("would fail: "), std::string::npos) << dry.out;
        EXPECT_NE(told.find(reason), std::string::npos) << told;
        const std::string failed = LineOf(run.err, "quillmark-cli: " + command + ": " + path + ": ");
        EXPECT_NE(failed.find(reason), std::string::npos) << run.err;
    }
    EXPECT_EQ(Count(dry.out, "would fail: "), static_cast<int>(c.failing.size())) << dry.out;
    EXPECT_EQ(Count(run.err, "quillmark-cli: " + command + ": "), static_cast<int>(c.failing.size())) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cli, DryRunForeseesTheRunTest, ::testing::Values(
    ForeseenCase{"strip_of_another_users_readable_file", true, true,
                 [](const Folder& f) {
                     return std::vector<std::string>{"strip", f.File("root.mp3", kAudio + OldTag(), 0644),
                                                     f.File("own.mp3", kAudio + OldTag(), 0644, true)};
                 },
                 {{"root.mp3", "Permission denied"}}},
    // The tag is cut in place: no folder the user may write is needed.
    ForeseenCase{"strip_in_a_folder_the_user_cannot_write", true, false,
                 [](const Folder& f) {
                     return std::vector<std::string>{"strip", f.File("own.mp3", kAudio + OldTag(), 0644, true)};
                 },
                 {}},
    ForeseenCase{"strip_of_own_read_only_file_clears_it", true, true,
                 [](const Folder& f) {
                     return std::vector<std::string>{"strip", f.File("locked.mp3", kAudio + OldTag(), 0444, true)};
                 },
                 {}},
    ForeseenCase{"tag_of_own_read_only_file", true, true,
                 [](const Folder& f) {
                     return std::vector<std::string>{"tag", f.File("locked.mp3", kAudio, 0444, true),
                                                     f.File("open.mp3", kAudio, 0644, true)};
                 },
                 {{"locked.mp3", "Permission denied"}}},
    ForeseenCase{"rename_in_a_folder_the_user_cannot_write", true, false,
                 [](const Folder& f) {
                     return std::vector<std::string>{"tag", "--translit", f.File("Ночь.mp3", kAudio, 0644, true)};
                 },
                 {{"Ночь.mp3", "not renamed: Permission denied"}}},
    ForeseenCase{"two_names_that_become_one", false, false,
                 [](const Folder& f) {
                     return std::vector<std::string>{"tag", "--translit", f.File("Ё.mp3", kAudio), f.File("Е.mp3", kAudio)};
                 },
                 {{"Е.mp3", "an earlier file of this run takes that name"}}},
    // "E Ї.mp3" and "E ї.mp3": Windows takes them for one name, as it folds the case of every
    // letter, not only ASCII ones; Linux keeps them apart.
    ForeseenCase{"two_names_that_become_one_but_for_a_cyrillic_letters_case", false, false,
                 [](const Folder& f) {
                     return std::vector<std::string>{"tag", "--translit", f.File("Ё Ї.mp3", kAudio),
                                                     f.File("Е ї.mp3", kAudio)};
                 },
                 kWindowsHost ? std::vector<std::pair<std::string, std::string>>{{"Е ї.mp3",
                                                                                  "an earlier file of this run takes that name"}}
                              : std::vector<std::pair<std::string, std::string>>{}},
    ForeseenCase{"edit_of_a_file_too_short_and_a_comment_too_long", false, false,
                 [](const Folder& f) {
                     std::string v11 = OldTag();
                     v11[125] = '\0';
                     v11[126] = 3;
                     return std::vector<std::string>{"edit", "--comment", std::string(30, 'c'),
                                                     f.File("short.mp3", PatternBytes(100)), f.File("v11.mp3", kAudio + v11),
                                                     f.File("v1.mp3", kAudio + OldTag())};
                 },
                 {{"short.mp3", "shorter than a tag (100 bytes)"}, {"v11.mp3", "holds 28"}}},
    ForeseenCase{"strip_of_a_fifo", false, false,
                 [](const Folder& f) {
                     testing::MakeFifo(f.path + "/pipe.mp3");
                     return std::vector<std::string>{"strip", f.path + "/pipe.mp3", f.File("a.mp3", kAudio + OldTag())};
                 },
                 {{"pipe.mp3", "not a regular file"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The values a settings file gives are shown before they are written, and the JSON form is the
// tag that show reads back after the run.
TEST(CliPlanTest, DryRunShowsTheTagItWouldWriteAsTextAndAsShowReadsIt)
{
    TempDir dir;
    WriteBytes(dir / "q.ini", "[ID3v1]\r\nArtist=" + Utf8ToCp1251("Кино") + "\r\nAlbum=Album \"1\"\r\n" +
                                  "Comment=Remaster\r\nYear=290\r\nGenre=17\r\nTrackNumber=9\r\n"
                                  "[ComponentState]\r\nWriteID3v11=1\r\nAppendFileName=1\r\n");
    const std::string song = dir / "05 - Звезда.mp3";
    WriteBytes(song, kAudio);
    const std::string bare = dir / "bare.mp3";
    WriteBytes(bare, kAudio + OldTag());

    const CliRun text = RunCli({"tag", "--settings=" + dir / "q.ini", "--dry-run", song});
    const CliRun json = RunCli({"tag", "--settings=" + dir / "q.ini", "--dry-run", "--json", song});
    const CliRun v1 = RunCli({"tag", "--dry-run", "--genre", "", "--comment", std::string(30, 'c'), bare});
    const CliRun v1Json = RunCli({"tag", "--dry-run", "--json", "--genre", "", "--comment", std::string(30, 'c'), bare});
    ASSERT_EQ(RunCli({"tag", "--settings=" + dir / "q.ini", song}).status, 0);
    ASSERT_EQ(RunCli({"tag", "--genre", "", "--comment", std::string(30, 'c'), bare}).status, 0);
    const CliRun shown = RunCli({"show", "--json", song});
    const CliRun v1Shown = RunCli({"show", "--json", bare});

    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, song + ": would append a tag (ID3v1.1): title \"Звезда\", artist \"Кино\", album \"Album \\\"1\\\"\", "
                               "year 1989, comment \"Remaster\", genre 17 (Rock), track 5\n"
                               "1 file(s) would be processed; nothing was changed.\n");
    EXPECT_EQ(v1.out, bare + ": would overwrite its tag (ID3v1): title \"\", artist \"\", album \"\", no year, comment \"" +
                          std::string(30, 'c') + "\", genre 255 (none)\n1 file(s) would be processed; nothing was changed.\n");
    EXPECT_EQ(json.status, 0) << json.err;
    const auto tagObject = [](const std::string& out) {
        const std::size_t begin = out.find("\"tag\": {");
        const std::size_t end = out.find('}', begin);
        return begin == std::string::npos || end == std::string::npos ? std::string("none")
                                                                       : out.substr(begin, end - begin + 1);
    };
    EXPECT_EQ(tagObject(json.out), tagObject(shown.out)) << json.out << shown.out;
    // Genre 255 and a 30-byte comment: the names and widths that differ by genre and form.
    EXPECT_EQ(tagObject(v1Json.out), tagObject(v1Shown.out)) << v1Json.out << v1Shown.out;
    EXPECT_NE(json.out.find("\"action\": \"append\", \"fails\": false"), std::string::npos) << json.out;
    EXPECT_EQ(json.out.rfind("[\n  {", 0), 0u);
    EXPECT_EQ(json.out.substr(json.out.size() - 3), "\n]\n");
}

} // namespace
} // namespace quillmark
