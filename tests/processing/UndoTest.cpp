// SPDX-License-Identifier: MIT
// Putting a journaled run back: the order of renames (a pure function), and the plan and its
// carrying out on real files, with the run's records written here by hand.
#include "processing/Undo.h"

#include "platform/FileSystem.h"
#include "support/EndBlocks.h"
#include "support/FileChecks.h"
#include "support/NamedRows.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace quillmark::testing {
namespace {

using testing::PrintTo;
using testing::Ape;

struct OrderRow {
    const char* name;
    std::vector<NameChange> renames;
    int freeNames;  // how many renames go through a free name: one per cycle
};

// Carries out the steps on a set of taken names: each rename's target must be free when it is
// taken, and every file ends at its target.
void ExpectOrderKeepsNamesApart(const OrderRow& row, const std::vector<RenameStep>& steps)
{
    std::map<std::string, std::size_t> at;  // name: the rename whose file is there
    for (std::size_t i = 0; i < row.renames.size(); ++i)
        at[row.renames[i].from] = i;
    std::map<std::size_t, std::string> kinds;  // each rename's steps: "W" whole, "TF" through a free name
    int freeNames = 0;
    for (const RenameStep& step : steps) {
        const NameChange& rename = row.renames.at(step.rename);
        kinds[step.rename] += step.kind == UndoMove::Whole ? "W" : step.kind == UndoMove::ToFreeName ? "T" : "F";
        if (step.kind == UndoMove::ToFreeName) {
            ++freeNames;
            ASSERT_EQ(at.at(rename.from), step.rename);
            at.erase(rename.from);
            continue;
        }
        if (step.kind == UndoMove::Whole) {
            ASSERT_EQ(at.count(rename.from), 1u) << rename.from;
            ASSERT_EQ(at.at(rename.from), step.rename);
            at.erase(rename.from);
        }
        ASSERT_EQ(at.count(rename.to), 0u) << rename.from << " -> " << rename.to << " takes a held name";
        at[rename.to] = step.rename;
    }
    EXPECT_EQ(freeNames, row.freeNames);
    for (std::size_t i = 0; i < row.renames.size(); ++i) {
        EXPECT_TRUE(kinds[i] == "W" || kinds[i] == "TF") << i << ": " << kinds[i];
        EXPECT_EQ(at.at(row.renames[i].to), i) << row.renames[i].to;
    }
}

class RenameOrderTest : public ::testing::TestWithParam<OrderRow> {};

TEST_P(RenameOrderTest, NeverTakesANameAnotherFileHolds)
{
    const OrderRow& row = GetParam();
    std::vector<std::size_t> priority(row.renames.size());
    for (std::size_t i = 0; i < priority.size(); ++i)
        priority[i] = i;
    ExpectOrderKeepsNamesApart(row, OrderRenames(row.renames, priority));
    // The same in the other priority, which starts each chain from its other end.
    std::reverse(priority.begin(), priority.end());
    ExpectOrderKeepsNamesApart(row, OrderRenames(row.renames, priority));
}

INSTANTIATE_TEST_SUITE_P(
    Renames, RenameOrderTest,
    ::testing::Values(
        OrderRow{"independent renames", {{"a", "x"}, {"b", "y"}, {"c", "z"}}, 0},
        OrderRow{"a chain, first link first", {{"a", "b"}, {"b", "c"}, {"c", "d"}}, 0},
        OrderRow{"a chain, last link first", {{"c", "d"}, {"b", "c"}, {"a", "b"}}, 0},
        OrderRow{"a swap", {{"a", "b"}, {"b", "a"}}, 1},
        OrderRow{"a 3-cycle", {{"a", "b"}, {"b", "c"}, {"c", "a"}}, 1},
        OrderRow{"a 4-cycle taken from its middle", {{"c", "d"}, {"a", "b"}, {"d", "a"}, {"b", "c"}}, 1},
        OrderRow{"a rename to a name freed later in the list", {{"n", "o"}, {"m", "n"}}, 0},
        OrderRow{"two swaps and a file that keeps its name",
                 {{"a", "b"}, {"k", "k"}, {"c", "d"}, {"b", "a"}, {"d", "c"}}, 2},
        OrderRow{"a cycle with a chain leading out of it", {{"a", "b"}, {"b", "a"}, {"z", "y"}, {"y", "x"}}, 1}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// A file of the test, and what a run did to it: the change as the journal would hold it, its
// bytes before and after, and the file put on the disk as the run left it.
struct RunFile {
    std::string before, after;
    JournalChange change;
};

// The run's change of the file at pathBefore, holding before, to after (the bytes from tailAt on
// replaced), renamed to pathAfter; the disk is left as the run left it.
RunFile MakeRunFile(const std::string& pathBefore, const std::string& pathAfter, const std::string& before,
                    std::int64_t tailAt, const std::string& written)
{
    RunFile file;
    file.before = before;
    file.after = before.substr(0, static_cast<std::size_t>(tailAt)) + written;
    WriteBytes(pathBefore, before);
    const std::optional<FileIdentity> identity = QueryFileIdentity(pathBefore);
    if (!identity)
        throw std::runtime_error("cannot ask " + pathBefore);
    JournalChange& change = file.change;
    change.device = identity->device;
    change.number = identity->number;
    change.pathBefore = pathBefore;
    change.pathAfter = pathAfter;
    change.tailAt = tailAt;
    change.replaced = before.substr(static_cast<std::size_t>(tailAt));
    change.written = written;
    {
        File opened = File::OpenExisting(pathBefore);
        change.timesBefore = opened.TimesWhenOpened();
        opened.Truncate(tailAt);
        opened.WriteAt(tailAt, written.data(), written.size());
        opened.Close();
    }
    if (pathAfter != pathBefore)
        RenameNoReplace(pathBefore, pathAfter);
    return file;
}

JournalRun ClosedRun(const std::vector<RunFile>& files)
{
    JournalRun run;
    run.id = "run-1";
    run.closed = true;
    for (const RunFile& file : files) {
        run.changed.push_back(run.changes.size());
        run.changes.push_back(file.change);
    }
    return run;
}

// The undo's own run, as the journal would read it back once it closed.
JournalRun UndoRunOf(const JournalRun& run, const UndoPlan& plan, const std::vector<UndoMoveResult>& results)
{
    JournalRun undo;
    undo.id = "run-2";
    undo.undoes = run.id;
    undo.changes = UndoChanges(run, plan);
    undo.closed = true;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i].made && plan.moves[i].FinishesFile())
            undo.changed.push_back(plan.moves[i].change);
    }
    return undo;
}

std::vector<UndoMoveResult> CarryOut(const JournalRun& run, const UndoPlan& plan)
{
    std::vector<UndoMoveResult> results = CarryOutUndo(run, plan);
    for (const UndoMoveResult& result : results)
        EXPECT_TRUE(result.made) << result.failure;
    return results;
}

std::string Audio(std::size_t size)
{
    return PatternBytes(size);
}

std::string NewTag(char fill)
{
    std::string tag(128, fill);
    tag.replace(0, 3, "TAG");
    return tag;
}

struct TailRow {
    const char* name;
    std::string before;
    std::int64_t tailAt;
    std::string written;
    UndoFilePlan::Restore restore;
};

class UndoTailTest : public ::testing::TestWithParam<TailRow> {};

// The bytes the run replaced come back, and the undo's own run, undone in turn, gives the run's
// bytes again.
TEST_P(UndoTailTest, PutsTheTailBackAndItsUndoPutsTheRunBack)
{
    const TailRow& row = GetParam();
    TempDir dir;
    const RunFile file = MakeRunFile(dir / "a.mp3", dir / "a.mp3", row.before, row.tailAt, row.written);
    const JournalRun run = ClosedRun({file});

    const UndoPlan plan = PlanUndo(run);
    ASSERT_EQ(plan.files.size(), 1u);
    EXPECT_EQ(plan.files[0].action, UndoFilePlan::PutBack) << plan.files[0].reason;
    EXPECT_EQ(plan.files[0].restore, row.restore);
    EXPECT_TRUE(plan.files[0].restoresBytes);
    EXPECT_TRUE(HoldsBytes(dir / "a.mp3", file.after)) << "the plan changed the file";
    const JournalRun undo = UndoRunOf(run, plan, CarryOut(run, plan));
    EXPECT_TRUE(HoldsBytes(dir / "a.mp3", file.before));

    const UndoPlan again = PlanUndo(undo);
    ASSERT_EQ(again.files.size(), 1u);
    EXPECT_EQ(again.files[0].action, UndoFilePlan::PutBack) << again.files[0].reason;
    CarryOut(undo, again);
    EXPECT_TRUE(HoldsBytes(dir / "a.mp3", file.after));
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"a.mp3"});
}

INSTANTIATE_TEST_SUITE_P(
    Changes, UndoTailTest,
    ::testing::Values(TailRow{"appended tag", Audio(1000), 1000, NewTag('n'), UndoFilePlan::CutAppended},
                      TailRow{"overwritten tag", Audio(1000) + OldTag(), 1000, NewTag('n'), UndoFilePlan::WriteBack},
                      TailRow{"tag stripped with a Lyrics3v2 and a TAG+ block",
                              Audio(1000) + Lyrics3v2("la la") + TagPlus() + OldTag(), 1000, "",
                              UndoFilePlan::AppendRemoved},
                      TailRow{"tag stripped from a file that is nothing else", OldTag(), 0, "",
                              UndoFilePlan::AppendRemoved}));

// Each way a file can change after the run: it is left as it is, with why; the others go back.
struct FaultRow {
    const char* name;
    void (*fault)(const std::string& path, const std::string& after);
    const char* reason;
};

class UndoChangedFileTest : public ::testing::TestWithParam<FaultRow> {};

TEST_P(UndoChangedFileTest, IsLeftAloneAndTheOthersGoBack)
{
    const FaultRow& row = GetParam();
    TempDir dir;
    std::vector<RunFile> files;
    for (const char* name : {"1.mp3", "2.mp3", "3.mp3"})
        files.push_back(MakeRunFile(dir / name, dir / name, Audio(1000) + OldTag(), 1000, NewTag('n')));
    const JournalRun run = ClosedRun(files);
    row.fault(dir / "2.mp3", files[1].after);
    const std::string faulted = ReadBytes(dir / "2.mp3");

    const UndoPlan plan = PlanUndo(run);
    ASSERT_EQ(plan.files.size(), 3u);
    // The run's last change first.
    EXPECT_EQ(plan.files[0].path, dir / "3.mp3");
    EXPECT_EQ(plan.files[1].action, UndoFilePlan::Refused);
    EXPECT_EQ(plan.files[1].reason, row.reason);
    EXPECT_EQ(plan.moves.size(), 2u);
    CarryOut(run, plan);
    EXPECT_TRUE(HoldsBytes(dir / "1.mp3", files[0].before));
    EXPECT_TRUE(HoldsBytes(dir / "2.mp3", faulted));
    EXPECT_TRUE(HoldsBytes(dir / "3.mp3", files[2].before));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UndoChangedFileTest,
    ::testing::Values(
        FaultRow{"a byte appended", [](const std::string& path, const std::string& after) { WriteBytes(path, after + "x"); },
                 "changed since the run: size 1,129, was 1,128"},
        FaultRow{"its tag written again",
                 [](const std::string& path, const std::string& after) {
                     WriteBytes(path, after.substr(0, 1000) + NewTag('m'));
                 },
                 "changed since the run: its last 128 bytes are not those the run wrote"},
        // Another tagger's block put before the tag, which still ends the file.
        FaultRow{"an APE tag added before its tag",
                 [](const std::string& path, const std::string& after) {
                     WriteBytes(path, after.substr(0, 1000) + Ape("Added", true) + after.substr(1000));
                 },
                 "changed since the run: size 1,211, was 1,128"},
        // As an editor saves: a new file of the same bytes renamed over the old one.
        FaultRow{"replaced by a copy",
                 [](const std::string& path, const std::string& after) {
                     WriteBytes(path + ".new", after);
                     std::filesystem::rename(HostPath(path + ".new"), HostPath(path));
                 },
                 "changed since the run: another file has its name"}));

// Renames undone in an order that never takes a name another file holds: a chain (the run renamed
// b to c, then a to b) and a swap (made by two runs' worth of renames, as one journaled run).
TEST(UndoRenames, ChainAndSwapGetTheirOldNamesBack)
{
    TempDir dir;
    std::vector<RunFile> chain;
    chain.push_back(MakeRunFile(dir / "b.mp3", dir / "c.mp3", Audio(500), 500, NewTag('b')));
    chain.push_back(MakeRunFile(dir / "a.mp3", dir / "b.mp3", Audio(600), 600, NewTag('a')));
    // The swap: x's file to y, y's file to x, the way through a third name.
    RunFile x = MakeRunFile(dir / "x.mp3", dir / "t.mp3", Audio(700) + OldTag(), 700, NewTag('x'));
    RunFile y = MakeRunFile(dir / "y.mp3", dir / "x.mp3", Audio(800) + OldTag(), 800, NewTag('y'));
    ASSERT_NO_THROW(RenameNoReplace(dir / "t.mp3", dir / "y.mp3"));
    x.change.pathAfter = dir / "y.mp3";
    std::vector<RunFile> all = chain;
    all.push_back(x);
    all.push_back(y);
    const JournalRun run = ClosedRun(all);

    const UndoPlan plan = PlanUndo(run);
    for (const UndoFilePlan& file : plan.files)
        EXPECT_EQ(file.action, UndoFilePlan::PutBack) << file.path << ": " << file.reason;
    ASSERT_EQ(plan.moves.size(), 5u);  // one file of the swap goes through a free name
    const JournalRun undo = UndoRunOf(run, plan, CarryOut(run, plan));
    EXPECT_TRUE(HoldsBytes(dir / "a.mp3", chain[1].before));
    EXPECT_TRUE(HoldsBytes(dir / "b.mp3", chain[0].before));
    EXPECT_TRUE(HoldsBytes(dir / "x.mp3", x.before));
    EXPECT_TRUE(HoldsBytes(dir / "y.mp3", y.before));
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"a.mp3", "b.mp3", "x.mp3", "y.mp3"}));

    // The undo of the undo names each file as the run did.
    CarryOut(undo, PlanUndo(undo));
    EXPECT_TRUE(HoldsBytes(dir / "b.mp3", chain[1].after));
    EXPECT_TRUE(HoldsBytes(dir / "c.mp3", chain[0].after));
    EXPECT_TRUE(HoldsBytes(dir / "y.mp3", x.after));
    EXPECT_TRUE(HoldsBytes(dir / "x.mp3", y.after));
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"b.mp3", "c.mp3", "x.mp3", "y.mp3"}));
}

// One folder spelled two ways in one run ("m/./b.mp3" named on the command line, "m/b.mp3" the
// folder joined with a new name): the chain is still seen for one, and undone in its order.
TEST(UndoRenames, AChainThroughTwoSpellingsOfOneFolder)
{
    TempDir dir;
    const RunFile first = MakeRunFile(dir / "b.mp3", dir / "s.mp3", Audio(500), 500, NewTag('b'));
    const RunFile second = MakeRunFile(dir / "./a.mp3", dir / "./b.mp3", Audio(600), 600, NewTag('a'));
    const JournalRun run = ClosedRun({first, second});
    const UndoPlan plan = PlanUndo(run);
    for (const UndoFilePlan& file : plan.files)
        EXPECT_EQ(file.action, UndoFilePlan::PutBack) << file.path << ": " << file.reason;
    CarryOut(run, plan);
    EXPECT_TRUE(HoldsBytes(dir / "a.mp3", second.before));
    EXPECT_TRUE(HoldsBytes(dir / "b.mp3", first.before));
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"a.mp3", "b.mp3"}));
}

// An undo that ended between the two halves of a rename through a free name left the file there,
// its bytes put back: the next undo of the run finds it and finishes the swap.
TEST(UndoRenames, SwapLeftHalfwayIsFinished)
{
    TempDir dir;
    RunFile x = MakeRunFile(dir / "x.mp3", dir / "t.mp3", Audio(700), 700, NewTag('x'));
    const RunFile y = MakeRunFile(dir / "y.mp3", dir / "x.mp3", Audio(800), 800, NewTag('y'));
    ASSERT_NO_THROW(RenameNoReplace(dir / "t.mp3", dir / "y.mp3"));
    x.change.pathAfter = dir / "y.mp3";
    const JournalRun run = ClosedRun({x, y});
    WriteBytes(dir / "x.mp3", y.before);  // the same file, its bytes put back
    ASSERT_NO_THROW(RenameNoReplace(dir / "x.mp3", dir / "x.mp3.quillmark-undo"));

    const UndoPlan plan = PlanUndo(run);
    ASSERT_EQ(plan.files.size(), 2u);
    EXPECT_EQ(plan.files[0].action, UndoFilePlan::PutBack) << plan.files[0].reason;
    EXPECT_EQ(plan.files[0].path, dir / "x.mp3.quillmark-undo");
    EXPECT_FALSE(plan.files[0].restoresBytes);
    CarryOut(run, plan);
    EXPECT_TRUE(HoldsBytes(dir / "x.mp3", x.before));
    EXPECT_TRUE(HoldsBytes(dir / "y.mp3", y.before));
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"x.mp3", "y.mp3"}));
}

// A file whose old name another file holds now keeps the run's name and bytes; so does the file
// of a swap whose partner changed since, as that partner still holds its old name.
TEST(UndoRenames, OldNameTakenIsRefusedWithItsName)
{
    TempDir dir;
    const RunFile renamed = MakeRunFile(dir / "a.mp3", dir / "b.mp3", Audio(500), 500, NewTag('a'));
    WriteBytes(dir / "a.mp3", "another file");
    RunFile x = MakeRunFile(dir / "x.mp3", dir / "t.mp3", Audio(700), 700, NewTag('x'));
    const RunFile y = MakeRunFile(dir / "y.mp3", dir / "x.mp3", Audio(800), 800, NewTag('y'));
    ASSERT_NO_THROW(RenameNoReplace(dir / "t.mp3", dir / "y.mp3"));
    x.change.pathAfter = dir / "y.mp3";
    WriteBytes(dir / "y.mp3", x.after + "changed");
    const JournalRun run = ClosedRun({renamed, x, y});

    const UndoPlan plan = PlanUndo(run);
    ASSERT_EQ(plan.files.size(), 3u);
    EXPECT_EQ(plan.files[0].reason, "its old name \"y.mp3\" is taken by another file");
    EXPECT_EQ(plan.files[1].reason, "changed since the run: size 835, was 828");
    EXPECT_EQ(plan.files[2].reason, "its old name \"a.mp3\" is taken by another file");
    EXPECT_TRUE(plan.moves.empty());
    EXPECT_TRUE(HoldsBytes(dir / "b.mp3", renamed.after));
    EXPECT_TRUE(HoldsBytes(dir / "x.mp3", y.after));
}

// Where a run ended part-way, each file is found as far as the run got with it: written but not
// yet renamed (its bytes go back, its name stays), or not reached (nothing to do). A closed run's
// change that its closing record leaves out was not made, and the file is not the undo's.
TEST(UndoStates, EachFileAsFarAsTheRunGot)
{
    TempDir dir;
    RunFile written = MakeRunFile(dir / "w.mp3", dir / "w.mp3", Audio(500), 500, NewTag('w'));
    written.change.pathAfter = dir / "w-renamed.mp3";  // the run would have renamed it next
    RunFile reached = MakeRunFile(dir / "r.mp3", dir / "r.mp3", Audio(500), 500, "");
    reached.change.written = NewTag('r');  // the run was to append this, and never did
    reached.change.pathAfter = dir / "r-renamed.mp3";
    JournalRun run = ClosedRun({written, reached});
    run.closed = false;
    run.changed.clear();

    const UndoPlan plan = PlanUndo(run);
    ASSERT_EQ(plan.files.size(), 2u);
    EXPECT_EQ(plan.files[0].action, UndoFilePlan::AsBefore) << plan.files[0].reason;
    EXPECT_EQ(plan.files[1].action, UndoFilePlan::PutBack) << plan.files[1].reason;
    EXPECT_EQ(plan.files[1].path, dir / "w.mp3");
    EXPECT_TRUE(plan.files[1].renameTo.empty());
    CarryOut(run, plan);
    EXPECT_TRUE(HoldsBytes(dir / "w.mp3", written.before));
    EXPECT_TRUE(HoldsBytes(dir / "r.mp3", reached.before));
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"r.mp3", "w.mp3"}));

    // Closed, the record naming neither: a file changed since is not the undo's to refuse.
    WriteBytes(dir / "r.mp3", "changed by someone else");
    run.closed = true;
    const UndoPlan closed = PlanUndo(run);
    EXPECT_EQ(closed.files[0].action, UndoFilePlan::NotMade);
    EXPECT_EQ(closed.files[1].action, UndoFilePlan::NotMade);
}

// The times the run gave back are given back again; a file changed between the plan and its move
// is left as it is, found so under the move's own open.
TEST(UndoCarryOut, TimesKeptAndTheCheckUnderTheOpen)
{
    TempDir dir;
    RunFile kept = MakeRunFile(dir / "k.mp3", dir / "k.mp3", Audio(500) + OldTag(), 500, NewTag('k'));
    kept.change.timesKept = true;
    kept.change.timesBefore.modified -= 864000000000000;  // long ago in either system's units
    kept.change.timesBefore.accessed -= 864000000000000;
    const RunFile late = MakeRunFile(dir / "l.mp3", dir / "l.mp3", Audio(500) + OldTag(), 500, NewTag('l'));
    const JournalRun run = ClosedRun({kept, late});
    const UndoPlan plan = PlanUndo(run);
    ASSERT_EQ(plan.moves.size(), 2u);
    WriteBytes(dir / "l.mp3", late.after + "x");

    const std::vector<UndoMoveResult> results = CarryOutUndo(run, plan);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0].made);
    EXPECT_EQ(results[0].failure, "changed since the run: size 629, was 628");
    EXPECT_TRUE(HoldsBytes(dir / "l.mp3", late.after + "x"));
    EXPECT_TRUE(results[1].made) << results[1].failure;
    EXPECT_TRUE(HoldsBytes(dir / "k.mp3", kept.before));
    File opened = File::OpenForReading(dir / "k.mp3");
    EXPECT_EQ(opened.TimesWhenOpened().modified, kept.change.timesBefore.modified);
}

TEST(UndoTexts, GroupedNumbers)
{
    const std::pair<std::int64_t, const char*> rows[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {4001122, "4,001,122"}, {123456789012, "123,456,789,012"}, {-1234, "-1,234"}};
    for (const auto& [number, text] : rows)
        EXPECT_EQ(GroupedNumber(number), text);
}

}  // namespace
}  // namespace quillmark::testing
