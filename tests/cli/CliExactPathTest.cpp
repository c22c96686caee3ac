// SPDX-License-Identifier: MIT
// The file a walk lists is the file the job opens, and a path names the file it spells: names
// Windows' old path rules change (a trailing dot, a device name such as con.mp3) and paths past
// its 260 characters. On Linux these are ordinary names and paths, and must stay so.
#include "cli/CliRunner.h"
#include "platform/FileSystem.h"

#include "platform/HostSystem.h"
#include "support/FileChecks.h"
#include "support/NamedRows.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::CliRun;
using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::RunCli;
using testing::TempDir;

const std::string kAudio = PatternBytes(1000);

// The path in a form the test's own standard library passes to the system as it stands: on
// Windows "\\?\" and the absolute path with "\", where "dir." and "con.mp3" keep their meaning.
std::string Exact(std::string path)
{
    if (!kWindowsHost)
        return path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return "\\\\?\\" + path;
}

void MakeTagged(const std::string& path)
{
    testing::WriteBytes(Exact(path), kAudio + OldTag());
}

void MakeFolder(const std::string& path)
{
    std::filesystem::create_directory(testing::HostPath(Exact(path)));
}

struct ExactCase {
    const char* name;
    std::vector<std::string> folders;  // made in this order, under the test's folder
    std::vector<std::string> files;    // tagged mp3 files there
    std::vector<std::string> operands; // after "strip" ("--recursive" added for a folder)
};

// Removes what a row made through the exact forms, files first, then folders deepest first, before
// the temporary folder goes: the standard library's own walk would turn "dir." into "dir".
class MadeByRow {
public:
    MadeByRow(const TempDir& dir, const ExactCase& row) : dir_(dir), row_(row) {}
    ~MadeByRow()
    {
        std::error_code ignored;
        for (const std::string& file : row_.files)
            std::filesystem::remove(testing::HostPath(Exact(dir_ / file)), ignored);
        for (auto folder = row_.folders.rbegin(); folder != row_.folders.rend(); ++folder)
            std::filesystem::remove(testing::HostPath(Exact(dir_ / *folder)), ignored);
    }
    MadeByRow(const MadeByRow&) = delete;
    MadeByRow& operator=(const MadeByRow&) = delete;

private:
    const TempDir& dir_;
    const ExactCase& row_;
};

class CliExactPathTest : public ::testing::TestWithParam<ExactCase> {};

TEST_P(CliExactPathTest, EveryListedFileIsTheOneStripped)
{
    const ExactCase& row = GetParam();
    TempDir dir;
    const MadeByRow cleanup(dir, row);
    for (const std::string& folder : row.folders)
        MakeFolder(dir / folder);
    for (const std::string& file : row.files)
        MakeTagged(dir / file);
    std::vector<std::string> args{"strip", "--recursive"};
    for (const std::string& operand : row.operands)
        args.push_back(dir / operand);

    const CliRun run = RunCli(args);

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, std::to_string(row.files.size()) + " file(s) were processed successfully! ID3 tags are removed.\n")
        << run.err;
    for (const std::string& file : row.files)
        EXPECT_TRUE(testing::HoldsBytes(Exact(dir / file), kAudio)) << file;
}

const std::string kLongName(245, 'l');

INSTANTIATE_TEST_SUITE_P(Paths, CliExactPathTest, ::testing::Values(
    ExactCase{"trailing_dot_folder_opened_as_its_twin", {"top", "top/dir.", "top/dir"},
              {"top/dir./x.mp3", "top/dir/x.mp3"}, {"top"}},
    ExactCase{"trailing_blank_and_dots_dropped", {"top", "top/dir ", "top/dir.."}, {"top/dir /x.mp3", "top/dir../x.mp3"}, {"top"}},
    ExactCase{"device_names_left_out_of_a_walk", {"top"}, {"top/a.mp3", "top/aux.mp3", "top/con.mp3", "top/nul.mp3"}, {"top"}},
    ExactCase{"device_names_named_directly_invalid_handle", {}, {"con.mp3", "nul.mp3"}, {"con.mp3", "nul.mp3"}},
    ExactCase{"folder_past_260_characters_has_no_files", {kLongName}, {kLongName + "/x.mp3"}, {kLongName}},
    ExactCase{"dot_dot_folded_past_a_trailing_dot", {"top", "top/dir.", "top/dir"}, {"top/dir/x.mp3"},
              {"top/dir./../dir/x.mp3"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The test's current folder for a while; the program started meanwhile inherits it.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& folder) : saved_(testing::Utf8Path(std::filesystem::current_path()))
    {
        EXPECT_NO_THROW(SetCurrentFolder(folder));
    }
    ~CurrentFolder() { EXPECT_NO_THROW(SetCurrentFolder(saved_)); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::string saved_;
};

// A relative folder of 245 characters (past 260 with the current folder before it), one with
// ".." in it, and the "\\?\" form of a long folder, as a user types them.
TEST(CliExactPathFormsTest, LongRelativeAndPrefixedFoldersAreWalked)
{
    TempDir dir;
    MakeFolder(dir / "top");
    MakeFolder(dir / kLongName);
    const std::string song = dir / (kLongName + "/x.mp3");
    std::vector<std::string> forms{kLongName, "top/../" + kLongName, "./" + kLongName + "/."};
    if (kWindowsHost)
        forms.push_back(Exact(dir / kLongName));
    const ExactCase made{"", {"top", kLongName}, {kLongName + "/x.mp3"}, {}};
    const MadeByRow cleanup(dir, made);
    const CurrentFolder inside(dir.path());
    for (const std::string& form : forms) {
        MakeTagged(song);
        const CliRun run = RunCli({"strip", "--recursive", form});
        EXPECT_EQ(run.status, 0) << form << ": " << run.err;
        EXPECT_EQ(run.out, "1 file(s) were processed successfully! ID3 tags are removed.\n") << form << ": " << run.err;
        EXPECT_TRUE(testing::HoldsBytes(Exact(song), kAudio)) << form;
    }
}

} // namespace
} // namespace quillmark
