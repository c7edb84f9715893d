#include <algorithm>
#include <functional>

#include "db/names.h"
#include "files/list_helpers.h"
#include "files_fixture.h"
#include "platform/fault_file_system.h"
#include "support/platform_texts.h"

namespace vardeck::test {
namespace {

// A fresh database folder seen through a file system that fails chosen calls.
struct Trial {
    ScratchFolder scratch;
    DatabaseBuilder build{scratch.data()};
    test::NativeFileSystem posix;
    FaultFileSystem fs{posix};
    DatabaseFolder db{fs, scratch.data()};
    Backup backup{db};

    std::filesystem::path PathOf(const std::string& display) const {
        return display.starts_with("divr/") ? scratch.root() / display : scratch.data() / display;
    }
};

// One run with call k failing (and, when fromThenOn, every call after it too).
struct FaultedRun {
    Trial& trial;
    const std::vector<Call>& calls;  // those of the run without faults
    std::size_t k;
    Fault fault;
    bool fromThenOn;
    std::string failure;  // the text it raised, or ""

    const Call& failed() const { return calls[k - 1]; }
    bool Failed(std::size_t call) const { return call == k || (fromThenOn && call > k); }
    // Failed, and by a fault that call can meet.
    bool Met(std::size_t call) const {
        const auto faults = FaultsFor(calls[call - 1].kind);
        return Failed(call) && std::find(faults.begin(), faults.end(), fault) != faults.end();
    }
};

using Setup = std::function<void(Trial&)>;
using Operation = std::function<void(Trial&)>;
using Check = std::function<void(const FaultedRun&)>;

// Runs the operation once to learn its calls, then again on a fresh folder for
// every call k, every fault that call can meet, with only call k failing and
// with every call from k on failing.
void ForEveryFault(const Setup& setup, const Operation& operation, const Check& check) {
    std::vector<Call> calls;
    {
        Trial trial;
        setup(trial);
        operation(trial);
        calls = trial.fs.calls();
    }
    ASSERT_FALSE(calls.empty());
    for (std::size_t k = 1; k <= calls.size(); ++k) {
        for (Fault fault : FaultsFor(calls[k - 1].kind)) {
            for (auto span : {FaultFileSystem::Span::OnlyThisCall, FaultFileSystem::Span::FromThisCallOn}) {
                SCOPED_TRACE("call " + std::to_string(k) + " " + NameOf(calls[k - 1].kind) + " " +
                             calls[k - 1].path + ": " + NameOf(fault) +
                             (span == FaultFileSystem::Span::OnlyThisCall ? " once" : " from then on"));
                Trial trial;
                setup(trial);
                trial.fs.FailCall(k, fault, span);
                const std::string failure = FailureText([&] { operation(trial); });
                check(FaultedRun{trial, calls, k, fault, span == FaultFileSystem::Span::FromThisCallOn, failure});
            }
        }
    }
}

TEST(FaultSweep, ListsAndBlocksFailWithTheirTextAndLeaveTheFileWhole) {
    const Bytes before = NumberListFile({1, 2, 3, 4, 5, 6, 7});
    struct Case {
        const char* text;
        void (*run)(Trial&);
    };
    const Case cases[] = {
        {"ldList", [](Trial& t) { LoadNumberList(t.fs, t.db.File("cfg00001.dta")); }},
        {"SavList", [](Trial& t) { SaveNumberList(t.fs, t.db.File("cfg00001.dta"), StringList{"0009"}); }},
        {"SavList", [](Trial& t) { SaveCodeList(t.fs, t.db.File("cfg00001.dta"), StringList{"0012"}); }},
        {"rdtab",
         [](Trial& t) {
             Bytes block(24);
             ReadBlock(t.fs, t.db.File("cfg00001.dta"), block);
         }},
        {"wrttab", [](Trial& t) { WriteBlock(t.fs, t.db.File("cfg00001.dta"), Bytes(672, 5)); }},
    };
    for (const auto& c : cases) {
        ForEveryFault([&](Trial& t) { t.build.file("cfg00001.dta", before); }, c.run,
                      [&](const FaultedRun& run) {
                          EXPECT_EQ(run.failure, c.text);
                          EXPECT_EQ(Snapshot(run.trial.scratch.root()), (TreeSnapshot{{"data/cfg00001.dta", before}}));
                      });
    }
}

// The first copy or folder that fails stops the backup at once, naming it.
TEST(FaultSweep, ABackupStopsAtTheFirstFailure) {
    auto setup = [](Trial& t) {
        t.build.units({{"0012", "0001"}}).todh(Bytes(672, 1)).file("todp0012.tab", {2});
        t.build.file("units/phs00012.001", {3}).route("div00001.rte", 12);
    };
    auto backUp = [](Trial& t) {
        CreateBackupFolders(t.backup);
        BackupFile(t.backup, names::UnitsDir(t.db));
        BackupMatching(t.backup, names::TableFiles(t.db));
        BackupUnitFiles(t.backup, names::UnitPhaseFiles(t.db, "0012"));
        BackupRouteFile(t.backup, In(t.db.Routes(), "div00001.rte"));
    };
    ForEveryFault(setup, backUp, [](const FaultedRun& run) {
        const Call& failed = run.failed();
        if (failed.kind == CallKind::List)
            EXPECT_EQ(run.failure, "Cannot read the folder " + (failed.path.empty() ? "data" : failed.path) +
                                       " (" + DeniedText() + ")");
        else
            EXPECT_EQ(run.failure, failed.kind == CallKind::CreateFolder ? "Cannot create the backup folder " + failed.path
                                                                        : "Cannot back up " + failed.path);
        EXPECT_EQ(run.trial.fs.CallCount(), run.k);
    });
}

// Every file is tried; the text names exactly those that were not copied back,
// and those keep what they held. The copies take their names together: a
// Finish that fails leaves out every copy it was to name.
TEST(FaultSweep, ARestoreTriesEveryFileAndNamesTheFailedOnes) {
    auto setup = [](Trial& t) {
        t.build.file("units.dir", {1}).file("hist.dir", {1}).file("units/int00012.unt", {1});
        t.build.file("../divr/div00001.rte", {1});
        t.build.file("restore/units.dir", {2}).file("restore/hist.dir", {2}).file("restore/units/int00012.unt", {2});
        t.build.file("restore/divr/div00001.rte", {2});
    };
    ForEveryFault(setup, [](Trial& t) { RestoreBackup(t.backup); }, [](const FaultedRun& run) {
        // A folder of copies that cannot be read is named once the others are restored;
        // a live folder that cannot be read to look for colliding names stops the restore.
        if (run.failed().kind == CallKind::List) {
            EXPECT_TRUE(run.failure.starts_with("Cannot read the folder ") ||
                        (run.failure.starts_with("Could not restore ") &&
                         run.failure.find(" (the folder cannot be read: " + DeniedText() + ")") != std::string::npos))
                << run.failure;
            return;
        }
        bool finishFailed = false;
        for (std::size_t j = 1; j <= run.calls.size(); ++j)
            finishFailed = finishFailed || (run.calls[j - 1].kind == CallKind::FinishCopies && run.Met(j));
        std::string named;
        for (std::size_t j = 1; j <= run.calls.size(); ++j) {
            if (run.calls[j - 1].kind != CallKind::CopyFile) continue;
            const std::string& target = run.calls[j - 1].destination;
            const bool notBack = run.Failed(j) || finishFailed;
            if (notBack) named += (named.empty() ? "" : ", ") + target;
            EXPECT_EQ(ReadBytes(run.trial.PathOf(target)), notBack ? Bytes{1} : Bytes{2}) << target;
        }
        EXPECT_EQ(run.failure, "Could not restore " + named);
    });
}

}  // namespace
}  // namespace vardeck::test
