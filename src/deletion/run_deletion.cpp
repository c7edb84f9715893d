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
// learns the sources of a group of steps before their copies are made; a
// folder that cannot be searched stopped the run before its first copy.
void CopyTheFootprint(const RunFootprint& run, CleanupRun& cleanup, Workspace& ws, const Backup& backup) {
    ProgressReporter progress(ws, "Backing up", run.StepCount() + (run.RemovesSections() ? 1 : 0));
    auto copyFile = [&](const FilePath& file, FootprintChange change) {
        BackupFileOnce(backup, file, cleanup.copied,
                       change == FootprintChange::Deleted ? Original::Deleted : Original::Rewritten);
    };
    run.ForEachGroupOfSteps(ws.database, kGroup, [&](std::span<const FootprintStep> steps) {
        // Each step's files, its searches made, and where each step ends among them.
        std::vector<FilePath> sources;
        std::vector<FootprintChange> changes;
        std::vector<std::size_t> stepEnds;
        for (const FootprintStep& step : steps) {
            for (const FootprintName& entry : step) {
                if (const auto* file = std::get_if<FilePath>(&entry.name)) {
                    sources.push_back(*file);
                    changes.push_back(entry.change);
                    continue;
                }
                const auto& mask = std::get<FileMask>(entry.name);
                for (const std::string& name : ListFiles(ws.fs(), mask)) {
                    sources.push_back(In(mask.folder, name));
                    changes.push_back(entry.change);
                }
            }
            stepEnds.push_back(sources.size());
        }
        backup.batch->SourcesToCome(sources);
        std::size_t k = 0;
        for (const std::size_t end : stepEnds) {
            for (; k < end; ++k) copyFile(sources[k], changes[k]);
            progress.Step();
        }
    });
    // Nothing is held ahead while the route files are read.
    backup.batch->SourcesToCome({});
    if (!run.RemovesSections()) return;
    // The clean-up deletes every route file naming a section it removes.
    for (const FilePath& route : cleanup.routes.Naming(ws, run.sectionsToRemove))
        copyFile(route, FootprintChange::Deleted);
    progress.Step();
}

// Thousands of copies, made durable together before the first original goes.
void BackUpBeforeDeleting(const RunFootprint& run, CleanupRun& cleanup, Workspace& ws) {
    const std::unique_ptr<CopyBatch> batch = ws.fs().StartCopyBatch();
    Backup backup = ws.backup();
    backup.batch = batch.get();
    try {
        CopyTheFootprint(run, cleanup, ws, backup);
    } catch (const Failure&) {
        // The copies made before the one that failed stand, as they would have one by one.
        if (batch->Finish().ok() && ws.history) {
            try {
                ws.history->KeepPending();
            } catch (const Failure&) {
                // The failure that stopped the run is the one to report.
            }
        }
        throw;
    }
    SecureBackup(ws, *batch);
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
void DeleteOwnFiles(const RunFootprint& run, const Workspace& ws) {
    FileSystem& fs = ws.fs();
    CopiedFiles* copies = ws.copies;
    ProgressReporter progress(ws, "Deleting",
                              static_cast<std::size_t>(run.Selection.Count() + run.DoomedDets.Count() + run.DoomedLinks.Count()));
    const DeletionsAhead ahead(fs);
    run.ForEachGroupOfSteps(ws.database, kGroup, [&](std::span<const FootprintStep> steps) {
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
                if (const auto* file = std::get_if<FilePath>(&entry.name))
                    DeleteOne(fs, *file, copies);
                else
                    DeleteMatching(fs, std::get<FileMask>(entry.name), copies);
            }
            if (deletes) progress.Step();
        }
    });
}

void RewriteAndCleanUp(const RunFootprint& run, CleanupRun& cleanup, Workspace& ws) {
    LoadHistory(ws.database, ws.model);
    ws.outcome->HistoryLoaded(ws.model.HistRecords.size());

    RewriteUnitsDir(ws, run);
    RewriteDetsDir(ws, run);
    RewriteLinksDir(ws, run);
    RewriteStructDir(ws, run);
    UpdateSections(ws, cleanup, run.TouchedSections);
}

// The run's own steps, once the backup folder and the run's record exist.
void BackUpDeleteAndRewrite(const RunFootprint& run, Workspace& ws) {
    CleanupRun cleanup;
    cleanup.selected = FoldedTextSet(run.Selection);
    // Up to here the database is as it was: the run only copied.
    RefusedIfFails([&] {
        BackUpBeforeDeleting(run, cleanup, ws);
        EnsureRoomToRestore(ws);
    });
    DeleteOwnFiles(run, ws);
    // Hundreds of rewrites and deletions share one flush.
    WithChangesStaged(ws, [&] { RewriteAndCleanUp(run, cleanup, ws); });
}

// Points the workspace at the run's record of its copies while the run lasts.
class RecordOfCopies {
public:
    explicit RecordOfCopies(Workspace& ws) : ws_(ws) { ws_.copies = &copies_; }
    ~RecordOfCopies() { ws_.copies = nullptr; }
    RecordOfCopies(const RecordOfCopies&) = delete;
    RecordOfCopies& operator=(const RecordOfCopies&) = delete;

private:
    Workspace& ws_;
    CopiedFiles copies_;
};

// The workspace names the run's record in the history while the run is under way, and only then.
class RecordedRun {
public:
    RecordedRun(Workspace& ws, std::unique_ptr<RunHistory> history) : ws_(ws), history_(std::move(history)) {
        ws_.history = history_.get();
    }
    ~RecordedRun() { ws_.history = nullptr; }
    RecordedRun(const RecordedRun&) = delete;
    RecordedRun& operator=(const RecordedRun&) = delete;
    RunHistory& history() { return *history_; }

private:
    Workspace& ws_;
    std::unique_ptr<RunHistory> history_;
};

// Points the workspace at the outcome of the run under way while it lasts.
class RunUnderWay {
public:
    RunUnderWay(Workspace& ws, RunOutcome& outcome) : ws_(ws) { ws_.outcome = &outcome; }
    ~RunUnderWay() { ws_.outcome = nullptr; }
    RunUnderWay(const RunUnderWay&) = delete;
    RunUnderWay& operator=(const RunUnderWay&) = delete;

private:
    Workspace& ws_;
};

void RunSteps(const RunFootprint& run, Workspace& ws, RunOutcome& outcome) {
    FileSystem& fs = ws.fs();
    // Folders are opened afresh for this run (the one locked is the one worked in), and
    // listings are kept for one command only: the folder may have changed since the last.
    const FolderSession session(fs);
    // Before anything else, also before the leftovers of another run are taken for a crash's.
    const auto lock = RefusedIfFails([&] { return ws.database.LockForChanges(); });
    const Backup backup = ws.backup();
    const RunUnderWay underWay(ws, outcome);
    const RecordOfCopies copies(ws);
    RefusedIfFails([&] {
        EnsureModelIsCurrent(ws);
        // Temporary files a crash may have left where this run writes.
        for (const FolderPath& folder : {ws.database.Root(), ws.database.Units(), ws.database.Routes(),
                                         backup.Folder(), backup.UnitsFolder(), backup.RoutesFolder(),
                                         backup.HistoryFolder()})
            fs.RemoveLeftovers(folder);
        RefuseCaseTwinsInTheRun(run, ws);
        CreateBackupFolders(backup);
    });
    if (!ws.recordRuns) return BackUpDeleteAndRewrite(run, ws);
    RecordedRun recorded(ws, RefusedIfFails([&] { return RunHistory::Begin(backup, "delete", run.Selection); }));
    try {
        BackUpDeleteAndRewrite(run, ws);
    } catch (const Failure& failure) {
        recorded.history().End(failure.what());
        throw;
    }
    recorded.history().End("done");
}

}  // namespace

RunOutcome RunDeletion(const RunFootprint& run, Workspace& ws) {
    RunOutcome outcome;
    try {
        RunSteps(run, ws, outcome);
    } catch (const StaleModel& stale) {
        throw RunStopped(stale.what(), std::move(outcome), RunStopped::Changed::Nothing, stale.changed());
    } catch (const Refusal& refusal) {
        throw RunStopped(refusal.what(), std::move(outcome), RunStopped::Changed::Nothing);
    } catch (const Failure& failure) {
        throw RunStopped(failure.what(), std::move(outcome));
    }
    return outcome;
}

RunOutcome DeleteUnits(const StringList& selection, Workspace& ws) {
    return RunDeletion(ResolveDependents(selection, ws.model), ws);
}

}  // namespace vardeck
