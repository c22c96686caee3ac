// SPDX-License-Identifier: MIT
// The plans a job makes: a dry run must tell, path by path, exactly the plans the run then carries
// out, also where an earlier file of the same batch changes what a later one meets; and the jobs'
// options change nothing for the window, which keeps its stop at the first file it cannot open.
#include "processing/FilePlan.h"
#include "processing/Quillmark_Processing.h"

#include "platform/HostSystem.h"
#include "platform/IoError.h"
#include "text/Paths.h"
#include "text/TextCodec.h"

#include "support/NamedRows.h"
#include "support/RealFaults.h"
#include "support/RecordingMessageBox.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quillmark {
namespace {

using testing::OldTag;
using testing::PatternBytes;
using testing::PrintTo;
using testing::ReadBytes;
using testing::RecordingMessageBox;
using testing::TempDir;
using testing::WriteBytes;

const std::string kAudio = PatternBytes(1000);

// A tag whose title is the text, so that files of a batch have tags of their own.
std::string TitledTag(const std::string& title)
{
    TagRecord record = TagRecord::Empty();
    record.SetText(TagRecord::kTitle, TagRecord::kTextWidth, title);
    return std::string(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
}

class RecordingListener final : public PlanListener {
public:
    void Planned(const FilePlan& plan) override { plans.push_back(plan); }
    std::vector<FilePlan> plans;
};

// What a plan says, in one comparable line.
std::string Told(const FilePlan& plan)
{
    std::string text = FileNamePart(plan.path) + " " + std::to_string(plan.action) + " " + plan.reason;
    if (plan.action == FilePlan::Write) {
        text += plan.overwrite ? " overwrite " : " append ";
        text += std::string(reinterpret_cast<const char*>(plan.record.bytes.data()), plan.record.bytes.size());
        text += " -> " + FileNamePart(plan.renameTo) + " / " + plan.renameFailure;
    }
    return text;
}

std::vector<std::string> ToldAll(const std::vector<FilePlan>& plans)
{
    std::vector<std::string> told;
    for (const FilePlan& plan : plans)
        told.push_back(Told(plan));
    return told;
}

struct BatchCase {
    const char* name;
    // Made with kAudio; "=NAME" a file with a tag, "==NAME" with two, "===NAME" with three, "+NAME" with a tag titled
    // NAME (each file's tag its own); "@NAME>TARGET" a symbolic
    // link, "&NAME>TARGET" a second hard link of a file made before; "FOLDER/NAME" a file in a folder made for it.
    std::vector<std::string> files;
    std::vector<std::string> batch;   // the paths of the job, in order
    enum Job { Tag, Edit, Strip } job;  // WriteTags (title from the name, rename), EditTags (artist, rename), StripTags
    int processed;  // the run's count, and the dry run's
};

class DryRunTellsTheRunsPlansTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(DryRunTellsTheRunsPlansTest, PathByPath)
{
    const BatchCase& c = GetParam();
    TempDir dir;
    if (kWindowsHost && std::any_of(c.files.begin(), c.files.end(), [](const std::string& f) { return f[0] == '@'; }))
        GTEST_SKIP() << testing::kNoSymbolicLinksOnWindows;
    for (const std::string& file : c.files) {
        const std::size_t arrow = file.find('>');
        if (const std::size_t slash = file.find('/'); slash != std::string::npos && arrow == std::string::npos)
            std::filesystem::create_directories(testing::HostPath(dir / file.substr(0, slash)));
        if (file[0] == '@')
            std::filesystem::create_symlink(file.substr(arrow + 1), testing::HostPath(dir / file.substr(1, arrow - 1)));
        else if (file[0] == '&')
            std::filesystem::create_hard_link(testing::HostPath(dir / file.substr(arrow + 1)),
                                              testing::HostPath(dir / file.substr(1, arrow - 1)));
        else if (file.rfind("===", 0) == 0)
            WriteBytes(dir / file.substr(3), kAudio + OldTag() + OldTag() + OldTag());
        else if (file.rfind("==", 0) == 0)
            WriteBytes(dir / file.substr(2), kAudio + OldTag() + OldTag());
        else if (file[0] == '=')
            WriteBytes(dir / file.substr(1), kAudio + OldTag());
        else if (file[0] == '+')
            WriteBytes(dir / file.substr(1), kAudio + TitledTag(file.substr(1)));
        else
            WriteBytes(dir / file, kAudio);
    }
    std::vector<std::string> paths;
    for (const std::string& name : c.batch)
        paths.push_back(dir / name);
    const DroppedFileList files(paths);
    TagSettings settings;
    settings.translitFileName = true;
    settings.appendFileName = true;
    TagEdit edit;
    edit.artist = "A";
    edit.translitFileName = true;

    const auto run = [&](bool dryRun) {
        RecordingListener listener;
        JobOptions options;
        options.goOnPastFailures = true;
        options.dryRun = dryRun;
        options.listener = &listener;
        RecordingMessageBox box;
        FailedFiles failed;
        JobCounts counts;
        if (c.job == BatchCase::Edit)
            counts = EditTags(edit, files, box, failed, options);
        else if (c.job == BatchCase::Strip)
            counts = StripTags(files, box, failed, options);
        else
            counts = WriteTags(settings, files, box, failed, options);
        return std::make_pair(listener.plans, counts);
    };
    const auto before = testing::FolderEntries(dir.path());
    const auto [dry, dryCounts] = run(true);
    EXPECT_EQ(testing::FolderEntries(dir.path()), before) << "a dry run renames nothing";
    const auto [real, counts] = run(false);

    EXPECT_EQ(ToldAll(dry), ToldAll(real));
    EXPECT_EQ(dryCounts.processed, counts.processed);
    EXPECT_EQ(dryCounts.failed, counts.failed);
    EXPECT_EQ(counts.processed, c.processed);
}

INSTANTIATE_TEST_SUITE_P(Batches, DryRunTellsTheRunsPlansTest, ::testing::Values(
    // Ё and Е both become E: the second keeps its name.
    BatchCase{"two_names_that_become_one", {"Ё.mp3", "Е.mp3"}, {"Ё.mp3", "Е.mp3"}, BatchCase::Tag, 2},
    // A file renamed away is gone from its old path when it is named again: done already.
    BatchCase{"file_renamed_away_then_named_again", {"Ж.mp3"}, {"Ж.mp3", "Ж.mp3"}, BatchCase::Tag, 1},
    // The same entry spelled another way, as "--recursive *.mp3 ." gives it.
    BatchCase{"file_renamed_away_then_named_through_its_folder", {"Ж.mp3"}, {"Ж.mp3", "./Ж.mp3"}, BatchCase::Tag, 1},
    BatchCase{"file_renamed_away_then_named_through_a_link", {"Ж.mp3", "@Ссылка.mp3>Ж.mp3"}, {"Ж.mp3", "Ссылка.mp3"},
              BatchCase::Edit, 1},
    // The link is renamed, not its target: the target is tagged again and renamed under its own name.
    BatchCase{"link_renamed_then_its_target", {"Ж.mp3", "@Ссылка.mp3>Ж.mp3"}, {"Ссылка.mp3", "Ж.mp3"}, BatchCase::Tag, 2},
    BatchCase{"link_renamed_then_named_again", {"Ж.mp3", "@Ссылка.mp3>Ж.mp3"}, {"Ссылка.mp3", "./Ссылка.mp3"},
              BatchCase::Tag, 1},
    // A second hard link is another entry of the file: it is still there, tagged over, and renamed.
    BatchCase{"hard_link_after_its_file", {"Ж.mp3", "&Щ.mp3>Ж.mp3"}, {"Ж.mp3", "Щ.mp3"}, BatchCase::Tag, 2},
    // One name in two folders is two entries: each file is renamed in its own folder.
    BatchCase{"same_name_in_two_folders", {"a/Ж.mp3", "b/Ж.mp3"}, {"a/Ж.mp3", "b/Ж.mp3"}, BatchCase::Tag, 2},
    // A name taken on the disk.
    BatchCase{"name_taken_on_the_disk", {"Ж.mp3", "Zh.mp3"}, {"Ж.mp3", "Zh.mp3"}, BatchCase::Tag, 2},
    // The same file twice: the second write overwrites the tag that the first appended.
    BatchCase{"same_file_twice", {"a.mp3"}, {"a.mp3", "a.mp3"}, BatchCase::Tag, 2},
    BatchCase{"edit_renames_taken_name", {"=Ё.mp3", "=Е.mp3", "x.txt"}, {"Ё.mp3", "x.txt", "Е.mp3"}, BatchCase::Edit, 2},
    // A file with two tags named twice: the first removal cuts one and fails, the second cuts the other.
    BatchCase{"strip_of_two_tags_named_twice", {"==a.mp3", "b.mp3"}, {"a.mp3", "b.mp3", "a.mp3"}, BatchCase::Strip, 2},
    // Two files whose edited tags differ, the second named again: its edit starts from its own
    // tag as the first edit left it, not from the tag of the file before it.
    BatchCase{"edit_of_two_tags_then_the_second_again", {"+a.mp3", "+b.mp3"}, {"a.mp3", "b.mp3", "b.mp3"},
              BatchCase::Edit, 3},
    // Three tags, cut one by one: the first two cuts leave a tag behind, the dry run's too.
    BatchCase{"strip_of_three_tags_named_three_times", {"===a.mp3"}, {"a.mp3", "a.mp3", "a.mp3"}, BatchCase::Strip, 1},
    // Cuts of two files, then the first again: the earlier cut counts for its own file only.
    BatchCase{"strip_of_two_files_then_the_first_again", {"==a.mp3", "=b.mp3"}, {"a.mp3", "b.mp3", "a.mp3"},
              BatchCase::Strip, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The removal's plan and the removal take a path for the same kind of thing, through links too,
// and a path they cannot work on fails in both with the same reason.
TEST(FilePlanTest, RemovalPlanAndRemovalTakeEveryKindOfPathAlike)
{
    struct Row {
        const char* name;
        std::function<std::string(const TempDir&)> make;  // the path
        FilePlan::Action action;
        std::string reason;  // of a Fail
        ChangeResult::Kind outcome;
    };
    const std::vector<Row> rows = {
        {"tagged_file", [](const TempDir& d) { WriteBytes(d / "a.mp3", kAudio + OldTag()); return d / "a.mp3"; },
         FilePlan::Remove, "", ChangeResult::Done},
        {"folder", [](const TempDir& d) { testing::MakeFolder(d / "f.mp3", 0755); return d / "f.mp3"; },
         FilePlan::Unchanged, "", ChangeResult::NothingToDo},
        {"nothing_there", [](const TempDir& d) { return d / "gone.mp3"; }, FilePlan::Fail, testing::NoSuchFileText(),
         ChangeResult::Failed},
        // Read-only, so that a removal that took it for a file would make it writable.
        {"fifo",
         [](const TempDir& d) {
             testing::MakeFifo(d / "p.mp3");
             ::chmod((d / "p.mp3").c_str(), 0444);
             return d / "p.mp3";
         },
         FilePlan::Fail, "not a regular file", ChangeResult::Failed},
        {"link_to_a_tagged_file",
         [](const TempDir& d) {
             WriteBytes(d / "t.mp3", kAudio + OldTag());
             std::filesystem::create_symlink(d / "t.mp3", d / "l.mp3");
             return d / "l.mp3";
         },
         FilePlan::Remove, "", ChangeResult::Done},
        {"link_to_a_fifo",
         [](const TempDir& d) {
             testing::MakeFifo(d / "p");
             std::filesystem::create_symlink(d / "p", d / "l.mp3");
             return d / "l.mp3";
         },
         FilePlan::Fail, "not a regular file", ChangeResult::Failed},
        {"dangling_link",
         [](const TempDir& d) {
             std::filesystem::create_symlink(d / "none", d / "l.mp3");
             return d / "l.mp3";
         },
         FilePlan::Fail, testing::NoSuchFileText(), ChangeResult::Failed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = row.name;
        if (kWindowsHost && (name.find("link") != std::string::npos || name.find("fifo") != std::string::npos))
            continue;  // no FIFO, and links only for an administrator
        TempDir dir;
        const std::string path = row.make(dir);

        const FileAttributes attributes = GetFileAttributes(path).value_or(0);
        const FilePlan plan = PlanTagRemoval(path, FileTimes::Update, BatchState{});
        const ChangeResult result = RemoveTag(path);

        EXPECT_EQ(plan.action, row.action);
        EXPECT_EQ(plan.action == FilePlan::Fail ? plan.reason : std::string(), row.reason);
        EXPECT_EQ(result.kind, row.outcome);
        EXPECT_EQ(result.failure, row.reason);
        if (row.outcome == ChangeResult::Failed) {
            EXPECT_EQ(GetFileAttributes(path).value_or(0), attributes)
                << "what cannot be worked on keeps its attributes";
        }
        if (name.rfind("link_to_a_tagged", 0) == 0) {
            EXPECT_TRUE(std::filesystem::is_symlink(path)) << "the link stays a link";
            EXPECT_EQ(ReadBytes(dir / "t.mp3"), kAudio) << "its target loses the tag";
        }
    }
}

TEST(FilePlanTest, CollidingNamesAreForeseenAndTheRunKeepsTheSecondName)
{
    TempDir dir;
    WriteBytes(dir / "Ё.mp3", kAudio);
    WriteBytes(dir / "Е.mp3", kAudio);
    TagSettings settings;
    settings.translitFileName = true;
    RecordingListener listener;
    JobOptions options;
    options.dryRun = true;
    options.listener = &listener;
    RecordingMessageBox box;
    FailedFiles failed;

    WriteTags(settings, DroppedFileList({dir / "Ё.mp3", dir / "Е.mp3"}), box, failed, options);

    ASSERT_EQ(listener.plans.size(), 2u);
    EXPECT_EQ(listener.plans[0].renameTo, JoinPath(dir.path(), "E.mp3"));
    EXPECT_FALSE(listener.plans[0].WouldFail());
    EXPECT_EQ(listener.plans[1].renameTo, "");
    EXPECT_EQ(listener.plans[1].renameFailure, "an earlier file of this run takes that name");
    EXPECT_TRUE(listener.plans[1].WouldFail());
    EXPECT_TRUE(box.shown.empty()) << "a dry run shows no count";
    EXPECT_TRUE(failed.empty());
}

// The window keeps its stop at the first file it cannot open; the command line goes on.
TEST(FilePlanTest, AFileThatCannotBeOpenedEndsTheWindowsJobButNotTheCommandLines)
{
    TempDir dir;
    WriteBytes(dir / "1.mp3", kAudio);
    WriteBytes(dir / "2.mp3", PatternBytes(100));
    WriteBytes(dir / "3.mp3", kAudio);
    const DroppedFileList files({dir / "1.mp3", dir / "2.mp3", dir / "3.mp3"});
    RecordingMessageBox windowBox;
    FailedFiles windowFailed;
    EXPECT_THROW(WriteTags(TagSettings{}, files, windowBox, windowFailed), IoError);
    EXPECT_EQ(ReadBytes(dir / "3.mp3"), kAudio);

    RecordingMessageBox box;
    FailedFiles failed;
    JobOptions options;
    options.goOnPastFailures = true;
    WriteTags(TagSettings{}, files, box, failed, options);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].path, dir / "2.mp3");
    EXPECT_EQ(failed[0].reason, "shorter than a tag (100 bytes)");
    EXPECT_EQ(ReadBytes(dir / "3.mp3").size(), kAudio.size() + 128);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "2 file(s) were processed successfully!");
}

TEST(FilePlanTest, AnyCaseTakesEveryCaseOfTheExtensionAndNothingElse)
{
    struct Row {
        const char* path;
        bool exact, anyCase;
    };
    const Row rows[] = {
        {"a.mp3", true, true},   {"a.MP3", false, true}, {"a.Mp3", false, true}, {"a.mP3", false, true},
        {"a.mp4", false, false}, {"a.mp33", false, false}, {"mp3", false, false}, {"a.mp3.txt", false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(HasMp3Extension(row.path, false), row.exact) << row.path;
        EXPECT_EQ(HasMp3Extension(row.path, true), row.anyCase) << row.path;
    }
}

// A form's limit is told in the core's words, which name no option of any front end, with the
// form that takes the edit: the command line adds how to ask for it (CliEditTest).
TEST(FilePlanTest, AFormsLimitNamesTheFormThatTakesTheEditNotAnOption)
{
    using Form = TagEdit::Form;
    struct Row {
        const char* name;
        bool v11Tag;
        Form form;
        std::size_t comment;
        const char* refusal;
        FormThatFits fits;
    };
    const Row rows[] = {
        {"29 characters on an ID3v1.1 tag", true, Form::Keep, 29,
         "the comment has 29 characters, but the file's ID3v1.1 tag holds 28", FormThatFits::ID3v1},
        {"28 characters fill an ID3v1.1 tag", true, Form::Keep, 28, "", FormThatFits::None},
        {"ID3v1 asked for takes 29", true, Form::V1, 29, "", FormThatFits::None},
        {"an ID3v1 tag takes 30", false, Form::Keep, 30, "", FormThatFits::None},
    };
    for (const Row& row : rows) {
        TagRecord existing = TagRecord::Empty();
        if (row.v11Tag)
            existing.SetForm(true, 5);
        TagEdit edit;
        edit.form = row.form;
        edit.comment = std::string(row.comment, 'c');
        const EditedTag edited = ApplyEdit(existing, edit, "a.mp3");
        EXPECT_EQ(edited.refusal, row.refusal) << row.name;
        EXPECT_EQ(edited.formThatFits, row.fits) << row.name;
    }
}

// Every answer of the tag store and the rename becomes the job's outcome in one place: a run's
// words are its plan's where the plan foresaw the failure (the dry run said those), a cut's blocks
// go with a failure to give its times back, and a rename that fails leaves its file tagged.
TEST(FilePlanTest, EachChangesAnswerBecomesTheOutcomeTheJobsReport)
{
    struct Row {
        const char* name;
        ChangeResult result;
        RunChange change;
        const char* foreseen;
        FileOutcome::Kind kind;
        const char* reason;
        PartDone partDone;
        const char* blocks;
    };
    using K = ChangeResult;
    const Row rows[] = {
        {"a write made", {K::Done}, RunChange::TagWrite, "", FileOutcome::Done, "", PartDone::Nothing, ""},
        {"a cut of nothing", {K::NothingToDo}, RunChange::TagCut, "", FileOutcome::Done, "", PartDone::Nothing, ""},
        {"a name that stays", {K::NothingToDo}, RunChange::RenameAfterTag, "", FileOutcome::Done, "", PartDone::Nothing, ""},
        {"a link left alone", {K::LinkLeftAlone}, RunChange::TagCut, "", FileOutcome::Skipped, "", PartDone::Nothing, ""},
        {"a write refused", {K::Failed, "No space left on device"}, RunChange::TagWrite, "", FileOutcome::Failed,
         "No space left on device", PartDone::Nothing, ""},
        {"a cut refused, its blocks not cut", {K::Failed, "still ends in a tag"}, RunChange::TagCut, "",
         FileOutcome::Failed, "still ends in a tag", PartDone::Nothing, ""},
        {"a rename refused after the tag", {K::Failed, "a file of that name exists"}, RunChange::RenameAfterTag, "",
         FileOutcome::Failed, "a file of that name exists", PartDone::TaggedNotRenamed, ""},
        {"a write without its times", {K::Done, {}, {}, "Operation not permitted"}, RunChange::TagWrite, "",
         FileOutcome::Failed, "Operation not permitted", PartDone::TaggedTimesNotKept, ""},
        {"a cut without its times", {K::Done, {}, {}, "Operation not permitted"}, RunChange::TagCut, "",
         FileOutcome::Failed, "Operation not permitted", PartDone::RemovedTimesNotKept, " and a block"},
        {"the plan's words, which the dry run told", {K::Done, {}, {}, "Access denied."}, RunChange::TagWrite,
         "Operation not permitted", FileOutcome::Failed, "Operation not permitted", PartDone::TaggedTimesNotKept, ""},
        {"the plan's words for a refused write are not the write's", {K::Failed, "Input/output error"},
         RunChange::TagWrite, "Operation not permitted", FileOutcome::Failed, "Input/output error", PartDone::Nothing,
         ""},
    };
    for (const Row& row : rows) {
        const FileOutcome outcome = OutcomeOf("/m/a.mp3", row.result, row.change, row.foreseen, " and a block");
        EXPECT_EQ(outcome.kind, row.kind) << row.name;
        if (row.kind != FileOutcome::Failed)
            continue;
        EXPECT_EQ(outcome.failure.path, "/m/a.mp3") << row.name;
        EXPECT_EQ(outcome.failure.reason, row.reason) << row.name;
        EXPECT_EQ(outcome.failure.partDone, row.partDone) << row.name;
        EXPECT_EQ(outcome.failure.blocksCut, row.blocks) << row.name;
    }
}

} // namespace
} // namespace quillmark
