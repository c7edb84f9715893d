#include "inspect/dry_run.h"

#include <algorithm>
#include <cstdint>
#include <deque>

#include "inspect/consistency_check.h"
#include "inspect/plan_progress.h"
#include "db/printable_text.h"
#include "db/failure.h"
#include "db/loaders.h"
#include "db/names.h"
#include "db/numbers.h"
#include "deletion/deletion.h"
#include "files/list_helpers.h"
#include "platform/folded_name_index.h"
#include "platform/folder_session.h"
#include "platform/identify_in_groups.h"
#include "platform/text_case.h"

namespace vardeck {
namespace {

using Change = OverlayFileSystem::Change;
using ChangeKind = OverlayFileSystem::ChangeKind;

// The route folder lies beside the database folder; the dry run names it by
// its own name only.
std::string WhereChanged(const std::string& path) { return path.starts_with("divr/") ? "../" + path : path; }

bool IsRouteFile(const std::string& path) { return path.starts_with("divr/"); }

bool IsConfigurationList(const DatabaseFolder& db, const std::string& path) {
    return path.find('/') == std::string::npos && names::ConfigurationLists(db).pattern.Matches(path);
}

// Each name once, whatever its letter case, in the order first met.
class FoldedOnce {
public:
    explicit FoldedOnce(std::vector<std::string>& list) : list_(list) {}

    void Add(std::string where) {
        const std::string folded = FoldCase(where);
        const std::size_t hash = FoldedNameIndex::HashOf(folded);
        if (seen_.Holds(hash, [&](std::uint32_t i) { return FoldCase(list_[i]) == folded; })) return;
        seen_.Add(hash, static_cast<std::uint32_t>(list_.size()));
        list_.push_back(std::move(where));
    }

private:
    std::vector<std::string>& list_;
    FoldedNameIndex seen_;
};

// Sorts the dry run's changes into the plan's lists, letting go of each as it is read.
void ReadChanges(const DatabaseFolder& db, std::deque<Change> changes, Plan& plan) {
    FoldedOnce deleted(plan.filesDeleted), written(plan.filesWritten), copied(plan.backupCopies),
        listsRewritten(plan.listsRewritten), listsDeleted(plan.listsDeleted);
    for (; !changes.empty(); changes.pop_front()) {
        const Change& change = changes.front();
        const std::string where = WhereChanged(change.path);
        switch (change.kind) {
            case ChangeKind::CreateFolder: break;
            case ChangeKind::CopyFile: copied.Add(where); break;
            case ChangeKind::WriteFile:
                written.Add(where);
                if (IsConfigurationList(db, change.path)) listsRewritten.Add(where);
                break;
            case ChangeKind::DeleteFile:
                deleted.Add(where);
                if (IsConfigurationList(db, change.path)) listsDeleted.Add(where);
                if (IsRouteFile(change.path)) plan.routeFilesDeleted.push_back(where);
                break;
        }
    }
}

// The problem would stop this run, if the run gets that far.
bool Meets(const RunFootprint& run, const DatabaseFolder& db, const Problem& problem) {
    switch (problem.stops) {
        case Stops::Never: return false;
        case Stops::IfFileTouched: return problem.file && run.Touches(db, *problem.file);
        case Stops::IfSectionRemoved: return run.RemovesSections();
    }
    return false;
}

// The files a prediction leaves out (RunContext::OwnFiles::LeftOut) still take
// their room in the backup: each is taken as copied with the identity a status
// call gives, through the real file system, which the dry run has not changed
// at them, a few thousand at a time.
void CountTheFilesLeftOut(FileSystem& real, const DatabaseFolder& db, const RunFootprint& run, CopiedFiles& copies) {
    constexpr std::size_t kGroup = 4096;
    run.ForEachGroupOfSteps(db, kGroup, [&](std::span<const FootprintStep> steps) {
        std::vector<FilePath> files;
        for (const FootprintStep& step : steps)
            for (const FootprintName& entry : step) {
                if (entry.change != FootprintChange::Deleted) continue;
                if (const auto* file = std::get_if<FilePath>(&entry.name)) {
                    files.push_back(*file);
                    continue;
                }
                const auto& mask = std::get<FileMask>(entry.name);
                for (const std::string& name : ListFiles(real, mask)) files.push_back(In(mask.folder, name));
            }
        IdentifyInGroups(
            real, files.size(), [&](std::size_t i) { return files[i]; },
            [&](std::size_t i, const Identified& now) {
                if (now.status.ok() && now.identity) copies.Copied(files[i], *now.identity);
            });
    });
}

template <typename T>
std::vector<T> SortedOnce(std::vector<T> items, auto key) {
    std::sort(items.begin(), items.end(), [&](const T& a, const T& b) { return key(a) < key(b); });
    items.erase(std::unique(items.begin(), items.end(), [&](const T& a, const T& b) { return key(a) == key(b); }),
                items.end());
    return items;
}

}  // namespace

Plan PredictRun(const Workspace& loaded, FileSystem& real, const StringList& selection, ProgressSink& progress,
                PlanDetail detail) {
    OverlayFileSystem overlay(real, detail == PlanDetail::Whole ? OverlayFileSystem::Record::Changes
                                                                : OverlayFileSystem::Record::NoChanges);
    CollectedMessages messages;
    Workspace ws(overlay, messages, loaded.database.path());
    ws.model = loaded.model;
    PlanProgress shown(progress);

    Plan plan;
    plan.database = ws.database.path().string();
    const RunFootprint run = ResolveDependents(selection, ws.model);
    RunOutcome outcome;
    try {
        const FolderSession session(ws.fs());
        const auto lock = ws.database.LockForChanges();
        RemoveLeftoversOfACrash(ws);
        FindEarlierRunsToUndo(ws, outcome);
        ReadyForRun(run, ws);
        CopiedFiles copies;
        RecordsNothing noRecord;  // a prediction is no run: the history of runs is left as it is
        const NeverStops never;
        RunContext context{ws.database, ws.model, ws.messages, run,     copies,
                           noRecord,    shown,    never,       outcome, RunContext::CopiesCount::Every};
        if (detail == PlanDetail::WhereItStops) {
            context.ownFiles = RunContext::OwnFiles::LeftOut;
            CountTheFilesLeftOut(real, ws.database, run, copies);
        }
        BackUpDeleteAndRewrite(context);
    } catch (const Failure& failure) {
        plan.stopsWith = ErrorBoxText(failure.what());
    }

    plan.units = selection;
    plan.detectors = run.DoomedDets;
    plan.links = run.DoomedLinks;
    plan.touchedSections = run.TouchedSections;
    plan.removedSections = outcome.removedSections;
    plan.messages = messages.lines;
    ReadChanges(ws.database, overlay.End(), plan);
    plan.droppedHistory = SortedOnce(outcome.droppedHistory, [](const DroppedHistoryRecord& r) { return r.index; });
    plan.clearedSlots = SortedOnce(outcome.clearedSlots, [](int slot) { return slot; });
    plan.roomToUndo = outcome.roomToUndo;

    // A run that stops shows only its first obstacle; the check names the others.
    if (plan.stopsWith) {
        for (Problem& problem : CheckConsistency(real, ws.database.path()))
            if (Meets(run, ws.database, problem)) plan.otherProblems.push_back(std::move(problem));
    }
    return plan;
}

}  // namespace vardeck
