#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

#include "db/failure.h"
#include "db/loaders.h"
#include "db/numbers.h"
#include "deletion/deletion.h"
#include "platform/fault_file_system.h"
#include "platform/memory_file_system.h"
#include "sample/sample_database.h"
#include "support/database_builder.h"
#include "support/recording_sink.h"
#include "support/memory_tree.h"
#include "support/step_run.h"

// One run's section removals remember the configuration lists and route heads
// they have seen. Removing section after section must end exactly as removals
// that each start afresh (listing, reading and rewriting everything again),
// also when a file misbehaves along the way.

namespace vardeck::test {
namespace {

struct Rule {
    CallKind kind;
    const char* path;
    Fault fault;
    std::size_t removals = std::numeric_limits<std::size_t>::max();  // the rule holds for this many removals
};

struct Outcome {
    std::string failure;
    TreeSnapshot database;  // the backup folder included
    TreeSnapshot routes;
    std::vector<Record> history;

    bool operator==(const Outcome&) const = default;
};

// Every section of a generated database, some twice, then one that is no number.
Outcome RemoveEverySection(bool remember, const std::vector<Rule>& rules) {
    static const ScratchFolder scratch;
    static const MemoryFileSystem generated = [] {
        WriteSampleDatabase(scratch.root(), {.units = 40, .seed = 11});
        MemoryFileSystem files;
        const DatabaseFolder db(files, scratch.data());
        PutTree(files, scratch.data(), db.Root());
        PutTree(files, scratch.divr(), db.Routes());
        return files;
    }();
    MemoryFileSystem memory = generated;
    FaultFileSystem fs(memory);
    RecordingSink messages;
    Workspace ws(fs, messages, scratch.data());
    LoadDatabase(ws.database, messages, ws.model);
    LoadHistory(ws.database, ws.model);
    // A list of the first two sections, with two stray bytes a rewrite drops.
    const Bytes list = CountedFile(10, Concat({Int32(StrToInt(ws.model.Sections.Get(0))),
                                               Int32(StrToInt(ws.model.Sections.Get(1))), {7, 7}}));
    if (!memory.WriteFile(ws.database.File("cfg00009.dta"), list).ok()) throw std::runtime_error("cannot write");
    CreateBackupFolders(ws.backup());
    auto arm = [&](std::size_t removal) {
        fs.Disarm();
        for (const Rule& rule : rules)
            if (removal < rule.removals) fs.FailEvery(rule.kind, rule.path, rule.fault);
    };

    std::vector<std::string> sections = ws.model.Sections.Items();
    sections.insert(sections.begin() + 2, sections[0]);
    sections.push_back(sections[1]);
    sections.push_back("00x5");

    Outcome outcome;
    const RunFootprint plan;
    StepRun step(ws, plan, memory);
    CleanupRun run;
    try {
        for (std::size_t i = 0; i < sections.size(); ++i) {
            const std::string& section = sections[i];
            arm(i);
            if (remember) {
                RemoveSection(step.context, run, section);
                continue;
            }
            CleanupRun afresh;
            std::swap(afresh.copied, run.copied);
            try {
                RemoveSection(step.context, afresh, section);
            } catch (const Failure&) {
                std::swap(afresh.copied, run.copied);
                throw;
            }
            std::swap(afresh.copied, run.copied);
        }
    } catch (const Failure& failure) {
        outcome.failure = failure.what();
    }
    outcome.database = Snapshot(memory, ws.database.Root());
    outcome.routes = Snapshot(memory, ws.database.Routes());
    outcome.history.assign(ws.model.HistRecords.begin(), ws.model.HistRecords.begin() + ws.model.HistCount);
    return outcome;
}

TEST(RepeatedRemovalsTest, EndExactlyAsRemovalsThatStartAfresh) {
    const struct {
        const char* what;
        std::vector<Rule> rules;
        const char* failure;
    } cases[] = {
        // Every route went with its section, so the last removal has nothing to compare.
        {"nothing fails", {}, ""},
        {"an emptied list that cannot be deleted", {{CallKind::DeleteFile, "cfg00001.dta", Fault::DeleteFails}}, ""},
        // Emptied at the second removal, deleted when its last section is removed again.
        {"an emptied list that cannot be deleted for a while",
         {{CallKind::DeleteFile, "cfg00009.dta", Fault::DeleteFails, 2}}, ""},
        {"a route file that cannot be deleted", {{CallKind::DeleteFile, "divr/div00003.rte", Fault::DeleteFails}},
         "'00x5' is not a valid integer value"},
        {"a list that cannot be written", {{CallKind::WriteFile, "cfg00002.dta", Fault::DiskFull}}, "SavList"},
        {"a route file that cannot be read", {{CallKind::Open, "divr/div00007.rte", Fault::Locked}}, "rdtab"},
    };
    for (const auto& c : cases) {
        const Outcome remembering = RemoveEverySection(true, c.rules);
        const Outcome afresh = RemoveEverySection(false, c.rules);
        EXPECT_EQ(remembering.failure, c.failure) << c.what;
        EXPECT_TRUE(remembering == afresh) << c.what << ": " << remembering.failure << " / " << afresh.failure;
    }
}

}  // namespace
}  // namespace vardeck::test
