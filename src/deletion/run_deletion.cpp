#include <string>

#include "db/failure.h"
#include "db/loaders.h"
#include "db/names.h"
#include "deletion/backup_barrier.h"
#include "deletion/current_model.h"
#include "deletion/deletion.h"
#include "deletion/directory_rewrites.h"
#include "deletion/progress_reporter.h"
#include "files/backup.h"
#include "files/list_helpers.h"

namespace vardeck {
namespace {

std::size_t Size(const StringList& list) { return static_cast<std::size_t>(list.Count()); }

// Copies everything the later steps delete or rewrite (apart from what the
// section clean-up copies itself, just before it changes it).
void CopyWhatTheRunChanges(const StringList& selection, const Workspace& ws, const Backup& backup) {
    const DatabaseFolder& db = ws.database;
    for (const FilePath& file :
         {names::UnitsDir(db), names::DetsDir(db), names::LinksDir(db), names::StructDir(db), names::HistDir(db)})
        BackupFile(backup, file);
    BackupMatching(backup, names::TableFiles(db));

    ProgressReporter progress(
        ws, "Backing up", Size(selection) + Size(ws.DoomedDets) + Size(ws.DoomedLinks) + Size(ws.TouchedSections));
    for (const std::string& unit : selection) {
        BackupFile(backup, names::UnitIntersectionFile(db, unit));
        BackupUnitFiles(backup, names::UnitPhaseFiles(db, unit));
        BackupUnitFiles(backup, names::UnitTimePlanFiles(db, unit));
        progress.Step();
    }
    for (const std::string& detector : ws.DoomedDets) {
        BackupFile(backup, names::DetectorFile(db, detector));
        progress.Step();
    }
    for (const std::string& link : ws.DoomedLinks) {
        BackupFile(backup, names::LinkFile(db, link));
        BackupMatching(backup, names::LinkHistoryFiles(db, link));
        progress.Step();
    }
    for (const std::string& section : ws.TouchedSections) {
        BackupFile(backup, names::SectionMemberFile(db, section));
        BackupMatching(backup, names::SectionValueFiles(db, section));
        BackupMatching(backup, names::SectionHistoryFiles(db, section));
        progress.Step();
    }
}

// Thousands of copies, made durable together before the first original goes.
void BackUpBeforeDeleting(const StringList& selection, const Workspace& ws) {
    const std::unique_ptr<CopyBatch> batch = ws.fs().StartCopyBatch();
    Backup backup = ws.backup();
    backup.batch = batch.get();
    try {
        CopyWhatTheRunChanges(selection, ws, backup);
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

void DeleteOwnFiles(const StringList& selection, const Workspace& ws) {
    FileSystem& fs = ws.fs();
    const DatabaseFolder& db = ws.database;
    ProgressReporter progress(ws, "Deleting", Size(selection) + Size(ws.DoomedDets) + Size(ws.DoomedLinks));
    for (const std::string& unit : selection) {
        DeleteOne(fs, names::UnitIntersectionFile(db, unit));
        DeleteUnitFiles(fs, names::UnitPhaseFiles(db, unit));
        DeleteUnitFiles(fs, names::UnitTimePlanFiles(db, unit));
        progress.Step();
    }
    for (const std::string& detector : ws.DoomedDets) {
        DeleteOne(fs, names::DetectorFile(db, detector));
        progress.Step();
    }
    for (const std::string& link : ws.DoomedLinks) {
        DeleteOne(fs, names::LinkFile(db, link));
        DeleteMatching(fs, names::LinkHistoryFiles(db, link));
        progress.Step();
    }
}

// The run's own steps, once the backup folder and the run's record exist.
void BackUpDeleteAndRewrite(const StringList& selection, Workspace& ws) {
    FileSystem& fs = ws.fs();
    BackUpBeforeDeleting(selection, ws);
    DeleteOwnFiles(selection, ws);
    LoadHistory(ws.database, ws.model);

    CleanupRun run;
    run.selected = FoldedTextSet(selection);
    RewriteRecordDirectory(fs, names::UnitsDir(ws.database), ws.model.UnitRecords, run.selected, kUnitsDirText);
    RewriteNumberDirectory(fs, names::DetsDir(ws.database), ws.model.DetIds, FoldedTextSet(ws.DoomedDets),
                           kDetsDirText);
    RewriteNumberDirectory(fs, names::LinksDir(ws.database), ws.model.LinkIds, FoldedTextSet(ws.DoomedLinks),
                           kLinksDirText);
    RewriteRecordDirectory(fs, names::StructDir(ws.database), ws.model.StructRecords, run.selected, kStructDirText);
    UpdateSections(ws, run);
}

// The workspace names the run's record while the run is under way, and only then.
class RecordedRun {
public:
    RecordedRun(Workspace& ws, std::unique_ptr<RunHistory> history) : ws_(ws), history_(std::move(history)) {
        ws_.history = history_.get();
    }
    ~RecordedRun() { ws_.history = nullptr; }
    RunHistory& history() { return *history_; }

private:
    Workspace& ws_;
    std::unique_ptr<RunHistory> history_;
};

}  // namespace

void RunDeletion(const StringList& selection, Workspace& ws) {
    FileSystem& fs = ws.fs();
    // Before anything else, also before the leftovers of another run are taken for a crash's.
    const auto lock = ws.database.LockForChanges();
    // Listings are kept for one command only: the folder may have changed since the last.
    fs.ForgetListings();
    EnsureModelIsCurrent(ws);
    // Temporary files a crash may have left where this run writes.
    const Backup backup = ws.backup();
    for (const FolderPath& folder : {ws.database.Root(), ws.database.Units(), ws.database.Routes(), backup.Folder(),
                                     backup.UnitsFolder(), backup.RoutesFolder(), backup.HistoryFolder()})
        fs.RemoveLeftovers(folder);

    CreateBackupFolders(backup);
    if (!ws.recordRuns) return BackUpDeleteAndRewrite(selection, ws);
    RecordedRun recorded(ws, RunHistory::Begin(backup, "delete", selection));
    try {
        BackUpDeleteAndRewrite(selection, ws);
    } catch (const Failure& failure) {
        recorded.history().End(failure.what());
        throw;
    }
    recorded.history().End("done");
}

}  // namespace vardeck
