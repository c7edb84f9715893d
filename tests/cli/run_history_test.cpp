// The history of runs from the command line: `history`, `restore --before`,
// and two real `delete` processes on one folder.

#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "run_tool.h"
#include "support/held_lock.h"
#include "support/program_output.h"
#include "sample/sample_database.h"

namespace vardeck::test {
namespace {

// Makes real deletion runs on sample databases and checks how the tool lists, undoes and forgets
// them. Every picks units by step and offset, so runs with the same step and different offsets
// below it never share a unit. Run ids count up from 1 while listings start with the newest, so
// index 0 is the latest run; a restore --before and a forget take an id of their own. Tests edit
// the record files in restore/.history or hold a lock on the data folder to imitate runs that are
// cut short, damaged or still going. Snapshots taken between runs are the states that undoing must
// give back.
std::vector<std::string> Every(const std::vector<std::string>& units, std::size_t step, std::size_t offset) {
    std::vector<std::string> chosen;
    for (std::size_t i = offset; i < units.size(); i += step) chosen.push_back(units[i]);
    return chosen;
}

// Leaves the exit status to the caller, because of two overlapping runs one may rightly fail. Each
// call starts the tool anew with its own arguments, so two threads can call it at once.
ToolRun Delete(const ScratchFolder& folder, const std::vector<std::string>& codes) {
    std::vector<std::string> arguments{"delete", "--db", folder.data().string()};
    arguments.insert(arguments.end(), codes.begin(), codes.end());
    return RunTool(arguments);
}

TEST(RunHistoryCommands, HistoryListsTheRunsAndRestoreBeforeUndoesThem) {
    ScratchFolder folder;
    WriteSampleDatabase(folder.root(), {.units = 20, .seed = 3});
    const std::string db = folder.data().string();
    // This is the state before run 1, which the restore further down has to reproduce.
    const TreeSnapshot original = SnapshotWithoutBackup(folder);
    const std::vector<std::string> units = ListedUnits(folder.data());

    // With 20 units the first run takes indices 0, 5, 10 and 15 and the second 1, 6, 11 and 16.
    // The list was read before either run, and it stays usable for the second because the two
    // choices do not overlap.
    ASSERT_EQ(Delete(folder, Every(units, 5, 0)).exitStatus, 0);
    ASSERT_EQ(Delete(folder, Every(units, 5, 1)).exitStatus, 0);
    const ToolRun history = RunTool({"history", "--db", db, "--json"});
    ASSERT_EQ(history.exitStatus, 0) << history.err;
    const nlohmann::json runs = history.Json();
    EXPECT_EQ(runs["format"], 2);
    ASSERT_EQ(runs["runs"].size(), 2u);
    EXPECT_EQ(runs["runs"][0]["id"], 2);
    EXPECT_EQ(runs["runs"][0]["units"], Every(units, 5, 1));
    EXPECT_EQ(runs["runs"][1]["outcome"], "done");
    for (const char* field : {"kind", "started", "ended", "user", "host", "copied", "deleted", "rewritten"})
        EXPECT_TRUE(runs["runs"][1].contains(field)) << field;

    // Both runs are there for the next one to see.
    const ToolRun plan = RunTool({"plan", "--db", db, units.back()});
    EXPECT_NE(plan.err.find("copies from 2 earlier runs"), std::string::npos) << plan.err;

    const ToolRun unknown = RunTool({"restore", "--db", db, "--before", "7"});
    // An id that is not in the history exits with 2, while a restore that fails on a known run
    // exits with 1.
    EXPECT_EQ(unknown.exitStatus, 2);
    EXPECT_EQ(unknown.ErrLines().back(),
              "There is no deletion run 7 in the backup folder's history: `vardeck-delete-cli history` lists the runs.");

    // Undoes run 1 and every run after it, so the result is compared with the state before both
    // deletes.
    const ToolRun undone = RunTool({"restore", "--db", db, "--before", "1"});
    EXPECT_EQ(undone.exitStatus, 0) << undone.err;
    EXPECT_NE(undone.out.find("to its state before run 1"), std::string::npos) << undone.out;
    EXPECT_EQ(Differences(original, SnapshotWithoutBackup(folder)), std::vector<std::string>{});

    // One line a run, newest first, the units in brief; a restore names none.
    const ToolRun text = RunTool({"history", "--db", db});
    const std::vector<std::string> lines = LinesOf(text.out);
    // The two deletes and the restore just made, which was recorded as run 3.
    ASSERT_EQ(lines.size(), 3u) << text.out;
    EXPECT_TRUE(lines[0].starts_with("3  ")) << text.out;
    EXPECT_TRUE(lines[0].ends_with("restore --before 1  done")) << text.out;
    const std::vector<std::string> second = Every(units, 5, 1);
    ASSERT_EQ(second.size(), 4u);
    // The kind column is as wide as its longest entry: "restore --before 1" has 18 characters, so
    // "delete" is padded to 18 before the two spaces that separate columns.
    EXPECT_TRUE(lines[1].ends_with("delete              done  " + second[0] + " " + second[1] + " " + second[2] + " " +
                                   second[3]))
        << text.out;
    // Listing the history adds no record, so the newest line is still the same one.
    EXPECT_EQ(LinesOf(RunTool({"history", "--db", db, "--limit", "1"}).out), std::vector<std::string>{lines[0]});

    const ToolRun shown = RunTool({"history", "show", "2", "--db", db});
    EXPECT_EQ(shown.exitStatus, 0) << shown.err;
    const std::vector<std::string> run = LinesOf(shown.out);
    ASSERT_EQ(run.size(), 4u) << shown.out;
    EXPECT_EQ(run[0], "Run 2: delete, done");
    EXPECT_EQ(run[2], "Units (4): " + second[0] + ", " + second[1] + ", " + second[2] + ", " + second[3]);
    // Run 2's entry from the JSON read before the restore; its counts must still be those that
    // history show reports.
    const nlohmann::json recorded = runs["runs"][0];
    EXPECT_EQ(run[3], "Files: " + recorded["copied"].dump() + " copied into the backup, " + recorded["deleted"].dump() +
                          " deleted, " + recorded["rewritten"].dump() + " rewritten (--files names them)");
    const ToolRun files = RunTool({"history", "show", "2", "--files", "--db", db});
    // With --files each file copied, deleted or rewritten adds one line to the four of the
    // summary.
    EXPECT_EQ(LinesOf(files.out).size(), 4 + recorded["copied"].get<std::size_t>() + recorded["deleted"].get<std::size_t>() +
                                             recorded["rewritten"].get<std::size_t>())
        << files.out;
}

// Many units make one line still: the first few, then how many more.
TEST(RunHistoryCommands, ALongRunIsOneLineAndARunUnderWayReadsRunning) {
    ScratchFolder folder;
    WriteSampleDatabase(folder.root(), {.units = 60, .seed = 4});
    const std::string db = folder.data().string();
    const std::vector<std::string> units = ListedUnits(folder.data());
    // Step 1 from offset 0 picks all the units.
    ASSERT_EQ(Delete(folder, Every(units, 1, 0)).exitStatus, 0);
    const std::vector<std::string> lines = LinesOf(RunTool({"history", "--db", db}).out);
    ASSERT_EQ(lines.size(), 1u);
    // The first five units are named and the rest counted: with 60 units the line ends in "+55
    // more".
    EXPECT_TRUE(lines[0].ends_with("  done  " + units[0] + " " + units[1] + " " + units[2] + " " + units[3] + " " +
                                   units[4] + " +" + std::to_string(units.size() - 5) + " more"))
        << lines[0];

    // A record without its end is a run under way while the folder is held, else one cut short:
    // as the run wrote it before its first deletion, whole, without the lines of its end.
    const std::filesystem::path record = folder.data() / "restore/.history/000001.run";
    std::string text;
    // Drops just the lines a run adds at its end and keeps the others in order, each with its
    // newline put back.
    for (const std::string& line : LinesOf(ReadOutput(record.string())))
        if (!line.starts_with("ended ") && !line.starts_with("outcome ") && !line.starts_with("apart ")) text += line + "\n";
    // The stream is a temporary that closes at the end of this statement, so the whole text is in
    // the file before the tool reads it.
    std::ofstream(record, std::ios::binary | std::ios::trunc) << text;
    EXPECT_NE(RunTool({"history", "--db", db}).out.find("  cut short  "), std::string::npos);
    {
        // The record stays the same from here on; only this lock turns "cut short" into "running".
        // History and check must both still work while the folder is held.
        const HeldLock held(folder.data());  // as a run holds it
        const ToolRun running = RunTool({"history", "--db", db});
        EXPECT_NE(running.out.find("  running  "), std::string::npos) << running.out;
        EXPECT_EQ(RunTool({"history", "--db", db, "--json"}).Json()["runs"][0]["outcome"], "running");
        EXPECT_NE(RunTool({"check", "--db", db}).err.find("(under way: run 1)"), std::string::npos);
    }
    EXPECT_NE(RunTool({"check", "--db", db}).err.find("(cut short: run 1)"), std::string::npos);
    // The text listing says "cut short" where the JSON says "interrupted", for the same state of
    // the same record.
    EXPECT_EQ(RunTool({"history", "--db", db, "--json"}).Json()["runs"][0]["outcome"], "interrupted");
}

// However two runs on one folder overlap, no unit comes back into units.dir
// without its files, and the state before both can be brought back.
TEST(RunHistoryCommands, TwoRealDeletesOnOneFolderNeverUndoEachOther) {
    // The delays let the second run meet the first at different points. Which points those are
    // depends on the machine, so the checks below have to hold for any overlap.
    for (int delayMs : {0, 40, 150}) {
        SCOPED_TRACE("second started after " + std::to_string(delayMs) + " ms");
        ScratchFolder folder;
        WriteSampleDatabase(folder.root(), {.units = 600, .seed = 11});
        const TreeSnapshot original = SnapshotWithoutBackup(folder);
        const std::vector<std::string> units = ListedUnits(folder.data());
        // The choices are disjoint, so a unit found again later can only have been brought back by
        // the other run's writing.
        const std::vector<std::string> first = Every(units, 4, 0), second = Every(units, 4, 1);

        // The launch policy matters: by default the call could be put off until get(), and the two
        // runs would then follow one another.
        auto running = std::async(std::launch::async, [&] { return Delete(folder, first); });
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        const ToolRun b = Delete(folder, second);
        // Waits for the first run to end, so that nothing is still writing when the folder is
        // examined.
        const ToolRun a = running.get();

        std::size_t succeeded = 0;
        for (const ToolRun* run : {&a, &b}) {
            if (run->exitStatus == 0) {
                ++succeeded;
                continue;
            }
            // A run may lose in two ways: it finds the folder held, or it gets the folder but the
            // database is no longer the one it loaded. Either way it must exit with 1 and say so
            // in its last line.
            EXPECT_EQ(run->exitStatus, 1);
            ASSERT_FALSE(run->ErrLines().empty());
            const std::string last = run->ErrLines().back();
            EXPECT_TRUE(last == "The database folder is in use by another run of Vardeck-Delete." ||
                        last.starts_with("The database has changed since it was loaded"))
                << last;
        }
        // Both may succeed if they did not collide, but they must not both give way.
        EXPECT_GE(succeeded, 1u);
        const std::vector<std::string> left = ListedUnits(folder.data());
        for (const ToolRun* run : {&a, &b}) {
            // A run that was refused deleted nothing, so its units may still be listed.
            if (run->exitStatus != 0) continue;
            for (const std::string& gone : run == &a ? first : second)
                EXPECT_EQ(std::count(left.begin(), left.end(), gone), 0) << gone << " came back";
        }
        // Run 1 is the earliest in the history, so this undoes one successful delete or two alike.
        const ToolRun undone = RunTool({"restore", "--db", folder.data().string(), "--before", "1"});
        EXPECT_EQ(undone.exitStatus, 0) << undone.err;
        EXPECT_EQ(Differences(original, SnapshotWithoutBackup(folder)), std::vector<std::string>{});
    }
}

// The folder held by another run (before it has made its backup folder): the
// in-use text, nothing restored. After several runs a plain restore says that
// what it brings back is the latest copy of each file and points to --before;
// a gap in the history names what is missing and how to restore the rest.
TEST(RestoreContract, InUseSeveralRunsAndAGapAreEachSaidInOneLine) {
    ScratchFolder folder;
    WriteSampleDatabase(folder.root(), {.units = 12, .seed = 4});
    const std::string db = folder.data().string();
    {
        // An exclusive lock, which no other holder can share.
        const HeldLock held(folder.data(), LOCK_EX);
        const ToolRun busy = RunTool({"restore", "--db", db});
        EXPECT_EQ(busy.exitStatus, 1);
        EXPECT_EQ(busy.ErrLines().back(), "The database folder is in use by another run of Vardeck-Delete.");
        // The refused restore must not even create the backup folder.
        EXPECT_FALSE(std::filesystem::exists(folder.data() / "restore"));
    }
    const std::vector<std::string> units = ListedUnits(folder.data());
    ASSERT_EQ(Delete(folder, Every(units, 4, 0)).exitStatus, 0);
    ASSERT_EQ(Delete(folder, Every(units, 4, 1)).exitStatus, 0);
    // A plain restore succeeds here; the remark about several runs goes to stderr and leaves the
    // exit status at 0.
    const ToolRun plain = RunTool({"restore", "--db", db});
    EXPECT_EQ(plain.exitStatus, 0) << plain.err;
    EXPECT_NE(plain.err.find("the backup holds the copies of 2 runs not undone"), std::string::npos) << plain.err;
    EXPECT_NE(plain.err.find("restore --before ID"), std::string::npos) << plain.err;

    // Empties the record of run 2 but leaves the file in place, so the history still shows that
    // there was such a run while its content is gone.
    std::filesystem::resize_file(folder.data() / "restore/.history/000002.run", 0);
    const ToolRun gap = RunTool({"restore", "--db", db, "--before", "1"});
    EXPECT_EQ(gap.exitStatus, 1);
    const std::vector<std::string> lines = gap.ErrLines();
    // Guards the index below: the size is unsigned, and with fewer than two lines the subtraction
    // would wrap around.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Nothing was restored: run 2: its record restore/.history/000002.run is empty.");
    EXPECT_EQ(lines.back(), "`vardeck-delete-cli restore --before 1 --partial` brings back what the history still holds.");
    const ToolRun history = RunTool({"history", "--db", db, "--json"});
    // Index 0 is the emptied record of run 2, so neither the plain restore nor the refused one
    // added a newer entry.
    EXPECT_EQ(history.Json()["runs"][0]["outcome"], "damaged") << history.out;
}

// Settled runs let go: their kept copies go, their records say so, nothing of
// the backup folder's own layout changes, the notes count only the runs left,
// and the runs from the id on can still be undone.
TEST(RunHistoryCommands, ForgetLetsTheRunsBeforeAnIdGoAndKeepsTheRest) {
    ScratchFolder folder;
    WriteSampleDatabase(folder.root(), {.units = 24, .seed = 6});
    const std::string db = folder.data().string();
    const std::vector<std::string> units = ListedUnits(folder.data());
    ASSERT_EQ(Delete(folder, Every(units, 6, 0)).exitStatus, 0);
    ASSERT_EQ(Delete(folder, Every(units, 6, 1)).exitStatus, 0);
    // The state between the second and third runs, which restore --before 3 has to give back after
    // the older runs are forgotten.
    const TreeSnapshot beforeThird = SnapshotWithoutBackup(folder);
    ASSERT_EQ(Delete(folder, Every(units, 6, 2)).exitStatus, 0);
    // Leaves out all names containing ".history", since forgetting may change that part of the
    // backup folder and nothing else in it.
    auto backupLayout = [&] {
        TreeSnapshot layout = Snapshot(folder.data() / "restore");
        std::erase_if(layout, [](const auto& entry) { return entry.first.find(".history") != std::string::npos; });
        return layout;
    };
    const TreeSnapshot layout = backupLayout();

    const ToolRun forget = RunTool({"history", "forget", "--db", db, "--before", "3"});
    ASSERT_EQ(forget.exitStatus, 0) << forget.err;
    EXPECT_NE(forget.out.find("Forgetting run 1, 2 lets go of "), std::string::npos) << forget.out;
    EXPECT_NE(forget.out.find("Forgot run 1, 2: "), std::string::npos) << forget.out;
    EXPECT_EQ(Differences(layout, backupLayout()), std::vector<std::string>{});
    // A run's kept copies lie in a folder named after its six-digit id, next to its record, and
    // must be gone for both forgotten runs.
    for (const char* run : {"000001", "000002"})
        EXPECT_TRUE(Snapshot(folder.data() / "restore/.history" / run).empty()) << run;
    EXPECT_FALSE(Snapshot(folder.data() / "restore/.history/000003").empty());

    const nlohmann::json runs = RunTool({"history", "--db", db, "--json"}).Json()["runs"];
    // Three deletes and the forget itself as run 4. Newest first, that puts run 3 at index 1 and
    // the forgotten runs 2 and 1 at indices 2 and 3.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0]["kind"], "forget --before 3");
    EXPECT_EQ(runs[2]["outcome"], "forgotten");
    EXPECT_EQ(runs[3]["outcome"], "forgotten");
    // With 24 units the last has index 23, which none of the three choices took, so it can still
    // be planned. Only run 3 is counted; the forgotten runs and the forget are not.
    EXPECT_NE(RunTool({"plan", "--db", db, units.back()}).err.find("copies from 1 earlier run"), std::string::npos);
    // A forgotten run can no longer be undone, and its id is refused with the same status as one
    // that never existed.
    EXPECT_EQ(RunTool({"restore", "--db", db, "--before", "1"}).exitStatus, 2);
    EXPECT_EQ(RunTool({"history", "forget", "--db", db, "--before", "3"}).out, "No run before 3 to forget.\n");

    const ToolRun undone = RunTool({"restore", "--db", db, "--before", "3"});
    EXPECT_EQ(undone.exitStatus, 0) << undone.err;
    EXPECT_EQ(Differences(beforeThird, SnapshotWithoutBackup(folder)), std::vector<std::string>{});
}

// As an ordinary user, for whom a folder without read permission cannot be
// listed: a restore that could not read a backup folder never reports done.
TEST(RestoreContract, ABackupFolderThatCannotBeReadFailsTheRestoreNamingIt) {
    // Root can list a folder whatever its permissions, so the restore has to run under an ordinary
    // user id.
    constexpr unsigned kNobody = 65534;
    for (const char* folderName : {"restore", "restore/units", "restore/divr"}) {
        SCOPED_TRACE(folderName);
        ScratchFolder folder;
        WriteSampleDatabase(folder.root(), {.units = 8, .seed = 5});
        const std::vector<std::string> units = ListedUnits(folder.data());
        ASSERT_EQ(Delete(folder, units).exitStatus, 0);  // every section goes, with its routes
        ASSERT_TRUE(std::filesystem::is_directory(folder.data() / "restore/divr"));
        // Hands the whole tree to that user so that the permissions set below are the only
        // obstacle. lchown changes a link itself rather than its target. The iterator does not
        // visit the starting folder, which is why the root is changed separately, and failures of
        // either call are ignored.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.root()))
            (void)!lchown(entry.path().c_str(), kNobody, kNobody);
        (void)!chown(folder.root().c_str(), kNobody, kNobody);
        const std::filesystem::path unreadable = folder.data() / folderName;
        // Write and execute without read: names already known can still be opened, but the folder
        // cannot be listed.
        std::filesystem::permissions(unreadable, std::filesystem::perms::owner_write | std::filesystem::perms::owner_exec);

        const ToolRun restore = RunToolAs(kNobody, {"restore", "--db", folder.data().string()});
        // Given back before any assertion can end the test and leave the folder unreadable.
        std::filesystem::permissions(unreadable, std::filesystem::perms::owner_all);
        EXPECT_EQ(restore.exitStatus, 1) << restore.out << restore.err;
        // Nothing on stdout means no report of a finished restore, even when just one subfolder
        // could not be read.
        EXPECT_EQ(restore.out, "");
        ASSERT_FALSE(restore.ErrLines().empty());
        // The last line must name the folder relative to the data folder, just as the loop spells
        // it.
        EXPECT_NE(restore.ErrLines().back().find(std::string(folderName) + " (the folder cannot be read: "),
                  std::string::npos)
            << restore.err;
    }
}

}  // namespace
}  // namespace vardeck::test
