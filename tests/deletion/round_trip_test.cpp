#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "db/failure.h"
#include "db/loaders.h"
#include "deletion/deletion.h"
#include "files/backup.h"
#include "platform/fault_file_system.h"
#include "platform/memory_file_system.h"
#include "platform/text_case.h"
#include "sample/sample_database.h"
#include "sample/split_mix.h"
#include "support/database_builder.h"
#include "support/differences.h"
#include "support/memory_tree.h"
#include "support/recording_sink.h"

// Whatever a deletion run does, and wherever it stops, restoring its backup
// brings the database and route folders back byte for byte, as long as the
// backup folder was empty before the run.

namespace vardeck::test {
namespace {

using sample::SplitMix64;

// A generated database and route folder, and their content as generated,
// held in memory: hundreds of runs, each restored and compared. The real file
// system's own sweeps are in tests/reliability.
class Sample {
public:
    explicit Sample(const SampleOptions& options) {
        WriteSampleDatabase(scratch.root(), options);
        const DatabaseFolder db(generated, scratch.data());
        PutTree(generated, scratch.data(), db.Root());
        PutTree(generated, scratch.divr(), db.Routes());
        database = Snapshot(generated, db.Root());
        routes = Snapshot(generated, db.Routes());
        fs = generated;
    }

    // Back to the generated content, without a backup folder.
    void Reset() { fs = generated; }

    TreeSnapshot Database() { return Snapshot(fs, DatabaseFolder(fs, scratch.data()).Root()); }

    // Restores through a file system that does not fail; the folders must be as generated.
    void ExpectRestored(const std::string& trace) {
        const DatabaseFolder db(fs, scratch.data());
        RestoreBackup(Backup{db});
        TreeSnapshot now = Snapshot(fs, db.Root());
        std::erase_if(now, [](const auto& entry) { return entry.first.starts_with("restore/"); });
        EXPECT_EQ(Differences(now, database), std::vector<std::string>{}) << trace;
        EXPECT_EQ(Differences(Snapshot(fs, db.Routes()), routes), std::vector<std::string>{}) << trace;
    }

    ScratchFolder scratch;
    MemoryFileSystem generated;
    MemoryFileSystem fs;  // the one the runs work on
    TreeSnapshot database;
    TreeSnapshot routes;
};

enum class Pick {
    Random,            // some or all units, in service or not, in either letter case, now and then twice
    EveryUnit,         // every section, list and route goes
    OneSectionMember,  // its section keeps the other members
};

StringList Choose(Pick pick, const DatabaseModel& model, std::uint64_t seed) {
    StringList selection;
    if (pick == Pick::OneSectionMember) {
        for (const auto& members : model.SectionMembers)
            if (members && !members->Empty()) return {members->Get(0)};
        throw std::logic_error("no section with members");
    }
    SplitMix64 rng(seed);
    const int chance = pick == Pick::EveryUnit ? 100 : rng.Between(10, 100);
    for (const Record& record : model.UnitRecords) {
        if (!rng.Percent(chance)) continue;
        const UnitCode code = UnitCodeOf(record.data());
        selection.Add(rng.Percent(20) ? FoldCase(code) : code);
        if (rng.Percent(5)) selection.Add(code);
    }
    if (selection.Empty()) selection.Add(UnitCodeOf(model.UnitRecords.at(0).data()));
    return selection;
}

struct Outcome {
    std::string failure;    // "" when the run went to its end
    std::size_t loadCalls;  // file-system calls made before the run
};

// Loads the database, resolves and runs the deletion as "Go!" does.
Outcome DeleteUnits(FaultFileSystem& fs, const Sample& sample, Pick pick, std::uint64_t seed) {
    RecordingSink messages;
    Workspace ws(fs, messages, sample.scratch.data());
    LoadDatabase(ws.database, messages, ws.model);
    Outcome outcome{"", fs.CallCount()};
    try {
        DeleteUnits(Choose(pick, ws.model, seed), ws);
    } catch (const Failure& failure) {
        outcome.failure = failure.what();
    }
    return outcome;
}

const Bytes& UnitsDir(const TreeSnapshot& folder) {
    for (const auto& [name, bytes] : folder)
        if (FoldCase(name) == "units.dir") return bytes;
    throw std::logic_error("no units.dir");
}

// Small samples of several sizes, one in three with its names in capitals.
SampleOptions OptionsFor(std::uint64_t seed, int fewestUnits, int mostUnits) {
    SplitMix64 rng(seed);
    return {.units = rng.Between(fewestUnits, mostUnits), .seed = seed, .upperCaseNames = seed % 3 == 0};
}

TEST(RoundTripTest, RestoringTheBackupUndoesACompleteRun) {
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        Sample sample(OptionsFor(seed, 3, 16));
        FaultFileSystem fs(sample.fs);

        EXPECT_EQ(DeleteUnits(fs, sample, Pick::Random, seed).failure, "") << "seed " << seed;
        EXPECT_NE(UnitsDir(sample.Database()), UnitsDir(sample.database)) << "seed " << seed;
        sample.ExpectRestored("seed " + std::to_string(seed));
    }
}

// Every call of a run made to fail in turn, with a fault it can meet, alone or
// with every later call failing too: the run may stop, but never without a way back.
TEST(RoundTripTest, RestoringTheBackupUndoesARunThatFailedAnywhere) {
    Sample sample({.units = 4, .seed = 5});
    for (Pick pick : {Pick::EveryUnit, Pick::OneSectionMember}) {
        // Each run starts from the sample as generated, with no history, as the counted one does.
        sample.Reset();
        FaultFileSystem counting(sample.fs);
        const Outcome clean = DeleteUnits(counting, sample, pick, 5);
        ASSERT_EQ(clean.failure, "");
        const std::vector<Call> calls = counting.calls();

        std::size_t failed = 0;
        for (std::size_t k = clean.loadCalls + 1; k <= calls.size(); ++k) {
            const auto faults = FaultsFor(calls[k - 1].kind);
            if (faults.empty()) continue;
            const Fault fault = faults[k / 2 % faults.size()];
            const auto span = k % 2 ? FaultFileSystem::Span::FromThisCallOn : FaultFileSystem::Span::OnlyThisCall;
            sample.Reset();
            FaultFileSystem fs(sample.fs);
            fs.FailCall(k, fault, span);
            failed += DeleteUnits(fs, sample, pick, 5).failure != "";
            sample.ExpectRestored("call " + std::to_string(k) + " (" + NameOf(calls[k - 1].kind) + " " +
                                  calls[k - 1].path + "): " + NameOf(fault));
        }
        EXPECT_GT(failed, (calls.size() - clean.loadCalls) / 4);
    }
}

// The same for a run cut short at any call, as by a crash or a power cut,
// now and then in the middle of a write.
TEST(RoundTripTest, RestoringTheBackupUndoesARunCutShortAnywhere) {
    Sample sample({.units = 4, .seed = 6, .upperCaseNames = true});
    FaultFileSystem counting(sample.fs);
    const Outcome clean = DeleteUnits(counting, sample, Pick::EveryUnit, 6);
    ASSERT_EQ(clean.failure, "");

    for (std::size_t k = clean.loadCalls; k < counting.CallCount(); ++k) {
        sample.Reset();
        FaultFileSystem fs(sample.fs);
        fs.CrashAfter(k, k % 2 == 1);
        EXPECT_THROW(DeleteUnits(fs, sample, Pick::EveryUnit, 6), SimulatedCrash) << "after call " << k;
        sample.ExpectRestored("crash after call " + std::to_string(k));
    }
}

}  // namespace
}  // namespace vardeck::test
