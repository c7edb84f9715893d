// A file another program holds, as Windows refuses it: each case with the
// holder in a process of its own (vardeck-hold), opening with sharing denied.

#include <windows.h>

#include <functional>

#include "deletion/deletion_fixture.h"
#include "files/list_helpers.h"
#include "windows/other_process.h"

namespace vardeck::test {
namespace {

// Unit 0012 with its detector, link and unit files, in section 0001 with 0013.
class HeldFilesTest : public DeletionTest {
protected:
    HeldFilesTest() {
        build.units({{"0012", "0001"}, {"0013", "0001"}}).structs({"0012", "0013"});
        build.dets({12, 13}).detector(12, "0012").detector(13, "0013");
        build.links({7}).link(7, "0012");
        build.file("units/int00012.unt", {4}).file("units/phs00012.001", {5}).file("units/int00013.unt", {9});
        build.section("0001", {"0012", "0013"}).numberList("scp00001.001", {100, 200});
        build.history({}).todh(TimeOfDay({})).numberList("cfg00001.dta", {1});
    }
};

// The text and the messages each step gives when another program holds its
// file at the start, and the database folder as it was.
TEST_F(HeldFilesTest, AFileAnotherProgramHoldsIsRefusedWithItsText) {
    struct Case {
        const char* what;
        const char* held;
        std::function<void()> step;
        std::string failure;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"the load of units.dir", "units.dir",
         [this] { LoadDatabase(ws.database, messages, ws.model); }, "Units.dir", {}},
        {"the load of a detector file", "det00012.dta",
         [this] { LoadDatabase(ws.database, messages, ws.model); }, "",
         {"Cannot open file det00012.dta"}},
        {"the backup's copy", "units/int00012.unt", [this] { Delete({"0012"}); },
         "Cannot back up units/int00012.unt", {}},
        {"a replacement", "cfg00001.dta",
         [this] { SaveNumberList(fs, ws.database.File("cfg00001.dta"), StringList{"3"}); },
         "SavList", {}},
    };
    const TreeSnapshot before = Database();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.messages.clear();
        const std::filesystem::path file = data() / c.held;
        {
            const HoldingProcess holder(HoldFile(file.parent_path(), file.filename().string()));
            ASSERT_TRUE(holder.Holds());
            EXPECT_EQ(FailureText([&] { c.step(); }), c.failure);
            EXPECT_EQ(messages.messages, c.messages);
        }
        EXPECT_EQ(Database(), before);
    }
}

// A run, with another program that tries to open one of the files as soon as
// the backup is secured and before the first deletion.
class OpenedAfterTheBackup : public ProgressSink {
public:
    explicit OpenedAfterTheBackup(std::filesystem::path file) : file_(std::move(file)) {}
    void Progress(std::string_view stage, std::size_t, std::size_t) override {
        if (stage != "Deleting" || holder_) return;
        holder_ = std::make_unique<HoldingProcess>(HoldFile(file_.parent_path(), file_.filename().string()));
    }
    bool Held() const { return holder_ && holder_->Holds(); }

private:
    std::filesystem::path file_;
    std::unique_ptr<HoldingProcess> holder_;
};

// A file the run deletes stays where another program opened it since the
// backup; one it replaces is the run's from its backup to its replacement,
// so that the other program cannot open it in between and the run never
// stops half-way at it.
TEST_F(HeldFilesTest, AFileTheRunReplacesIsItsOwnFromItsBackupToItsReplacement) {
    struct Case {
        const char* file;
        bool heldByTheOther;
    };
    const TreeSnapshot before = Database();
    for (const Case c : {Case{"units/phs00012.001", true}, Case{"units.dir", false}, Case{"scp00001.001", false}}) {
        SCOPED_TRACE(c.file);
        Reset(before, {});
        Load();
        OpenedAfterTheBackup other(data() / c.file);
        EXPECT_EQ(FailureText([&] { DeleteUnits({"0012"}, ws, other); }), "");
        EXPECT_EQ(other.Held(), c.heldByTheOther);
        EXPECT_EQ(Exists("units/phs00012.001"), c.heldByTheOther);
        EXPECT_FALSE(Exists("units/int00012.unt"));
        EXPECT_EQ(Read("units.dir"), RecordFile({Text("00130001")}));
        EXPECT_EQ(Read("scp00001.001"), NumberListFile({200}));
    }
}

// The units folder cannot be renamed or swapped while the run works in it:
// the run holds every folder it opened without sharing its deletion.
class MovedAfterTheBackup : public ProgressSink {
public:
    MovedAfterTheBackup(std::filesystem::path folder, std::filesystem::path to)
        : folder_(std::move(folder)), to_(std::move(to)) {}
    void Progress(std::string_view stage, std::size_t, std::size_t) override {
        if (stage != "Deleting" || tried_) return;
        tried_ = true;
        moved_ = MoveFileExW(folder_.c_str(), to_.c_str(), 0);
    }
    bool Moved() const { return moved_; }

private:
    std::filesystem::path folder_, to_;
    bool tried_ = false;
    bool moved_ = false;
};

TEST_F(HeldFilesTest, TheUnitsFolderCannotBeMovedAwayDuringTheRun) {
    Load();
    MovedAfterTheBackup mover(data() / "units", scratch.root() / "units-elsewhere");
    EXPECT_EQ(FailureText([&] { DeleteUnits({"0012"}, ws, mover); }), "");
    EXPECT_FALSE(mover.Moved());
    EXPECT_FALSE(Exists("units/int00012.unt"));
    EXPECT_TRUE(Exists("units/int00013.unt"));
}

// The folder lock of a run in another process refuses this one, and the run
// changes nothing.
TEST_F(HeldFilesTest, AnotherRunsLockRefusesTheRun) {
    const TreeSnapshot before = Database();
    const HoldingProcess otherRun(HoldLock(data()));
    ASSERT_TRUE(otherRun.Holds());
    std::unique_ptr<FolderLock> lock;
    EXPECT_TRUE(fs.LockFolder(ws.database.Root(), &lock).Is(IoCondition::Locked));
    EXPECT_EQ(DeleteFailing({"0012"}), "The database folder is in use by another run of Vardeck-Delete");
    EXPECT_EQ(Database(), before);
}

}  // namespace
}  // namespace vardeck::test
