#include <gtest/gtest.h>

#include "bench/sample_database.h"
#include "bench/split_mix.h"
#include "db/failure.h"
#include "db/loaders.h"
#include "deletion/deletion.h"
#include "files/backup.h"
#include "platform/fault_file_system.h"
#include "platform/posix_file_system.h"
#include "platform/text_case.h"
#include "support/database_builder.h"
#include "support/recording_sink.h"

// Whatever a deletion run does, and wherever it stops, restoring its backup
// brings the database and route folders back byte for byte, as long as the
// backup folder was empty before the run.

namespace vardeck::test {
namespace {

using sample::SplitMix64;

// The names of the files that are in only one of the folders, or differ.
std::vector<std::string> Differences(const TreeSnapshot& a, const TreeSnapshot& b) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : a)
        if (!b.count(name) || b.at(name) != bytes) names.push_back(name);
    for (const auto& [name, bytes] : b)
        if (!a.count(name)) names.push_back(name);
    return names;
}

// A generated database and route folder, and their content as generated.
class Sample {
public:
    explicit Sample(const SampleOptions& options) {
        WriteSampleDatabase(scratch.root(), options);
        database = Snapshot(scratch.data());
        routes = Snapshot(scratch.divr());
    }

    // Back to the generated content, without a backup folder.
    void Reset() const {
        std::filesystem::remove_all(scratch.data());
        std::filesystem::remove_all(scratch.divr());
        std::filesystem::create_directories(scratch.divr());
        for (const auto& [name, bytes] : database) WriteBytes(scratch.data() / name, bytes);
        for (const auto& [name, bytes] : routes) WriteBytes(scratch.divr() / name, bytes);
    }

    // Restores through a file system that does not fail; the folders must be as generated.
    void ExpectRestored(const std::string& trace) const {
        PosixFileSystem fs;
        const DatabaseFolder db(fs, scratch.data());
        RestoreBackup(Backup{db});
        TreeSnapshot now = Snapshot(scratch.data());
        std::erase_if(now, [](const auto& entry) { return entry.first.starts_with("restore/"); });
        EXPECT_EQ(Differences(now, database), std::vector<std::string>{}) << trace;
        EXPECT_EQ(Differences(Snapshot(scratch.divr()), routes), std::vector<std::string>{}) << trace;
    }

    ScratchFolder scratch;
    TreeSnapshot database;
    TreeSnapshot routes;
};

// Some of the units, in service or not, in either letter case, now and then twice.
StringList RandomSelection(const DatabaseModel& model, SplitMix64& rng) {
    const int chance = rng.Between(10, 70);
    StringList selection;
    for (const Record& record : model.UnitRecords) {
        if (!rng.Percent(chance)) continue;
        const UnitCode code = UnitCodeOf(record.data());
        selection.Add(rng.Percent(20) ? FoldCase(code) : code);
        if (rng.Percent(5)) selection.Add(code);
    }
    if (selection.Empty() && !model.UnitRecords.empty()) selection.Add(UnitCodeOf(model.UnitRecords.front().data()));
    return selection;
}

// Loads the database, resolves and runs the deletion as "Go!" does; gives the
// text of the failure that ended it, or "" when it ran to its end.
std::string DeleteRandomUnits(FileSystem& fs, const Sample& sample, std::uint64_t seed) {
    RecordingSink messages;
    Workspace ws(fs, messages, sample.scratch.data());
    try {
        LoadDatabase(ws.database, messages, ws.model);
        SplitMix64 rng(seed);
        ws.Selection = RandomSelection(ws.model, rng);
        ResolveDependents(*ws.Selection, ws);
        RunDeletion(*ws.Selection, ws);
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "";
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
        const Sample sample(OptionsFor(seed, 3, 16));
        PosixFileSystem fs;

        EXPECT_EQ(DeleteRandomUnits(fs, sample, seed), "") << "seed " << seed;
        EXPECT_NE(UnitsDir(Snapshot(sample.scratch.data())), UnitsDir(sample.database)) << "seed " << seed;
        sample.ExpectRestored("seed " + std::to_string(seed));
    }
}

// Every call of a run made to fail in turn, with a fault it can meet, once
// alone and once with every later call failing too: the run may stop, but
// never without a way back.
TEST(RoundTripTest, RestoringTheBackupUndoesARunThatFailedAnywhere) {
    const std::uint64_t seed = 5;
    const Sample sample({.units = 4, .seed = seed});
    PosixFileSystem posix;
    FaultFileSystem counting(posix);
    ASSERT_EQ(DeleteRandomUnits(counting, sample, seed), "");
    const std::vector<Call> calls = counting.calls();

    std::size_t failed = 0;
    for (std::size_t k = 1; k <= calls.size(); ++k) {
        const auto faults = FaultsFor(calls[k - 1].kind);
        if (faults.empty()) continue;
        const Fault fault = faults[k / 2 % faults.size()];
        const auto span = k % 2 ? FaultFileSystem::Span::FromThisCallOn : FaultFileSystem::Span::OnlyThisCall;
        sample.Reset();
        posix.ForgetListings();
        FaultFileSystem fs(posix);
        fs.FailCall(k, fault, span);
        failed += DeleteRandomUnits(fs, sample, seed) != "";
        sample.ExpectRestored("call " + std::to_string(k) + " (" + NameOf(calls[k - 1].kind) + " " +
                              calls[k - 1].path + "): " + NameOf(fault));
    }
    EXPECT_GT(failed, calls.size() / 4);
}

// The same for a run cut short at any call, as by a crash or a power cut.
TEST(RoundTripTest, RestoringTheBackupUndoesARunCutShortAnywhere) {
    const std::uint64_t seed = 6;
    const Sample sample({.units = 4, .seed = seed, .upperCaseNames = true});
    PosixFileSystem posix;
    FaultFileSystem counting(posix);
    ASSERT_EQ(DeleteRandomUnits(counting, sample, seed), "");
    const std::size_t calls = counting.CallCount();

    for (std::size_t k = 0; k < calls; ++k) {
        sample.Reset();
        posix.ForgetListings();
        FaultFileSystem fs(posix);
        fs.CrashAfter(k, k % 2 == 1);
        EXPECT_THROW(DeleteRandomUnits(fs, sample, seed), SimulatedCrash) << "after call " << k;
        sample.ExpectRestored("crash after call " + std::to_string(k));
    }
}

}  // namespace
}  // namespace vardeck::test
