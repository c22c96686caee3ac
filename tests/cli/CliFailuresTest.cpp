// SPDX-License-Identifier: MIT
// quillmark-cli tells the truth: a line on standard error for each file it could not do, a count of
// only what was done, exit status 1 when anything failed, and 2 for a settings file it cannot read.
// The faults are real: a full tmpfs, a folder another user may not write, a FIFO, /dev/null, a
// dangling link, a settings file that is a folder or that the user may not read. A query (detect)
// answers for a file the user may read but not write.
#include "cli/CliRunner.h"

#include "platform/HostSystem.h"
#include "text/TextCodec.h"
#include "support/RealFaults.h"
#include "support/TempDir.h"

#include <filesystem>
#include <span>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quillmark {
namespace {

using testing::CliRun;
using testing::HoldsBytes;
using testing::ModeOf;
using testing::OldTag;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::RunCli;
using testing::SmallFileSystem;
using testing::TempDir;
using testing::UnprivilegedChild;
using testing::WriteBytes;

// Runs the built command-line program as a child process and checks its exit status, its output
// and the bytes left on disk. A test first lays out files in a folder or small file system of its
// own, then starts the program through RunCli, or through RunCliAsNobody where permissions must
// bite. Comparing the files afterwards matters as much as the messages, since a failed command
// must leave its input whole. The tests share no state but the constant kAudio, the body that a
// stripped file must equal again.
const std::string kAudio = PatternBytes(1000);

// quillmark-cli as the unprivileged user "nobody", through setpriv.
CliRun RunCliAsNobody(const std::vector<std::string>& args)
{
    std::vector<std::string> words{"--reuid=" + std::to_string(UnprivilegedChild::kUser),
                                   "--regid=" + std::to_string(UnprivilegedChild::kGroup), "--clear-groups",
                                   testing::CliForAnyUser()};
    words.insert(words.end(), args.begin(), args.end());
    return RunCli(words, "/usr/bin/setpriv");
}

// Returns the last 128 bytes, the place of an ID3v1 tag: for a file of 1128 bytes it cuts at
// offset 1000. The file must hold at least 128 bytes, because a smaller size wraps in the unsigned
// subtraction and substr throws std::out_of_range.
std::string Tail(const std::string& path)
{
    const std::string bytes = ReadBytes(path);
    return bytes.substr(bytes.size() - 128);
}

TEST(CliStripFailuresTest, EachPathThatIsNoFileToCutIsToldAndOnlyTheRestCounted)
{
    if (kWindowsHost)
        GTEST_SKIP() << "Windows has no FIFO in a folder, no /dev/null path and (under Wine) no symbolic link";
    TempDir dir;
    WriteBytes(dir / "ok.mp3", kAudio + OldTag());
    ASSERT_TRUE(testing::MakeFifo(dir / "pipe.mp3"));
    std::filesystem::create_symlink(dir / "gone.mp3", dir / "link.mp3");

    const CliRun run = RunCli({"strip", dir / "pipe.mp3", dir / "ok.mp3", "/dev/null", dir / "link.mp3"});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "1 file(s) were processed successfully! ID3 tags are removed.\n");
    EXPECT_EQ(run.err, "quillmark-cli: strip: " + dir / "pipe.mp3" + ": not a regular file\n" +
                           "quillmark-cli: strip: /dev/null: not a regular file\n" + "quillmark-cli: strip: " +
                           dir / "link.mp3" + ": No such file or directory\n" +
                           "quillmark-cli: strip: 3 of 4 file(s) failed\n");
    EXPECT_EQ(ReadBytes(dir / "ok.mp3"), kAudio);
}

TEST(CliStripFailuresTest, NameOf255BytesWithoutExtensionLosesItsTag)
{
    TempDir dir;
    // 255 bytes is the usual limit for one name on Linux, so a helper file named by adding a
    // suffix to this name could not be created.
    const std::string path = dir / std::string(255, 'n');
    WriteBytes(path, kAudio + OldTag());

    const CliRun run = RunCli({"strip", path});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(path), kAudio);
}

TEST(CliDiskFullTest, RemovalOnAFullDiskIsDoneAndAnAppendThatDoesNotFitIsNot)
{
    SmallFileSystem disk(256 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    const std::string audio = PatternBytes(160 * 1024);
    WriteBytes(disk / "large.mp3", audio + OldTag());
    const std::string bare = PatternBytes(16 * 1024);
    WriteBytes(disk / "bare.mp3", bare);

    disk.FillUp();
    const CliRun strip = RunCli({"strip", disk / "large.mp3"});
    disk.FillUp();  // again: the cut gave a block back
    const CliRun tag = RunCli({"tag", "--artist", "A", disk / "bare.mp3"});

    EXPECT_EQ(strip.status, 0);
    EXPECT_EQ(strip.out, "1 file(s) were processed successfully! ID3 tags are removed.\n");
    EXPECT_EQ(strip.err, "");
    EXPECT_TRUE(HoldsBytes(disk / "large.mp3", audio));
    EXPECT_EQ(tag.status, 1);
    EXPECT_EQ(tag.out, "");
    EXPECT_EQ(tag.err, "quillmark-cli: tag: " + disk / "bare.mp3" + ": " + testing::NoSpaceText() +
                           "\nquillmark-cli: tag: 1 of 1 file(s) failed\n");
    EXPECT_TRUE(HoldsBytes(disk / "bare.mp3", bare));
}

TEST(CliFolderTest, FolderTheUserCannotWriteFailsTheRenameButNotTheRemoval)
{
    if (kWindowsHost)
        GTEST_SKIP() << testing::kNoFolderWriteBitsOnWindows;
    SKIP_WITHOUT_UNPRIVILEGED_CHILD();
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string tagged = dir / "a.mp3";
    const std::string cyrillic = dir / "Ночь.mp3";
    WriteBytes(tagged, kAudio + OldTag());
    WriteBytes(cyrillic, kAudio);
    for (const std::string& path : {tagged, cyrillic})
        ASSERT_EQ(::chown(path.c_str(), UnprivilegedChild::kUser, UnprivilegedChild::kGroup), 0);

    const CliRun strip = RunCliAsNobody({"strip", tagged});
    const CliRun tag = RunCliAsNobody({"tag", "--translit", cyrillic});

    EXPECT_EQ(strip.status, 0);
    EXPECT_EQ(strip.out, "1 file(s) were processed successfully! ID3 tags are removed.\n");
    EXPECT_EQ(strip.err, "");
    EXPECT_EQ(ReadBytes(tagged), kAudio);
    EXPECT_EQ(tag.status, 1);
    EXPECT_EQ(tag.out, "1 file(s) were processed successfully!\n") << "tagged, so processed";
    EXPECT_EQ(tag.err, "quillmark-cli: tag: " + cyrillic + ": tagged, not renamed: Permission denied\n"
                       "quillmark-cli: tag: 1 of 1 file(s) failed\n");
    EXPECT_EQ(ReadBytes(cyrillic).size(), kAudio.size() + 128);
}

// Bytes that detect labels "Lame, VBR" and "Xing, CBR", and that its read-write open would refuse
// under the read-only attribute.
std::string LameVbrBytes()
{
    std::string bytes = PatternBytes(2000);
    bytes.replace(36, 4, "Xing");
    bytes.replace(156, 4, "LAME");
    return bytes;
}

std::string XingCbrBytes()
{
    std::string bytes = PatternBytes(2000);
    bytes.replace(0, 2, "\xFF\xFB");
    return bytes;
}

TEST(CliDetectAccessTest, ReadOnlyFileGetsItsLabel)
{
    TempDir dir;
    const std::string locked = dir / "locked.mp3";
    WriteBytes(locked, LameVbrBytes());
    ASSERT_EQ(testing::SetMode(locked, 0444), 0);

    const CliRun run = RunCli({"detect", locked});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, locked + "\tLame, VBR  (no MPEG audio found)\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ModeOf(locked), 0444u);
    EXPECT_EQ(ReadBytes(locked), LameVbrBytes());
}

// As a user without root's rights: the user's own file with the read-only attribute, and a file
// of another user that the user may read but not write.
TEST(CliDetectAccessTest, UserGetsTheLabelsOfFilesTheUserMayOnlyRead)
{
    if (kWindowsHost)
        GTEST_SKIP() << "Windows has no other user to run the program as here";
    SKIP_WITHOUT_UNPRIVILEGED_CHILD();
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string own = dir / "own-locked.mp3";
    const std::string others = dir / "root's.mp3";
    WriteBytes(own, LameVbrBytes());
    WriteBytes(others, XingCbrBytes());
    ASSERT_EQ(::chown(own.c_str(), UnprivilegedChild::kUser, UnprivilegedChild::kGroup), 0);
    ASSERT_EQ(::chmod(own.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(others.c_str(), 0644), 0);

    const CliRun run = RunCliAsNobody({"detect", own, others});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, own + "\tLame, VBR  (no MPEG audio found)\n" + others + "\tXing, CBR  (no MPEG audio found)\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ModeOf(own), 0444u);
    EXPECT_EQ(ModeOf(others), 0644u);
    EXPECT_EQ(ReadBytes(own), LameVbrBytes());
    EXPECT_EQ(ReadBytes(others), XingCbrBytes());
}

TEST(CliTranslitTest, LatinNameTakenIsToldAndTheFileCountsAsTagged)
{
    TempDir dir;
    const std::string cyrillic = dir / "Ночь.mp3";
    const std::string plain = dir / "Track.mp3";
    WriteBytes(cyrillic, kAudio);
    WriteBytes(plain, kAudio);
    WriteBytes(dir / "Noch'.mp3", "taken");

    const CliRun run = RunCli({"tag", "--translit", cyrillic, plain});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "2 file(s) were processed successfully!\n");
    EXPECT_EQ(run.err, "quillmark-cli: tag: " + cyrillic + ": tagged, not renamed: a file of that name exists\n"
                       "quillmark-cli: tag: 1 of 2 file(s) failed\n")
        << "a name that needs no change is no failure";
    EXPECT_EQ(ReadBytes(dir / "Noch'.mp3"), "taken");
}

// A transliterated name may be as long as the folder's file system takes, 255 bytes, and no
// longer. "Щ" (two bytes) becomes "Sch" (three): 50 of them and the padding land the new name at
// exactly 255 and 256 bytes while the old names are shorter. The dry run foresees what the run does.
TEST(CliTranslitTest, NewNameOf255BytesIsTakenAnd256IsTooLong)
{
    TempDir dir;
    std::string letters;
    std::string latin;
    for (int i = 0; i < 50; ++i) {
        letters += "Щ";
        latin += "Sch";
    }
    const std::string fits = dir / (letters + std::string(101, 'a') + ".mp3");
    const std::string tooLong = dir / (letters + std::string(102, 'b') + ".mp3");
    const std::string fitsName = latin + std::string(101, 'a') + ".mp3";
    ASSERT_EQ(fitsName.size(), 255u);
    WriteBytes(fits, kAudio);
    WriteBytes(tooLong, kAudio);

    const CliRun dry = RunCli({"tag", "--dry-run", "--translit", fits, tooLong});
    const CliRun run = RunCli({"tag", "--translit", fits, tooLong});

    const std::string record = ": would append a tag (ID3v1): title \"\", artist \"\", album \"\", no year, "
                               "comment \"\", genre 255 (none), then ";
    EXPECT_EQ(dry.status, 1);
    EXPECT_EQ(dry.out, fits + record + "rename it to \"" + fitsName + "\"\n" + tooLong + record +
                           "would fail: not renamed: File name too long\n2 file(s) would be processed; nothing was changed.\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "2 file(s) were processed successfully!\n");
    EXPECT_EQ(run.err, "quillmark-cli: tag: " + tooLong + ": tagged, not renamed: File name too long\n"
                       "quillmark-cli: tag: 1 of 2 file(s) failed\n");
    EXPECT_EQ(ReadBytes(dir / fitsName).size(), kAudio.size() + 128) << "renamed to its 255-byte name";
    EXPECT_EQ(ReadBytes(tooLong).size(), kAudio.size() + 128) << "tagged under its old name";
}

TEST(CliShortFileTest, SaysTheFileIsShorterThanATag)
{
    TempDir dir;
    WriteBytes(dir / "short.mp3", PatternBytes(100));

    const CliRun tag = RunCli({"tag", dir / "short.mp3"});
    const CliRun dryRun = RunCli({"tag", "--dry-run", dir / "short.mp3"});

    EXPECT_EQ(tag.status, 1);
    EXPECT_NE(tag.err.find(dir / "short.mp3"), std::string::npos) << tag.err;
    EXPECT_NE(tag.err.find("shorter than a tag (100 bytes)"), std::string::npos) << tag.err;
    EXPECT_EQ(dryRun.status, 1);
    // A dry run reports the expected failure on standard output, and the closing line shows that
    // the short file was not counted.
    EXPECT_EQ(dryRun.out, dir / "short.mp3" + ": would fail: shorter than a tag (100 bytes)\n" +
                              "There were no MP3 files to handle!\n");
    EXPECT_EQ(ReadBytes(dir / "short.mp3"), PatternBytes(100));
}

TEST(CliDryRunTest, StripSaysWhichPathsWouldFailAndExitsWith1)
{
    if (kWindowsHost)
        GTEST_SKIP() << "Windows keeps no FIFO in a folder (its named pipes live apart)";
    TempDir dir;
    WriteBytes(dir / "ok.mp3", kAudio + OldTag());
    ASSERT_TRUE(testing::MakeFifo(dir / "pipe.mp3"));

    const CliRun run = RunCli({"strip", "--dry-run", dir / "ok.mp3", dir / "pipe.mp3"});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, dir / "ok.mp3" + ": would remove its tag\n" + dir / "pipe.mp3" +
                           ": would fail: not a regular file\n1 file(s) would be processed; nothing was changed.\n");
    EXPECT_EQ(ReadBytes(dir / "ok.mp3"), kAudio + OldTag());
}

// A tag cut off a file that ends in two leaves one: the cut is made and the path fails. A file of
// exactly two tags (256 bytes) is the smallest such; the dry run foresees both, exits with 1 as the
// run does, and counts only the file the run counts.
TEST(CliDryRunTest, StripOfAFileEndingInTwoTagsFailsInTheDryRunAndTheRun)
{
    TempDir dir;
    const std::string tag = "TAG" + std::string(125, '\0');
    const std::string twoTags = dir / "two.mp3";
    const std::string audioAndTwo = dir / "tail.mp3";
    const std::string ok = dir / "ok.mp3";
    WriteBytes(twoTags, tag + tag);
    WriteBytes(audioAndTwo, kAudio + tag + tag);
    WriteBytes(ok, kAudio + tag);

    const CliRun dry = RunCli({"strip", "--dry-run", twoTags, audioAndTwo, ok});
    const CliRun json = RunCli({"strip", "--dry-run", "--json", twoTags, audioAndTwo, ok});
    EXPECT_EQ(ReadBytes(twoTags), tag + tag) << "a dry run changes nothing";
    const CliRun run = RunCli({"strip", twoTags, audioAndTwo, ok});

    EXPECT_EQ(dry.status, 1);
    EXPECT_EQ(dry.out, twoTags + ": would remove its tag, then would fail: still ends in a tag\n" + audioAndTwo +
                           ": would remove its tag, then would fail: still ends in a tag\n" + ok +
                           ": would remove its tag\n1 file(s) would be processed; nothing was changed.\n");
    EXPECT_EQ(json.status, 1);
    // The file names as JSON gives them differ by system; the values that decide are counted.
    const auto count = [&json](const std::string& part) {
        int n = 0;
        for (std::size_t at = json.out.find(part); at != std::string::npos; at = json.out.find(part, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("\"action\": \"remove\", \"fails\": true, \"reason\": \"still ends in a tag\""), 2) << json.out;
    EXPECT_EQ(count("\"action\": \"remove\", \"fails\": false, \"reason\": null"), 1) << json.out;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "1 file(s) were processed successfully! ID3 tags are removed.\n") << "the dry run's count";
    EXPECT_EQ(run.err, "quillmark-cli: strip: " + twoTags + ": still ends in a tag\nquillmark-cli: strip: " +
                           audioAndTwo + ": still ends in a tag\nquillmark-cli: strip: 2 of 3 file(s) failed\n");
    EXPECT_EQ(ReadBytes(twoTags), tag);
    EXPECT_EQ(ReadBytes(audioAndTwo), kAudio + tag);
    EXPECT_EQ(ReadBytes(ok), kAudio);
}

// A settings file that cannot be read would give every value its default and overwrite each
// file's tag with an empty one; it is a usage error before any file is touched.
TEST(CliSettingsTest, UnreadableSettingsFileIsAUsageErrorThatNamesIt)
{
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string song = dir / "song.mp3";
    WriteBytes(song, kAudio + OldTag());
    if (!kWindowsHost)  // testing::kNoSymbolicLinksOnWindows
        std::filesystem::create_symlink(dir / "gone.ini", dir / "dangling.ini");
    std::filesystem::create_directory(dir / "folder.ini");
    WriteBytes(dir / "private.ini", "[ID3v1]\r\nArtist=A\r\n");
    ASSERT_EQ(::chmod((dir / "private.ini").c_str(), 0600), 0);

    struct Row {
        std::string ini;
        bool asNobody;
        std::string reason;
    };
    const Row rows[] = {
        {dir / "folder.ini", false, "not a regular file"},
        {dir / "dangling.ini", false, "No such file or directory"},
        {dir / "private.ini", true, "Permission denied"},
    };
    // Windows: the folder alone. Wine makes no symbolic link (testing::kNoSymbolicLinksOnWindows),
    // and its stage runs as one user, who owns every file, so no file is another's to refuse.
    for (const Row& row : std::span<const Row>(rows, kWindowsHost ? 1 : 3)) {
        const std::vector<std::string> args{"tag", "--settings=" + row.ini, song};
        const CliRun run = row.asNobody ? RunCliAsNobody(args) : RunCli(args);
        EXPECT_EQ(run.status, 2) << row.ini;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "quillmark-cli: tag: " + row.ini + ": cannot read the settings file: " + row.reason +
                               "\nTry 'quillmark-cli --help' for more information.\n");
        EXPECT_EQ(ReadBytes(song), kAudio + OldTag()) << "no file may be touched";
    }
}

TEST(CliSettingsTest, WindowsOwnSettingsFileThatIsAFolderIsAUsageError)
{
    TempDir dir;
    const std::string program = dir / "bin/quillmark-cli";
    std::filesystem::create_directories(dir / "bin/quillmark.ini");
    std::filesystem::copy_file(testing::CliForAnyUser(), program);
    ::chmod(program.c_str(), 0755);
    const std::string song = dir / "song.mp3";
    WriteBytes(song, kAudio + OldTag());

    const CliRun run = RunCli({"tag", "--settings", song}, program);

    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(testing::AsTheProgramNamesIt(dir / "bin/quillmark.ini")), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(song), kAudio + OldTag());
}

// The window selects the default for a position outside its list; so does the CLI, which would
// otherwise write the year "-330", genre 159 and track 44.
TEST(CliSettingsTest, OutOfListPositionsAreReadAsTheWindowReadsThem)
{
    TempDir dir;
    // Genre and track each fill one byte of the tag, where 99999 would be cut to 159 and 300 to
    // 44. WriteID3v11=1 matters too: without it, byte 126 belongs to the comment and not to the
    // track.
    WriteBytes(dir / "q.ini", "[ID3v1]\r\nYear=-5000\r\nGenre=99999\r\nTrackNumber=300\r\n"
                              "[ComponentState]\r\nWriteID3v11=1\r\nAppendFileName=0\r\n");
    const std::string song = dir / "song.mp3";
    WriteBytes(song, kAudio);

    const CliRun run = RunCli({"tag", "--settings=" + dir / "q.ini", song});

    EXPECT_EQ(run.status, 0) << run.err;
    const std::string tail = Tail(song);
    // The year takes bytes 93 to 96. The expected string is built by count, since a literal of
    // NULs would end at the first one.
    EXPECT_EQ(tail.substr(93, 4), std::string(4, '\0')) << "no year";
    EXPECT_EQ(tail[126], 0) << "no track";
    EXPECT_EQ(tail[127], 0) << "Blues";
}

} // namespace
} // namespace quillmark
