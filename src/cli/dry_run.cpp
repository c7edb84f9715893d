/*
 * Predicts a deletion by running the deletion code itself on an overlay file system, which records
 * the changes. PredictFromLoaded sets up the overlay and a second workspace; PredictRun runs the
 * deletion there and sorts the recorded changes into the plan's lists. The history and the slot
 * table are also read before and after and compared, because a recorded change names a file but
 * not what became different inside it.
 */
#include "cli/dry_run.h"

#include <set>

#include "cli/consistency_check.h"
#include "cli/plan_progress.h"
#include "db/printable_text.h"
#include "cli/run_footprint.h"
#include "cli/run_summary.h"
#include "db/failure.h"
#include "db/loaders.h"
#include "db/names.h"
#include "db/numbers.h"
#include "deletion/deletion.h"
#include "platform/text_case.h"

namespace vardeck::cli {
namespace {

using Change = OverlayFileSystem::Change;
using ChangeKind = OverlayFileSystem::ChangeKind;

// The route folder lies beside the database folder; the dry run names it by
// its own name only.
std::string WhereChanged(const std::string& path) { return path.starts_with("divr/") ? "../" + path : path; }

bool IsRouteFile(const std::string& path) { return path.starts_with("divr/"); }

// A path with a slash lies in a subfolder or in the route folder, so it is no configuration list
// even if its name would fit the pattern.
bool IsConfigurationList(const DatabaseFolder& db, const std::string& path) {
    return path.find('/') == std::string::npos && names::ConfigurationLists(db).pattern.Matches(path);
}

bool SameName(const std::string& path, const FilePath& file) { return SameTextIgnoringCase(path, file.Display()); }

// Keeps the first spelling at its first position: A.DIR followed by a.dir leaves the one entry
// A.DIR.
void AddOnce(std::vector<std::string>& list, std::set<std::string>& seen, const std::string& where) {
    if (seen.insert(FoldCase(where)).second) list.push_back(where);
}

// A file that cannot be opened or read gives the same empty result as an empty file, and a short
// read is cut to the bytes received. The prediction goes on in either case.
std::vector<std::uint8_t> ReadWhole(FileSystem& fs, const FilePath& file) {
    std::vector<std::uint8_t> content;
    std::unique_ptr<ReadableFile> opened;
    if (!fs.Open(file, OpenMode::ReadWriteShared, &opened).ok()) return content;
    content.resize(opened->Size());
    std::size_t got = 0;
    if (!opened->Read(content.data(), content.size(), &got).ok()) got = 0;
    content.resize(got);
    return content;
}

// Loads into a scratch model, so the workspace's own records are left alone. A history that cannot
// be loaded counts as empty.
std::vector<Record> HistoryOf(const DatabaseFolder& db) {
    DatabaseModel scratch;
    try {
        LoadHistory(db, scratch);
    } catch (const Failure&) {
        return {};
    }
    // HistCount, not the length of the vector, says how many records there are; a negative count
    // is taken as 0.
    scratch.HistRecords.resize(static_cast<std::size_t>(std::max(scratch.HistCount, 0)));
    return scratch.HistRecords;
}

// The records of `before` that are not in `after`, which keeps the others in their order.
std::vector<DroppedHistoryRecord> DroppedRecords(const std::vector<Record>& before, const std::vector<Record>& after) {
    std::vector<DroppedHistoryRecord> dropped;
    std::size_t kept = 0;
    // Walks both lists at once. For A B C before and A C after, A matches, B differs from C and is
    // dropped with index 1, and then C matches. This works just because the order is kept; of two
    // equal neighbours with one left, the later is reported.
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (kept < after.size() && before[i] == after[kept]) {
            ++kept;
            continue;
        }
        dropped.push_back({static_cast<int>(i), DecodeBcd(before[i][4]), DecodeBcd(before[i][0])});
    }
    return dropped;
}

std::vector<int> ClearedSlots(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after) {
    std::vector<int> cleared;
    // Only a change to zero counts, over the length both tables share: 5 0 7 turning into 0 0 8
    // gives slot 0 alone.
    for (std::size_t k = 0; k < before.size() && k < after.size(); ++k)
        if (before[k] != 0 && after[k] == 0) cleared.push_back(static_cast<int>(k));
    return cleared;
}

// Sorts the dry run's changes into the plan's lists.
void ReadChanges(const DatabaseFolder& db, const std::vector<Change>& changes, Plan& plan) {
    // One set for each list, so a file first written and later deleted appears in both lists, but
    // once in either.
    std::set<std::string> deleted, written, copied, listsRewritten, listsDeleted;
    for (const Change& change : changes) {
        const std::string where = WhereChanged(change.path);
        switch (change.kind) {
            case ChangeKind::CreateFolder: break;
            case ChangeKind::CopyFile: AddOnce(plan.backupCopies, copied, where); break;
            case ChangeKind::WriteFile:
                AddOnce(plan.filesWritten, written, where);
                if (IsConfigurationList(db, change.path)) AddOnce(plan.listsRewritten, listsRewritten, where);
                break;
            case ChangeKind::DeleteFile:
                AddOnce(plan.filesDeleted, deleted, where);
                if (IsConfigurationList(db, change.path)) AddOnce(plan.listsDeleted, listsDeleted, where);
                if (IsRouteFile(change.path)) plan.routeFilesDeleted.push_back(where);
                break;
        }
    }
}

// Tells whether a second read of the file is needed; making folders and copying files do not count
// as changing it.
bool Changed(const std::vector<Change>& changes, const FilePath& file) {
    for (const Change& change : changes)
        if (change.kind != ChangeKind::CreateFolder && change.kind != ChangeKind::CopyFile &&
            SameName(change.path, file))
            return true;
    return false;
}

}  // namespace

Plan PredictRun(Workspace& ws, OverlayFileSystem& overlay, FileSystem& real, const StringList& selection,
                const CollectedMessages& messages) {
    Plan plan;
    plan.database = ws.database.path().string();
    // Both snapshots are taken from the real file system before the run and serve as the "before"
    // side of the comparisons below.
    const DatabaseFolder realDb(real, ws.database.path());
    const auto historyBefore = HistoryOf(realDb);
    const auto tableBefore = ReadWhole(real, names::TodhTab(realDb));

    std::optional<RunFootprint> footprint;
    // A prediction is no run: the history of runs is left as it is.
    ws.recordRuns = false;
    try {
        ws.Selection = selection;
        ResolveDependents(*ws.Selection, ws);
        // Taken once the dependents are resolved and before the deletion can throw, so a run that
        // stops half-way still has a footprint. If resolving itself fails, the optional stays
        // empty and the search for other problems is skipped.
        footprint.emplace(ws);
        RunDeletion(*ws.Selection, ws);
    } catch (const Failure& failure) {
        plan.stopsWith = ErrorBoxText(failure.what());
    }

    // The plan is filled in after a stop as well; its lists then hold what the run had done up to
    // that point.
    plan.units = selection;
    plan.detectors = ws.DoomedDets;
    plan.links = ws.DoomedLinks;
    plan.touchedSections = ws.TouchedSections;
    plan.removedSections = RemovedSections(ws);
    plan.messages = messages.lines;
    ReadChanges(ws.database, overlay.changes(), plan);
    // The second read goes through ws.database, so the workspace must lie on the same overlay that
    // is passed in.
    if (Changed(overlay.changes(), names::HistDir(ws.database)))
        plan.droppedHistory = DroppedRecords(historyBefore, HistoryOf(ws.database));
    if (Changed(overlay.changes(), names::TodhTab(ws.database)))
        plan.clearedSlots = ClearedSlots(tableBefore, ReadWhole(overlay, names::TodhTab(ws.database)));

    // A run that stops shows only its first obstacle; the check names the others.
    if (plan.stopsWith && footprint) {
        // Checks the real folder, not the overlay, where the stopped run may have left its work
        // half done.
        for (Problem& problem : CheckDatabase(real, ws.database.path()))
            if (footprint->Meets(problem)) plan.otherProblems.push_back(std::move(problem));
    }
    return plan;
}

Plan PredictFromLoaded(const Workspace& loaded, FileSystem& real, const StringList& selection,
                       ProgressSink& progress) {
    OverlayFileSystem overlay(real);
    CollectedMessages messages;
    Workspace ws(overlay, messages, loaded.database.path());
    // The model is taken over from the loaded workspace, which saves reading the database a second
    // time.
    ws.model = loaded.model;
    PlanProgress shown(progress);
    // Progress is passed on only if the loaded workspace reports any itself.
    ws.progress = loaded.progress ? &shown : nullptr;
    return PredictRun(ws, overlay, real, selection, messages);
}

}  // namespace vardeck::cli
