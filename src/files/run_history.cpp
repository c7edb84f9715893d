#include "files/run_history.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "db/failure.h"
#include "db/printable_text.h"
#include "files/keep_apart.h"
#include "files/list_helpers.h"
#include "files/restore_folders.h"
#include "platform/text_case.h"
#include "platform/folder_session.h"
#include "platform/identify_in_groups.h"
#include "platform/who_and_when.h"

namespace vardeck {
namespace {

std::string Line(const std::string& key, const std::string& value) { return RecordLine(key, value); }

// A run's record holds lines per file it copied ("kept SIZE TIME NAME", then
// "deleted NAME"): most are no longer than these, so its text is not grown
// (and copied) step by step.
constexpr std::size_t kUsualKeptLine = 48;
constexpr std::size_t kUsualChangeLine = 24;

// Where the copy of a backup sub-folder ("restore", "restore/units",
// "restore/divr") goes back to.
FolderPath OriginalFolder(const DatabaseFolder& db, const std::vector<std::string>& subFolders) {
    if (subFolders.empty()) return db.Root();
    return FoldCase(subFolders.front()) == "divr" ? db.Routes() : db.Units();
}

}  // namespace

RunHistory::RunHistory(const Backup& backup, RunId id, std::string head)
    : backup_(backup), id_(id), head_(std::move(head)) {}

RunHistory::~RunHistory() = default;

std::unique_ptr<RunHistory> RunHistory::Begin(const Backup& backup, std::string kind, const StringList& units) {
    FileSystem& fs = backup.db.fs();
    const FolderPath history = backup.HistoryFolder();
    if (!fs.CreateFolder(history).ok()) throw Failure("Cannot create the backup folder " + history.Display());
    const RunId id = NextRunId(fs, backup);
    std::unique_ptr<RunHistory> run(
        new RunHistory(backup, id, RecordHead(kind, std::vector<std::string>(units.begin(), units.end()))));
    // The record comes first: a run cut short before its folder is made still
    // takes its id, so a later run never finds this one's copies in its folder.
    const FilePath record = RecordFile(backup, id);
    if (!WriteRecord(fs, record, run->head_).ok()) throw Failure("Cannot record the run in " + record.Display());
    const FolderPath folder = RunFolder(backup, id);
    if (!fs.CreateFolder(folder).ok()) throw Failure("Cannot create the backup folder " + folder.Display());
    return run;
}

void RunHistory::Keep(const FilePath& copy, const FileIdentity& original) {
    Queue({copy, original});
    TakeQueued();
}

void RunHistory::KeepLater(const FilePath& copy, const FileIdentity& original, bool namedAtFinish) {
    if (namedAtFinish)
        pending_.push_back({copy, original});
    else
        Queue({copy, original});
}

void RunHistory::KeepPending() {
    std::vector<Pending> pending;
    pending.swap(pending_);
    try {
        for (const Pending& copy : pending) Queue(copy);
    } catch (const Failure&) {
        DropQueued();
        throw;
    }
    TakeQueued();
}

void RunHistory::Queue(const Pending& copy) {
    // The copy's sub-folders below the backup folder ("units", "divr").
    const std::vector<std::string> subFolders(copy.copy.folder.folders.begin() + 1, copy.copy.folder.folders.end());
    std::string prefix;
    for (const std::string& sub : subFolders) prefix += sub + "/";
    const std::size_t placeIndex = PlaceIndex(prefix);
    const std::string folded = FoldCase(copy.copy.leaf);
    const std::size_t nameHash = FoldedNameIndex::HashOf(folded, static_cast<std::uint32_t>(placeIndex));
    auto keptAlready = [&](std::uint32_t i) {
        return i < kept_.size() && kept_[i].place == placeIndex && FoldCase(kept_[i].leaf) == folded;
    };
    if (keptByName_.Holds(nameHash, keptAlready)) return;
    if (placeIndex == places_.size()) MakePlace(subFolders, std::move(prefix));
    const Place& place = places_[placeIndex];
    if (!queue_) queue_ = backup_.db.fs().StartLinking();
    queue_->Add({copy.copy, In(place.inRecord, copy.copy.leaf)});
    kept_.push_back({static_cast<std::uint32_t>(placeIndex), copy.copy.leaf, copy.original.size,
                     copy.original.modifiedNs, copy.original});
    queuedCopies_.push_back(copy.copy.Display());
    keptByName_.Add(nameHash, static_cast<std::uint32_t>(kept_.size() - 1));
    while (!queuedCopies_.empty() && queue_->Ready()) TakeOldest();
}

void RunHistory::TakeOldest() {
    if (queue_->Take().ok()) {
        queuedCopies_.pop_front();
        return;
    }
    const std::string text = "Cannot keep " + queuedCopies_.front() + " in the run history";
    DropQueued();
    throw Failure(text);
}

void RunHistory::TakeQueued() {
    while (!queuedCopies_.empty()) TakeOldest();
    queue_.reset();
}

void RunHistory::DropQueued() {
    // The links made and not taken are removed with the queue.
    queue_.reset();
    kept_.erase(kept_.end() - static_cast<std::ptrdiff_t>(queuedCopies_.size()), kept_.end());
    queuedCopies_.clear();
}

std::size_t RunHistory::PlaceIndex(const std::string& prefix) const {
    std::size_t i = 0;
    while (i < places_.size() && places_[i].prefix != prefix) ++i;
    return i;
}

void RunHistory::MakePlace(const std::vector<std::string>& subFolders, std::string prefix) {
    FileSystem& fs = backup_.db.fs();
    FolderPath folder = RunFolder(backup_, id_);
    std::string name;
    for (const std::string& sub : subFolders) {
        folder = folder.Sub(sub);
        name += sub + "/";
        // Made once per run, not once per copy kept in it.
        if (madeFolders_.contains(name)) continue;
        if (!fs.CreateFolder(folder).ok()) throw Failure("Cannot create the backup folder " + folder.Display());
        madeFolders_.insert(name);
    }
    FolderPath inBackup = backup_.Folder();
    for (const std::string& sub : subFolders) inBackup = inBackup.Sub(sub);
    places_.push_back({std::move(prefix), std::move(folder), OriginalFolder(backup_.db, subFolders), std::move(inBackup)});
}

void RunHistory::Secured() {
    FileSystem& fs = backup_.db.fs();
    // A second name of a file that another program wrote in place before now
    // holds what the run deletes; one written after is no longer the copy kept.
    auto copyOf = [&](std::size_t i) { return In(places_[kept_[i].place].inRecord, kept_[i].leaf); };
    IdentifyInGroups(fs, kept_.size(), copyOf, [&](std::size_t i, const Identified& now) {
        if (now.status.ok() && now.identity) kept_[i].copy = *now.identity;
    });
    // Before the first change, so that a run killed after it is undone by what its record lists.
    const FilePath record = RecordFile(backup_, id_);
    std::string text = head_;
    AddKeptLines(text);
    if (!WriteRecord(fs, record, std::move(text)).ok()) throw Failure("Cannot record the run in " + record.Display());
}

void RunHistory::AddKeptLines(std::string& text) const {
    text.reserve(text.size() + kept_.size() * kUsualKeptLine);
    for (const Kept& kept : kept_)
        text += Line("kept", std::to_string(kept.copy.size) + " " + std::to_string(kept.copy.modifiedNs) + " " +
                                 places_[kept.place].prefix + kept.leaf);
}

void RunHistory::End(const std::string& outcome) {
    FileSystem& fs = backup_.db.fs();
    // Copies handed over and never waited for (the run stopped first) are not kept.
    DropQueued();
    std::string text = head_ + Line("ended", UtcNow()) + Line("outcome", outcome);
    // Room for a line of what became of each copy's file too.
    text.reserve(text.size() + kept_.size() * (kUsualKeptLine + kUsualChangeLine));
    AddKeptLines(text);
    std::vector<KeptCopyNames> stillLive;
    auto originalOf = [&](std::size_t i) { return In(places_[kept_[i].place].original, kept_[i].leaf); };
    IdentifyInGroups(fs, kept_.size(), originalOf, [&](std::size_t i, const Identified& now) {
        const Kept& kept = kept_[i];
        const Place& place = places_[kept.place];
        const std::string name = place.prefix + kept.leaf;
        if (!now.status.ok()) return;
        if (!now.identity) {
            text += Line("deleted", name);
            return;
        }
        if (now.identity->size != kept.originalSize || now.identity->modifiedNs != kept.originalModifiedNs)
            text += Line("rewritten", name);
        // Left as it was (the clean-up did not change it, or the run stopped
        // first): its copies may still be second names of it.
        if (SameFile(now.identity, kept.copy))
            stillLive.push_back({originalOf(i), In(place.inRecord, kept.leaf), In(place.inBackup, kept.leaf)});
    });
    const bool apart = KeepCopiesApart(fs, stillLive);
    if (apart) text += Line("apart", "yes");
    (void)WriteRecord(fs, RecordFile(backup_, id_), std::move(text));
}

void SettleEarlierRuns(const Backup& backup) {
    FileSystem& fs = backup.db.fs();
    const FolderPath live[] = {backup.db.Root(), backup.db.Units(), backup.db.Routes()};
    const FolderPath latest[] = {backup.Folder(), backup.UnitsFolder(), backup.RoutesFolder()};
    std::vector<RunId> settled;
    std::vector<KeptCopyNames> copies;
    for (const RunRecord& record : ReadHistory(backup)) {
        if (record.apart || !record.Undoable()) continue;
        // What the run kept is in its folder, whatever its record says of it.
        const FolderPath folder = RunFolder(backup, record.id);
        const FolderPath kept[] = {folder, folder.Sub("units"), folder.Sub("divr")};
        for (std::size_t i = 0; i < 3; ++i) {
            // A crash while a copy was made anew leaves its temporary.
            fs.RemoveLeftovers(kept[i]);
            std::vector<std::string> names;
            if (!fs.List(kept[i], NamePattern::Glob("*"), &names).ok()) continue;
            for (const std::string& name : names) copies.push_back({In(live[i], name), In(kept[i], name), In(latest[i], name)});
        }
        // A record that cannot be read is not written over; its copies are looked at again next time.
        if (!record.Damaged()) settled.push_back(record.id);
    }
    if (copies.empty() && settled.empty()) return;
    // A run cut short before its record kept them leaves second names in the backup folder alone.
    for (std::size_t i = 0; i < 3; ++i) {
        std::vector<std::string> names;
        if (!fs.List(latest[i], NamePattern::Glob("*"), &names).ok()) continue;
        for (const std::string& name : names) copies.push_back({In(live[i], name), std::nullopt, In(latest[i], name)});
    }
    if (!KeepCopiesApart(fs, copies)) return;
    for (const RunId id : settled) (void)AddToRecord(fs, backup, id, Line("apart", "yes"));
}

void RecordRestore(const Backup& backup, const std::string& kind, const CopiedBack& done) {
    FileSystem& fs = backup.db.fs();
    // No backup folder, no history: a restore with nothing to restore leaves no trace.
    if (!fs.FolderExists(backup.Folder()) || !fs.CreateFolder(backup.HistoryFolder()).ok()) return;
    std::string text = RecordHead(kind, {}) + Line("ended", UtcNow()) +
                       Line("outcome", done.notRestored.empty() ? "done" : "failed") +
                       Line("restored", std::to_string(done.files));
    for (const std::string& name : done.notRestored) text += Line("not-restored", name);
    try {
        (void)WriteRecord(fs, RecordFile(backup, NextRunId(fs, backup)), text);
    } catch (const Failure&) {
        // Best effort: the restore is done whether or not its record can be written.
    }
}

}  // namespace vardeck
