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

// The number a count line begins with: the dry run's "N file(s) would be processed; ...", the
// run's "N file(s) were processed successfully!"; 0 where no such line is printed (a run that
// did nothing and failed, a dry run that says "There were no MP3 files to handle!").
int CountOn(const std::string& text, const std::string& line)
{
    const std::size_t at = text.find(line);
    if (at == std::string::npos)
        return 0;
    const std::size_t start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    return std::stoi(text.substr(start, at - start));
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
    int processed;  // what both count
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
    EXPECT_EQ(CountOn(dry.out, " file(s) would be processed; nothing was changed."),
              CountOn(run.out, " file(s) were processed successfully!"))
        << dry.out << run.out;
    EXPECT_EQ(CountOn(dry.out, " file(s) would be processed; nothing was changed."), c.processed) << dry.out;
    // One line per failure, and after them how many failed.
    const std::string failedCount = "quillmark-cli: " + command + ": " + std::to_string(c.failing.size()) + " of ";
    EXPECT_EQ(Count(run.err, "quillmark-cli: " + command + ": "),
              static_cast<int>(c.failing.size()) + (c.failing.empty() ? 0 : 1)) << run.err;
    if (!c.failing.empty()) {
        EXPECT_EQ(LineOf(run.err, failedCount).rfind(failedCount, 0), 0u) << run.err;
        EXPECT_TRUE(run.err.ends_with(" file(s) failed\n")) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, DryRunForeseesTheRunTest, ::testing::Values(
    ForeseenCase{"strip_of_another_users_readable_file", true, true,
                 [](const Folder& f) {
                     return std::vector<std::string>{"strip", f.File("root.mp3", kAudio + OldTag(), 0644),
                                                     f.File("own.mp3", kAudio + OldTag(), 0644, true)};
                 },
                 {{"root.mp3", "Permission denied"}}, 1},
    // The tag is cut in place: no folder the user may write is needed.
    ForeseenCase{"strip_in_a_folder_the_user_cannot_write", true, false,
                 [](const Folder& f) {
                     return std::vector<std::string>{"strip", f.File("own.mp3", kAudio + OldTag(), 0644, true)};
                 },
                 {}, 1},
    ForeseenCase{"strip_of_own_read_only_file_clears_it", true, true,
                 [](const Folder& f) {
                     return std::vector<std::string>{"strip", f.File("locked.mp3", kAudio + OldTag(), 0444, true)};
                 },
                 {}, 1},
    ForeseenCase{"tag_of_own_read_only_file", true, true,
                 [](const Folder& f) {
                     return std::vector<std::string>{"tag", f.File("locked.mp3", kAudio, 0444, true),
                                                     f.File("open.mp3", kAudio, 0644, true)};
                 },
                 {{"locked.mp3", "Permission denied"}}, 1},
    ForeseenCase{"rename_in_a_folder_the_user_cannot_write", true, false,
                 [](const Folder& f) {
                     return std::vector<std::string>{"tag", "--translit", f.File("Ночь.mp3", kAudio, 0644, true)};
                 },
                 {{"Ночь.mp3", "not renamed: Permission denied"}}, 1},
    ForeseenCase{"two_names_that_become_one", false, false,
                 [](const Folder& f) {
                     return std::vector<std::string>{"tag", "--translit", f.File("Ё.mp3", kAudio), f.File("Е.mp3", kAudio)};
                 },
                 {{"Е.mp3", "an earlier file of this run takes that name"}}, 2},
    // "E Ї.mp3" and "E ї.mp3": Windows takes them for one name, as it folds the case of every
    // letter, not only ASCII ones; Linux keeps them apart.
    ForeseenCase{"two_names_that_become_one_but_for_a_cyrillic_letters_case", false, false,
                 [](const Folder& f) {
                     return std::vector<std::string>{"tag", "--translit", f.File("Ё Ї.mp3", kAudio),
                                                     f.File("Е ї.mp3", kAudio)};
                 },
                 kWindowsHost ? std::vector<std::pair<std::string, std::string>>{{"Е ї.mp3",
                                                                                  "an earlier file of this run takes that name"}}
                              : std::vector<std::pair<std::string, std::string>>{},
                 2},
    ForeseenCase{"edit_of_a_file_too_short_and_a_comment_too_long", false, false,
                 [](const Folder& f) {
                     std::string v11 = OldTag();
                     v11[125] = '\0';
                     v11[126] = 3;
                     return std::vector<std::string>{"edit", "--comment", std::string(30, 'c'),
                                                     f.File("short.mp3", PatternBytes(100)), f.File("v11.mp3", kAudio + v11),
                                                     f.File("v1.mp3", kAudio + OldTag())};
                 },
                 {{"short.mp3", "shorter than a tag (100 bytes)"}, {"v11.mp3", "holds 28"}}, 1},
    ForeseenCase{"strip_of_a_fifo", false, false,
                 [](const Folder& f) {
                     testing::MakeFifo(f.path + "/pipe.mp3");
                     return std::vector<std::string>{"strip", f.path + "/pipe.mp3", f.File("a.mp3", kAudio + OldTag())};
                 },
                 {{"pipe.mp3", "not a regular file"}}, 1},
    // The change is made, so the file counts; only its times are not given back.
    ForeseenCase{"tag_keeping_the_times_of_another_users_file", true, false,
                 [](const Folder& f) {
                     return std::vector<std::string>{"tag", "--preserve-time", f.File("theirs.mp3", kAudio, 0666),
                                                     f.File("own.mp3", kAudio, 0644, true)};
                 },
                 {{"theirs.mp3", "times not kept: Operation not permitted"}}, 2},
    ForeseenCase{"strip_keeping_the_times_of_another_users_file", true, false,
                 [](const Folder& f) {
                     return std::vector<std::string>{"strip", "--preserve-time",
                                                     f.File("theirs.mp3", kAudio + OldTag(), 0666),
                                                     f.File("own.mp3", kAudio + OldTag(), 0644, true)};
                 },
                 {{"theirs.mp3", "times not kept: Operation not permitted"}}, 2},
    // Cut once, it still ends in a tag: not counted by either.
    ForeseenCase{"strip_of_a_file_ending_in_two_tags", false, false,
                 [](const Folder& f) {
                     return std::vector<std::string>{"strip", f.File("twice.mp3", kAudio + OldTag() + OldTag()),
                                                     f.File("once.mp3", kAudio + OldTag())};
                 },
                 {{"twice.mp3", "still ends in a tag"}}, 1},
    ForeseenCase{"tag_of_a_file_too_short_beside_one_that_is_not", false, false,
                 [](const Folder& f) {
                     return std::vector<std::string>{"tag", f.File("short.mp3", PatternBytes(100)),
                                                     f.File("long.mp3", kAudio)};
                 },
                 {{"short.mp3", "shorter than a tag (100 bytes)"}}, 1},
    ForeseenCase{"tag_of_another_users_file_the_user_cannot_write", true, false,
                 [](const Folder& f) {
                     return std::vector<std::string>{"tag", f.File("theirs.mp3", kAudio, 0644),
                                                     f.File("own.mp3", kAudio, 0644, true)};
                 },
                 {{"theirs.mp3", "Permission denied"}}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Append-only and immutable, set as chattr sets them: nobody, root included, opens such a file for
// writing (the access test says yes to an append-only one), and no entry of such a folder is
// renamed; a tag is still cut or written in place in an append-only folder.
struct FlagCase {
    const char* name;
    bool onFolder;  // the folder's flag, else the file's
    testing::InodeFlagSet::Flag flag;
    std::vector<std::string> command;  // the words before the file
    std::string dryEnding;             // how the dry run's line about the file ends
    std::string runTold;               // the run's reason for the file; empty: no failure
};

class DryRunForeseesInodeFlagsTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(DryRunForeseesInodeFlagsTest, SameFailureSameReasonSameStatus)
{
    const FlagCase& c = GetParam();
    TempDir dir;
    const std::string folder = dir / "music";
    testing::MakeFolder(folder, 0755);
    const std::string file = folder + "/Ночь.mp3";
    WriteBytes(file, kAudio + OldTag());
    const testing::InodeFlagSet flag(c.onFolder ? folder : file, c.flag);
    if (!flag.set())
        GTEST_SKIP() << flag.reason();
    std::vector<std::string> args = c.command;
    args.push_back(file);
    std::vector<std::string> dryArgs = args;
    dryArgs.insert(dryArgs.begin() + 1, "--dry-run");

    const CliRun dry = RunCli(dryArgs);
    const CliRun run = RunCli(args);

    const int expected = c.runTold.empty() ? 0 : 1;
    EXPECT_EQ(dry.status, expected) << dry.out << dry.err;
    const std::string told = LineOf(dry.out, file + ": ");
    EXPECT_TRUE(told.ends_with(c.dryEnding)) << told;
    EXPECT_EQ(run.status, expected) << run.out << run.err;
    EXPECT_EQ(run.err, c.runTold.empty() ? ""
                                         : "quillmark-cli: " + args[0] + ": " + file + ": " + c.runTold + "\n" +
                                               "quillmark-cli: " + args[0] + ": 1 of 1 file(s) failed\n");
    EXPECT_TRUE(std::filesystem::exists(testing::HostPath(file))) << "the file keeps its name";
    if (!c.onFolder) {
        EXPECT_EQ(ReadBytes(file), kAudio + OldTag());
    }
}

const std::string kNotPermitted = "Operation not permitted";

INSTANTIATE_TEST_SUITE_P(Cli, DryRunForeseesInodeFlagsTest, ::testing::Values(
    FlagCase{"tag_of_an_append_only_file", false, testing::InodeFlagSet::AppendOnly, {"tag", "--artist", "A"},
             "would fail: " + kNotPermitted, kNotPermitted},
    FlagCase{"strip_of_an_append_only_file", false, testing::InodeFlagSet::AppendOnly, {"strip"},
             "would fail: " + kNotPermitted, kNotPermitted},
    FlagCase{"edit_and_rename_of_an_append_only_file", false, testing::InodeFlagSet::AppendOnly,
             {"edit", "--title", "T", "--translit"}, "would fail: " + kNotPermitted, kNotPermitted},
    FlagCase{"tag_of_an_immutable_file", false, testing::InodeFlagSet::Immutable, {"tag", "--artist", "A"},
             "would fail: " + kNotPermitted, kNotPermitted},
    FlagCase{"strip_of_an_immutable_file", false, testing::InodeFlagSet::Immutable, {"strip"},
             "would fail: " + kNotPermitted, kNotPermitted},
    FlagCase{"rename_in_an_append_only_folder", true, testing::InodeFlagSet::AppendOnly, {"tag", "--translit"},
             ", then would fail: not renamed: " + kNotPermitted, "tagged, not renamed: " + kNotPermitted},
    FlagCase{"rename_in_an_immutable_folder", true, testing::InodeFlagSet::Immutable, {"tag", "--translit"},
             ", then would fail: not renamed: " + kNotPermitted, "tagged, not renamed: " + kNotPermitted},
    FlagCase{"strip_in_an_append_only_folder", true, testing::InodeFlagSet::AppendOnly, {"strip"},
             "would remove its tag", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A full disk: a tag appended to a file whose last block has less than 128 bytes free needs a
// block the disk does not have; one that fits in the last block's free bytes needs none, and
// neither does a tag written over the old one. Once appended, the tags are overwritten by the edit.
TEST(CliPlanDiskFullTest, AppendThatNeedsABlockIsForeseenAndOneInTheLastBlocksRoomIsPromised)
{
    testing::SmallFileSystem disk(256 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    // The tmpfs's blocks are pages of 4096 bytes.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"whole.mp3", PatternBytes(16 * 1024)}, {"nearly.mp3", PatternBytes(4000)},
        {"exactly.mp3", PatternBytes(4096 - 128)}, {"room.mp3", kAudio}, {"tagged.mp3", kAudio + OldTag()}};
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : files) {
        WriteBytes(disk / name, bytes);
        paths.push_back(disk / name);
    }
    disk.FillUp();
    const std::vector<std::string> noRoom = {disk / "whole.mp3", disk / "nearly.mp3"};

    for (std::vector<std::string> args : {std::vector<std::string>{"tag", "--artist", "A"},
                                          std::vector<std::string>{"edit", "--title", "T"}}) {
        SCOPED_TRACE(args[0]);
        args.insert(args.end(), paths.begin(), paths.end());
        std::vector<std::string> dryArgs = args;
        dryArgs.insert(dryArgs.begin() + 1, "--dry-run");

        const CliRun dry = RunCli(dryArgs);
        const CliRun run = RunCli(args);

        EXPECT_EQ(dry.status, 1) << dry.out << dry.err;
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        std::string failures;
        for (const std::string& path : noRoom) {
            EXPECT_EQ(LineOf(dry.out, path + ": "), path + ": would fail: " + testing::NoSpaceText());
            failures += "quillmark-cli: " + args[0] + ": " + path + ": " + testing::NoSpaceText() + "\n";
        }
        EXPECT_EQ(Count(dry.out, "would fail: "), 2) << dry.out;
        EXPECT_EQ(Count(dry.out, args[0] == "tag" ? ": would append a tag" : ": would overwrite its tag"),
                  args[0] == "tag" ? 2 : 3) << dry.out;
        EXPECT_EQ(run.err, failures + "quillmark-cli: " + args[0] + ": 2 of 5 file(s) failed\n");
        EXPECT_EQ(run.out, "3 file(s) were processed successfully!\n");
    }
    EXPECT_EQ(ReadBytes(disk / "whole.mp3"), files[0].second);
    EXPECT_EQ(ReadBytes(disk / "nearly.mp3"), files[1].second);
    for (const char* name : {"exactly.mp3", "room.mp3", "tagged.mp3"}) {
        const std::string tail = ReadBytes(disk / name).substr(ReadBytes(disk / name).size() - 128);
        EXPECT_EQ(tail.substr(0, 4), "TAGT") << name << ": tagged, then titled";
    }
}

// One block left on the disk, and two files that need a block each for their tags: the first
// takes it, and the dry run counts it taken, as the run finds it taken, so that the second's
// append is foreseen to fail as it then fails.
TEST(CliPlanDiskFullTest, EarlierAppendsOfTheRunTakeTheirBlocks)
{
    testing::SmallFileSystem disk(256 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    const std::string first = disk / "first.mp3", second = disk / "second.mp3", third = disk / "third.mp3";
    const std::string whole = PatternBytes(16 * 1024);
    for (const std::string& path : {first, second})
        WriteBytes(path, whole);
    WriteBytes(third, kAudio);  // room in its last block
    disk.FillUp();
    // Give back the filler's last block, whole: the disk has one block free.
    const std::filesystem::path filler = testing::HostPath(disk / "filler");
    const auto blocks = (std::filesystem::file_size(filler) + 4095) / 4096;
    std::filesystem::resize_file(filler, (blocks - 1) * 4096);

    const std::vector<std::string> args = {"tag", "--artist", "A", first, second, third};
    std::vector<std::string> dryArgs = args;
    dryArgs.insert(dryArgs.begin() + 1, "--dry-run");
    const CliRun dry = RunCli(dryArgs);
    const CliRun run = RunCli(args);

    EXPECT_EQ(dry.status, 1) << dry.out << dry.err;
    EXPECT_EQ(LineOf(dry.out, first + ": ").rfind(first + ": would append a tag", 0), 0u) << dry.out;
    EXPECT_EQ(LineOf(dry.out, second + ": "), second + ": would fail: " + testing::NoSpaceText());
    EXPECT_EQ(LineOf(dry.out, third + ": ").rfind(third + ": would append a tag", 0), 0u) << dry.out;
    EXPECT_EQ(CountOn(dry.out, " file(s) would be processed; nothing was changed."), 2) << dry.out;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quillmark-cli: tag: " + second + ": " + testing::NoSpaceText() +
                           "\nquillmark-cli: tag: 1 of 3 file(s) failed\n");
    EXPECT_EQ(run.out, "2 file(s) were processed successfully!\n");
    EXPECT_EQ(ReadBytes(first).size(), whole.size() + 128);
    EXPECT_EQ(ReadBytes(second), whole);
}

// One file under two names in one batch, with a transliterating rename: the first name tags and
// renames it, and the second, spelled through its folder or a link, then names the entry renamed
// away, which both the dry run and the run skip as done. A second hard link is another entry of
// the file: it is tagged again and renamed too. The dry run says what the run does, name by name,
// with the run's count.
TEST(CliPlanTest, OneFileUnderTwoNamesIsForeseenAsTheRunDoesIt)
{
    struct Row {
        const char* name;
        const char* second;                      // the second name, in the folder
        std::function<void(const std::string&)> make;  // makes it, given the folder
        const char* secondDone;                  // the second name's dry-run text begins so
        int processed;
        std::vector<std::string> after;          // the folder's entries after the run
    };
    const std::string skipped = "skipped, already tagged and renamed under an earlier name of this run";
    const std::vector<Row> rows = {
        {"through_its_folder", "./Ёж.mp3", [](const std::string&) {}, skipped.c_str(), 1, {"Ezh.mp3"}},
        {"through_a_link", "ссылка.mp3",
         [](const std::string& folder) { std::filesystem::create_symlink("Ёж.mp3", folder + "/ссылка.mp3"); },
         skipped.c_str(), 1, {"Ezh.mp3", "ссылка.mp3"}},
        {"second_hard_link", "Щука.mp3",
         [](const std::string& folder) {
             std::filesystem::create_hard_link(folder + "/Ёж.mp3", folder + "/Щука.mp3");
         },
         "would overwrite its tag", 2, {"Ezh.mp3", "Schuka.mp3"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (kWindowsHost && std::string(row.name) != "through_its_folder")
            continue;  // links only for an administrator
        TempDir dir;
        const std::string first = dir / "Ёж.mp3";
        const std::string second = dir / row.second;
        WriteBytes(first, kAudio);
        row.make(dir.path());

        const CliRun dry = RunCli({"tag", "--dry-run", "--translit", "--artist", "A", first, second});
        const CliRun run = RunCli({"tag", "--translit", "--artist", "A", first, second});

        EXPECT_EQ(dry.status, 0) << dry.out << dry.err;
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(LineOf(dry.out, first + ": would append a tag").find("then rename it to \"Ezh.mp3\""),
                  std::string::npos)
            << dry.out;
        EXPECT_EQ(LineOf(dry.out, second + ": ").rfind(second + ": " + row.secondDone, 0), 0u) << dry.out;
        if (std::string(row.secondDone) == skipped)
            EXPECT_EQ(run.err, "quillmark-cli: tag: " + second + ": " + skipped + "\n");
        else
            EXPECT_EQ(run.err, "");
        EXPECT_EQ(CountOn(dry.out, " file(s) would be processed; nothing was changed."), row.processed) << dry.out;
        EXPECT_EQ(CountOn(run.out, " file(s) were processed successfully!"), row.processed) << run.out;
        EXPECT_EQ(testing::FolderEntries(dir.path()), row.after);
        EXPECT_EQ(ReadBytes(dir / "Ezh.mp3").size(), kAudio.size() + 128) << "tagged once, or over its own tag";
    }
}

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
