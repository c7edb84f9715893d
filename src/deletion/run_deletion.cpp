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
#include "files/case_twins.h"
#include "files/copied_files.h"
#include "files/list_helpers.h"
#include "platform/folder_session.h"

namespace vardeck {
namespace {

std::size_t Size(const StringList& list) { return static_cast<std::size_t>(list.Count()); }

// Walks everything the later steps delete or rewrite (apart from what the
// section clean-up copies itself, just before it changes it), in the order
// the backup copies it: `file` for a name, `mask` for a search, `step` after
// each unit, detector, link and section.
template <typename OnFile, typename OnMask, typename OnStep>
void ForEachCopy(const StringList& selection, const Workspace& ws, OnFile file, OnMask mask, OnStep step) {
    const DatabaseFolder& db = ws.database;
    for (const FilePath& fixed :
         {names::UnitsDir(db), names::DetsDir(db), names::LinksDir(db), names::StructDir(db), names::HistDir(db)})
        file(fixed);
    mask(names::TableFiles(db));
    for (const std::string& unit : selection) {
        file(names::UnitIntersectionFile(db, unit));
        mask(names::UnitPhaseFiles(db, unit));
        mask(names::UnitTimePlanFiles(db, unit));
        step();
    }
    for (const std::string& detector : ws.DoomedDets) {
        file(names::DetectorFile(db, detector));
        step();
    }
    for (const std::string& link : ws.DoomedLinks) {
        file(names::LinkFile(db, link));
        mask(names::LinkHistoryFiles(db, link));
        step();
    }
    for (const std::string& section : ws.TouchedSections) {
        file(names::SectionMemberFile(db, section));
        mask(names::SectionValueFiles(db, section));
        mask(names::SectionHistoryFiles(db, section));
        step();
    }
}

// Before anything is copied: two files whose names differ only in letter
// case would both be taken for one name, copied onto one backup name and both
// changed, so the run stops naming them. The clean-up may rewrite any
// configuration list and delete any route file; the backup folders must not
// hold two copies that one restore would put in one place. A folder that
// cannot be listed stops the run here too, before any change.
void RefuseCaseTwinsInTheRun(const StringList& selection, const Workspace& ws) {
    FileSystem& fs = ws.fs();
    const Backup backup = ws.backup();
    ForEachCopy(
        selection, ws, [&](const FilePath& file) { RefuseCaseTwins(fs, file); },
        [&](const FileMask& mask) { RefuseCaseTwins(fs, mask); }, [] {});
    RefuseCaseTwins(fs, names::ConfigurationLists(ws.database));
    RefuseCaseTwins(fs, names::RouteFiles(ws.database));
    for (const FolderPath& folder : {backup.Folder(), backup.UnitsFolder(), backup.RoutesFolder()})
        RefuseCaseTwins(fs, FileMask{folder, NamePattern::Glob("*")});
}

void CopyWhatTheRunChanges(const StringList& selection, const Workspace& ws, const Backup& backup) {
    ProgressReporter progress(
        ws, "Backing up", Size(selection) + Size(ws.DoomedDets) + Size(ws.DoomedLinks) + Size(ws.TouchedSections));
    ForEachCopy(
        selection, ws, [&](const FilePath& file) { BackupFile(backup, file); },
        [&](const FileMask& mask) { BackupMatching(backup, mask); }, [&] { progress.Step(); });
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

// Each file only while it is the one copied: one that came back or was
// replaced since stops the run there.
void DeleteOwnFiles(const StringList& selection, const Workspace& ws) {
    FileSystem& fs = ws.fs();
    const DatabaseFolder& db = ws.database;
    CopiedFiles* copies = ws.copies;
    ProgressReporter progress(ws, "Deleting", Size(selection) + Size(ws.DoomedDets) + Size(ws.DoomedLinks));
    for (const std::string& unit : selection) {
        DeleteOne(fs, names::UnitIntersectionFile(db, unit), copies);
        DeleteUnitFiles(fs, names::UnitPhaseFiles(db, unit), copies);
        DeleteUnitFiles(fs, names::UnitTimePlanFiles(db, unit), copies);
        progress.Step();
    }
    for (const std::string& detector : ws.DoomedDets) {
        DeleteOne(fs, names::DetectorFile(db, detector), copies);
        progress.Step();
    }
    for (const std::string& link : ws.DoomedLinks) {
        DeleteOne(fs, names::LinkFile(db, link), copies);
        DeleteMatching(fs, names::LinkHistoryFiles(db, link), copies);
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
    RewriteRecordDirectory(fs, names::UnitsDir(ws.database), ws.model.UnitRecords, run.selected, kUnitsDirText,
                           ws.copies);
    RewriteNumberDirectory(fs, names::DetsDir(ws.database), ws.model.DetIds, FoldedTextSet(ws.DoomedDets),
                           kDetsDirText, ws.copies);
    RewriteNumberDirectory(fs, names::LinksDir(ws.database), ws.model.LinkIds, FoldedTextSet(ws.DoomedLinks),
                           kLinksDirText, ws.copies);
    RewriteRecordDirectory(fs, names::StructDir(ws.database), ws.model.StructRecords, run.selected, kStructDirText,
                           ws.copies);
    UpdateSections(ws, run);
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

}  // namespace

void RunDeletion(const StringList& selection, Workspace& ws) {
    FileSystem& fs = ws.fs();
    // Folders are opened afresh for this run (the one locked is the one worked in), and
    // listings are kept for one command only: the folder may have changed since the last.
    const FolderSession session(fs);
    // Before anything else, also before the leftovers of another run are taken for a crash's.
    const auto lock = ws.database.LockForChanges();
    EnsureModelIsCurrent(ws);
    // Temporary files a crash may have left where this run writes.
    const Backup backup = ws.backup();
    for (const FolderPath& folder : {ws.database.Root(), ws.database.Units(), ws.database.Routes(), backup.Folder(),
                                     backup.UnitsFolder(), backup.RoutesFolder(), backup.HistoryFolder()})
        fs.RemoveLeftovers(folder);

    const RecordOfCopies copies(ws);
    RefuseCaseTwinsInTheRun(selection, ws);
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
