// SPDX-License-Identifier: MIT
// A stripped file is still the file it was: the same owner, group, mode, access lists and
// extended attributes, the same holes (the same names: StrippedFileLinksTest). Access lists and attributes
// are set and read with the system's own tools (setfacl, getfacl, setfattr, getfattr), and the
// strip runs as the ordinary user whose music it is.
#include "tagstore/ID3v1Tag.h"

#include "support/NamedRows.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmark {
namespace {

using testing::FolderEntries;
using testing::HoldsBytes;
using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::ReadBytes;
using testing::TempDir;
using testing::UnprivilegedChild;
using testing::WriteBytes;

constexpr uid_t kUser = UnprivilegedChild::kUser;
constexpr gid_t kUserGroup = UnprivilegedChild::kGroup;

// What a shell command printed, and whether it succeeded.
struct Output {
    bool ok = false;
    std::string text;
};

Output Shell(const std::string& command)
{
    Output output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return output;
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.text.append(buffer.data(), got);
    output.ok = ::pclose(pipe) == 0;
    return output;
}

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

// The access list and every extended attribute, as the tools print them, without the file's name.
std::string AccessListOf(const std::string& path)
{
    return Shell("getfacl --omit-header --absolute-names " + Quoted(path)).text;
}

std::string AttributesOf(const std::string& path)
{
    return Shell("getfattr --absolute-names --dump --match=- --encoding=hex " + Quoted(path) + " | tail -n +2").text;
}

struct stat StatOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throw std::runtime_error("cannot stat " + path);
    return info;
}

// Empty when this machine can set access lists and user attributes on files in folder.
std::string MetadataUnavailable(const std::string& folder)
{
    const std::string probe = folder + "/probe";
    WriteBytes(probe, "");
    const bool acl = Shell("setfacl -m u:65534:r " + Quoted(probe)).ok;
    const bool xattr = Shell("setfattr -n user.probe -v 1 " + Quoted(probe)).ok;
    ::unlink(probe.c_str());
    if (!acl || !xattr)
        return "setfacl or setfattr is missing, or the file system has no access lists or user attributes";
    return {};
}

// Strips the file as the unprivileged user, or as this process (root) when asRoot.
std::string StripAs(bool asRoot, const std::string& path)
{
    if (asRoot)
        return RemoveTag(path) ? "removed" : "kept";
    return UnprivilegedChild::Run([&] { return std::string(RemoveTag(path) ? "removed" : "kept"); });
}

struct Stripper {
    const char* name;
    bool asRoot;
};

class KeepsMetadataTest : public ::testing::TestWithParam<Stripper> {};

// The user's own file, in the user's own folder, with everything a file can carry: an access list
// that gives another user write access (so that its mask, not the owning group, makes the mode's
// group bits), attributes of the user's namespace, and the set-group-id bit.
TEST_P(KeepsMetadataTest, StrippedFileCarriesEverythingTheOriginalHad)
{
    SKIP_WITHOUT_UNPRIVILEGED_CHILD();
    TempDir dir;
    if (const std::string why = MetadataUnavailable(dir.path()); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(::chown(dir.path().c_str(), kUser, kUserGroup), 0);
    ::chmod(dir.path().c_str(), 0755);
    const std::string path = dir / "a.mp3";
    WriteBytes(path, PatternBytes(70000) + OldTag());
    ASSERT_EQ(::chown(path.c_str(), kUser, kUserGroup), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(Shell("setfacl -m u:0:rw,g::r,o::- " + Quoted(path)).ok);
    ASSERT_TRUE(Shell("setfattr -n user.rating -v 5 " + Quoted(path)).ok);
    ASSERT_TRUE(Shell("setfattr -n user.origin -v 0x00ff00 " + Quoted(path)).ok);
    ASSERT_EQ(::chmod(path.c_str(), 02660), 0);  // group bits = the mask rw; the owning group has r
    const std::string accessList = AccessListOf(path);
    const std::string attributes = AttributesOf(path);
    ASSERT_NE(accessList.find("group::r--"), std::string::npos) << accessList;
    ASSERT_NE(attributes.find("user.rating"), std::string::npos) << attributes;

    EXPECT_EQ(StripAs(GetParam().asRoot, path), "removed");

    EXPECT_TRUE(HoldsBytes(path, PatternBytes(70000)));
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_uid, kUser);
    EXPECT_EQ(after.st_gid, kUserGroup);
    EXPECT_EQ(after.st_mode & 07777, 02660u) << "mode and set-group-id bit";
    EXPECT_EQ(AccessListOf(path), accessList) << "the owning group must not gain write access";
    EXPECT_EQ(AttributesOf(path), attributes);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"a.mp3"});
}

INSTANTIATE_TEST_SUITE_P(Strippers, KeepsMetadataTest,
                         ::testing::Values(Stripper{"by_its_owner", false}, Stripper{"by_root", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A new file in a folder with a default access list inherits it; the stripped file must not
// gain an access list that the original did not have.
TEST(KeepsMetadataTest, StrippedFileDoesNotTakeTheFoldersDefaultAccessList)
{
    TempDir dir;
    if (const std::string why = MetadataUnavailable(dir.path()); !why.empty())
        GTEST_SKIP() << why;
    const std::string path = dir / "a.mp3";
    WriteBytes(path, PatternBytes(5000) + OldTag());
    ::chmod(path.c_str(), 0644);
    ASSERT_TRUE(Shell("setfacl -d -m u:65534:rwx,g::rwx,o::rwx " + Quoted(dir.path())).ok);
    const std::string accessList = AccessListOf(path);

    EXPECT_TRUE(RemoveTag(path));

    EXPECT_TRUE(HoldsBytes(path, PatternBytes(5000)));
    EXPECT_EQ(AccessListOf(path), accessList);
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0644u);
    EXPECT_EQ(AttributesOf(path), "") << "no attribute at all, an inherited access list included";
}

// A file the user may write but does not own, or of a group the user is not in: owner, group and
// mode stay whatever they were.
struct ForeignFile {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    uid_t folderOwner;
    gid_t folderGroup;
    mode_t folderMode;
};

class KeepsOwnerTest : public ::testing::TestWithParam<ForeignFile> {};

TEST_P(KeepsOwnerTest, FileTheUserMayWriteButNotGiveAwayKeepsItsOwner)
{
    SKIP_WITHOUT_UNPRIVILEGED_CHILD();
    const ForeignFile& c = GetParam();
    TempDir dir;
    ASSERT_EQ(::chown(dir.path().c_str(), c.folderOwner, c.folderGroup), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), c.folderMode), 0);
    const std::string path = dir / "a.mp3";
    WriteBytes(path, PatternBytes(40000) + OldTag());
    ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    const ino_t inode = StatOf(path).st_ino;

    EXPECT_EQ(StripAs(false, path), "removed");

    EXPECT_TRUE(HoldsBytes(path, PatternBytes(40000)));
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.group);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_ino, inode);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"a.mp3"});
}

INSTANTIATE_TEST_SUITE_P(Files, KeepsOwnerTest, ::testing::Values(
    ForeignFile{"group_writable_file_of_another_user", 0, kUserGroup, 0664, 0, kUserGroup, 0775},
    ForeignFile{"another_users_file_in_a_sticky_shared_folder", 0, 0, 0666, 0, 0, 01777},
    // (A set-group-id bit would go here whatever the program did: the system clears it when a
    // user outside the file's group writes or truncates the file.)
    ForeignFile{"own_file_of_a_group_the_user_is_not_in", kUser, 0, 0664, kUser, kUserGroup, 0755}),
    [](const auto& info) { return std::string(info.param.name); });

// 1 GiB apparent, a few hundred kilobytes on the disk: the stripped file has its holes still.
TEST(KeepsHolesTest, SparseFileStaysSparse)
{
    TempDir dir;
    const std::string path = dir / "a.mp3";
    constexpr off_t kApparent = off_t{1} << 30;
    const std::string head = PatternBytes(100000);
    const std::string middle = PatternBytes(70000).substr(1000);
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
        ASSERT_EQ(::pwrite(fd, middle.data(), middle.size(), kApparent / 2), static_cast<ssize_t>(middle.size()));
        const std::string tag = OldTag();
        ASSERT_EQ(::pwrite(fd, tag.data(), tag.size(), kApparent - 128), 128);
        ::close(fd);
    }
    if (StatOf(path).st_blocks * 512 > 4 * 1024 * 1024)
        GTEST_SKIP() << "this file system does not keep holes";

    EXPECT_TRUE(RemoveTag(path));

    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_size, kApparent - 128);
    EXPECT_LT(after.st_blocks * 512, 4 * 1024 * 1024) << "the holes were filled";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string bytes(head.size(), '\0');
    ASSERT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    EXPECT_TRUE(bytes == head);
    bytes.assign(middle.size() + 2, '\0');
    ASSERT_EQ(::pread(fd, bytes.data(), bytes.size(), kApparent / 2 - 1), static_cast<ssize_t>(bytes.size()));
    EXPECT_TRUE(bytes == std::string(1, '\0') + middle + std::string(1, '\0'));
    bytes.assign(256, 'x');
    ASSERT_EQ(::pread(fd, bytes.data(), bytes.size(), kApparent - 128 - 256), 256);
    EXPECT_EQ(bytes, std::string(256, '\0')) << "the hole before the old tag ends the file";
    ::close(fd);
}

// Another user's read-only file that others may write: the clear of read-only before the cut is
// refused (only the owner may change the mode), and the removal answers with the open's own
// reason instead of raising the clear's, the file left as it was.
TEST(StrippedFileAttributesTest, AClearOfReadOnlyTheSystemRefusesIsAnsweredByTheOpen)
{
    SKIP_WITHOUT_UNPRIVILEGED_CHILD();
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string path = dir / "theirs.mp3";
    WriteBytes(path, PatternBytes(1000) + OldTag());
    ASSERT_EQ(::chmod(path.c_str(), 0466), 0);

    const std::string answer = UnprivilegedChild::Run([&] {
        const ChangeResult result = RemoveTag(path);
        return std::to_string(result.kind) + ": " + result.failure;
    });

    EXPECT_EQ(answer, std::to_string(ChangeResult::Failed) + ": the file is read-only");
    EXPECT_TRUE(HoldsBytes(path, PatternBytes(1000) + OldTag()));
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0466u);
}

} // namespace
} // namespace quillmark
