#include <span>
#include <string>
#include <variant>
#include <vector>

#include "db/failure.h"
#include "db/loaders.h"
#include "db/names.h"
#include "deletion/backup_barrier.h"
#include "deletion/current_model.h"
#include "deletion/deletion.h"
#include "deletion/directory_rewrites.h"
#include "deletion/progress_reporter.h"
#include "deletion/staged_changes.h"
#include "files/backup.h"
#include "files/case_twins.h"
#include "files/copied_files.h"
#include "files/list_helpers.h"
#include "files/run_history.h"
#include "files/stop_point.h"
#include "platform/folder_session.h"

namespace vardeck {
namespace {

// Calls `file` or `mask` for each name of the footprint, in the order the
// backup copies them, and `step` after each step.
template <typename OnFile, typename OnMask, typename OnStep>
void ForEachName(const RunFootprint& run, const DatabaseFolder& db, OnFile file, OnMask mask, OnStep step) {
    run.ForEachStep(db, [&](const FootprintStep& entries) {
        for (const FootprintName& entry : entries) {
            if (const auto* named = std::get_if<FilePath>(&entry.name))
                file(*named, entry.change);
            else
                mask(std::get<FileMask>(entry.name), entry.change);
        }
        step();
    });
}

// Before anything is copied: two files whose names differ only in letter
// case would both be taken for one name, copied onto one backup name and both
// changed, so the run stops naming them. The clean-up may rewrite any
// configuration list and delete any route file; the backup folders must not
// hold two copies that one restore would put in one place. A folder that
// cannot be listed stops the run here too, before any change.
void RefuseCaseTwinsInTheRun(const RunFootprint& run, const Workspace& ws) {
    FileSystem& fs = ws.fs();
    const Backup backup = ws.backup();
    ForEachName(
        run, ws.database, [&](const FilePath& file, FootprintChange) { RefuseCaseTwins(fs, file); },
        [&](const FileMask& mask, FootprintChange) { RefuseCaseTwins(fs, mask); }, [] {});
    RefuseCaseTwins(fs, names::ConfigurationLists(ws.database));
    RefuseCaseTwins(fs, names::RouteFiles(ws.database));
    for (const FolderPath& folder : {backup.Folder(), backup.UnitsFolder(), backup.RoutesFolder()})
        RefuseCaseTwins(fs, FileMask{folder, NamePattern::Glob("*")});
}

// A few thousand names of the footprint at a time are handed to the file
// system (or the batch) before the run works on them.
constexpr std::size_t kGroup = 4096;

// The whole footprint, each file once: the clean-up then finds the
// configuration lists and route files it changes copied already. The batch
// learns the copies of a group of steps, sources and targets, before they
// are made; a folder that cannot be searched stopped the run before its
// first copy.
void CopyTheFootprint(RunContext& run, CleanupRun& cleanup, CopyBatch& batch) {
    const Backup backup = run.backup();
    const RunCopies copies = run.Copies();
    const RunFootprint& plan = run.plan;
    ProgressReporter progress(run, "Backing up", plan.StepCount() + (plan.RemovesSections() ? 1 : 0));
    auto copyFile = [&](const FilePath& file, FootprintChange change) {
        StopIfAsked(run);
        BackupFileOnce(backup, copies, batch, file, cleanup.copied,
                       change == FootprintChange::Deleted ? Original::Deleted : Original::Rewritten);
    };
    const bool ownFiles = run.ownFiles == RunContext::OwnFiles::Worked;
    plan.ForEachGroupOfSteps(run.database, kGroup, [&](std::span<const FootprintStep> steps) {
        // Each step's files, its searches made, and where each step ends among them.
        std::vector<FilePath> sources;
        std::vector<FootprintChange> changes;
        std::vector<std::size_t> stepEnds;
        for (const FootprintStep& step : steps) {
            for (const FootprintName& entry : step) {
                if (!ownFiles && entry.change == FootprintChange::Deleted) continue;
                if (const auto* file = std::get_if<FilePath>(&entry.name)) {
                    sources.push_back(*file);
                    changes.push_back(entry.change);
                    continue;
                }
                const auto& mask = std::get<FileMask>(entry.name);
                for (const std::string& name : ListFiles(run.fs(), mask)) {
                    sources.push_back(In(mask.folder, name));
                    changes.push_back(entry.change);
                }
            }
            stepEnds.push_back(sources.size());
        }
        std::vector<FileLink> links;
        links.reserve(sources.size());
        for (const FilePath& source : sources) links.push_back({source, CopyInBackup(backup, source)});
        batch.CopiesToCome(links);
        std::size_t k = 0;
        for (const std::size_t end : stepEnds) {
            for (; k < end; ++k) copyFile(sources[k], changes[k]);
            progress.Step();
        }
    });
    // Nothing is held ahead while the route files are read.
    batch.SourcesToCome({});
    if (!plan.RemovesSections()) return;
    // The clean-up deletes every route file naming a section it removes.
    for (const FilePath& route : cleanup.routes.Naming(run, plan.sectionsToRemove))
        copyFile(route, FootprintChange::Deleted);
    progress.Step();
}

// Thousands of copies, made durable together before the first original goes.
void BackUpBeforeDeleting(RunContext& run, CleanupRun& cleanup) {
    const std::unique_ptr<CopyBatch> batch = run.fs().StartCopyBatch();
    try {
        CopyTheFootprint(run, cleanup, *batch);
    } catch (const Failure&) {
        // The copies made before the one that failed stand, as they would have one by one.
        if (batch->Finish().ok()) {
            try {
                run.history.KeepPending();
            } catch (const Failure&) {
                // The failure that stopped the run is the one to report.
            }
        }
        throw;
    }
    SecureBackup(run, *batch);
}

// Nothing is held ahead for deletion once the deletions are over, however they end.
class DeletionsAhead {
public:
    explicit DeletionsAhead(FileSystem& fs) : fs_(fs) {}
    ~DeletionsAhead() { fs_.DeletionsToCome({}); }
    DeletionsAhead(const DeletionsAhead&) = delete;
    DeletionsAhead& operator=(const DeletionsAhead&) = delete;

private:
    FileSystem& fs_;
};

// The files of the units, detectors and links go. Each only while it is the
// one copied: one that came back or was replaced since stops the run there.
// The file system learns the files a group of steps names before they go.
void DeleteOwnFiles(RunContext& run) {
    if (run.ownFiles == RunContext::OwnFiles::LeftOut) return;
    const RunFootprint& plan = run.plan;
    FileSystem& fs = run.fs();
    CopiedFiles* copies = &run.copies;
    ProgressReporter progress(run, "Deleting",
                              static_cast<std::size_t>(plan.Selection.Count() + plan.DoomedDets.Count() + plan.DoomedLinks.Count()));
    const DeletionsAhead ahead(fs);
    plan.ForEachGroupOfSteps(run.database, kGroup, [&](std::span<const FootprintStep> steps) {
        std::vector<FilePath> named;
        for (const FootprintStep& step : steps)
            for (const FootprintName& entry : step)
                if (const auto* file = std::get_if<FilePath>(&entry.name);
                    file && entry.change == FootprintChange::Deleted)
                    named.push_back(*file);
        fs.DeletionsToCome(named);
        for (const FootprintStep& step : steps) {
            bool deletes = false;
            for (const FootprintName& entry : step) {
                if (entry.change != FootprintChange::Deleted) continue;
                deletes = true;
                StopIfAsked(run);
                if (const auto* file = std::get_if<FilePath>(&entry.name))
                    DeleteOne(fs, *file, copies);
                else
                    DeleteMatching(fs, std::get<FileMask>(entry.name), copies);
            }
            if (deletes) progress.Step();
        }
    });
}

void RewriteAndCleanUp(RunContext& run, CleanupRun& cleanup) {
    LoadHistory(run.database, run.model);
    run.outcome.HistoryLoaded(run.model.HistRecords.size());

    // Each rewrite is staged whole: a stop between them leaves those staged unmade.
    for (void (*rewrite)(RunContext&) : {RewriteUnitsDir, RewriteDetsDir, RewriteLinksDir, RewriteStructDir}) {
        StopIfAsked(run);
        rewrite(run);
    }
    StopIfAsked(run);
    UpdateSections(run, cleanup);
}

}  // namespace

void RemoveLeftoversOfACrash(const Workspace& ws) {
    FileSystem& fs = ws.fs();
    const Backup backup = ws.backup();
    for (const FolderPath& folder : {ws.database.Root(), ws.database.Units(), ws.database.Routes(), backup.Folder(),
                                     backup.UnitsFolder(), backup.RoutesFolder(), backup.HistoryFolder()})
        fs.RemoveLeftovers(folder);
}

void FindEarlierRunsToUndo(const Workspace& ws, RunOutcome& outcome) {
    KeptToUndo earlier = KeptByRunsNotUndone(ReadHistory(ws.backup()));
    outcome.earlierKeptSizes = std::move(earlier.sizes);
    outcome.earlierRunsNotUndone = earlier.runs;
}

void ReadyForRun(const RunFootprint& plan, const Workspace& ws) {
    RefuseCaseTwinsInTheRun(plan, ws);
    CreateBackupFolders(ws.backup());
}

void BackUpDeleteAndRewrite(RunContext& run) {
    CleanupRun cleanup;
    cleanup.selected = FoldedTextSet(run.plan.Selection);
    // Up to here the database is as it was: the run only copied.
    RefusedIfFails([&] {
        BackUpBeforeDeleting(run, cleanup);
        EnsureRoomToRestore(run);
    });
    DeleteOwnFiles(run);
    // Hundreds of rewrites and deletions share one flush.
    WithChangesStaged(run, [&](RunContext& staged) { RewriteAndCleanUp(staged, cleanup); });
}

RunOutcome RunDeletion(const RunFootprint& plan, Workspace& ws, ProgressSink& progress, const StopRequests& stops) {
    // Folders are opened afresh for this run (the one locked is the one worked in), and
    // listings are kept for one command only: the folder may have changed since the last.
    const FolderSession session(ws.fs());
    RunOutcome outcome;
    try {
        // Before anything else, also before the leftovers of another run are taken for a crash's.
        const auto lock = RefusedIfFails([&] { return ws.database.LockForChanges(); });
        RefusedIfFails([&] {
            EnsureModelIsCurrent(ws);
            RemoveLeftoversOfACrash(ws);
            // A run cut short by a crash may have left copies that are still the live files.
            SettleEarlierRuns(ws.backup());
            FindEarlierRunsToUndo(ws, outcome);
            ReadyForRun(plan, ws);
        });
        // A stop asked for before the run's first copy leaves no record.
        RefusedIfFails([&] { StopIfAsked(stops, outcome); });
        const std::unique_ptr<RunHistory> history =
            RefusedIfFails([&] { return RunHistory::Begin(ws.backup(), "delete", plan.Selection); });
        outcome.recordedAs = history->id();
        CopiedFiles copies;
        RunContext run{ws.database, ws.model,    ws.messages, plan, copies, *history, progress, stops,
                       outcome,     RunContext::CopiesCount::SecondNames};
        try {
            BackUpDeleteAndRewrite(run);
        } catch (const Failure& failure) {
            history->End(outcome.stoppedBy != StopSignal::None ? "interrupted" : failure.what());
            throw;
        }
        history->End("done");
    } catch (const StaleModel& stale) {
        throw RunStopped(stale.what(), std::move(outcome), RunStopped::Changed::Nothing, stale.changed());
    } catch (const Refusal& refusal) {
        throw RunStopped(refusal.what(), std::move(outcome), RunStopped::Changed::Nothing);
    } catch (const Failure& failure) {
        throw RunStopped(failure.what(), std::move(outcome));
    }
    return outcome;
}

RunOutcome RunDeletion(const RunFootprint& plan, Workspace& ws) {
    NoProgress silent;
    const NeverStops never;
    return RunDeletion(plan, ws, silent, never);
}

RunOutcome DeleteUnits(const StringList& selection, Workspace& ws, ProgressSink& progress) {
    const NeverStops never;
    return RunDeletion(ResolveDependents(selection, ws.model), ws, progress, never);
}

RunOutcome DeleteUnits(const StringList& selection, Workspace& ws) {
    return RunDeletion(ResolveDependents(selection, ws.model), ws);
}

}  // namespace vardeck
