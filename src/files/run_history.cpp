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

constexpr const char* kRecordHead = "vardeck-delete run record 2";

FolderPath HistoryFolder(const Backup& backup) { return backup.HistoryFolder(); }

std::string IdText(int id) {
    char text[16];
    std::snprintf(text, sizeof text, "%06d", id);
    return text;
}

FilePath RecordFile(const Backup& backup, int id) { return In(HistoryFolder(backup), IdText(id) + ".run"); }
FolderPath RunFolder(const Backup& backup, int id) { return HistoryFolder(backup).Sub(IdText(id)); }

// The id of a record file's name ("000012.run" is 12), or 0.
int IdOf(const std::string& recordName) {
    int id = 0;
    const char* end = recordName.data() + recordName.size();
    const auto [next, error] = std::from_chars(recordName.data(), end, id);
    if (error != std::errc() || id <= 0 || std::string_view(next, end) != ".run") return 0;
    return id;
}

std::vector<int> RecordedIds(FileSystem& fs, const Backup& backup) {
    std::vector<int> ids;
    for (const std::string& name : ListFiles(fs, FileMask{HistoryFolder(backup), NamePattern::Glob("*.run")}))
        if (int id = IdOf(name)) ids.push_back(id);
    return ids;
}

int NextId(FileSystem& fs, const Backup& backup) {
    const std::vector<int> ids = RecordedIds(fs, backup);
    return ids.empty() ? 1 : *std::max_element(ids.begin(), ids.end()) + 1;
}

std::string Line(const std::string& key, const std::string& value) { return key + " " + Printable(value) + "\n"; }

std::string HeadOf(const std::string& kind, const std::vector<std::string>& units) {
    std::string head = std::string(kRecordHead) + "\n" + Line("kind", kind) + Line("started", UtcNow()) +
                       Line("user", UserName()) + Line("host", HostName());
    for (const std::string& unit : units) head += Line("unit", unit);
    return head;
}

IoStatus WriteText(FileSystem& fs, const FilePath& file, const std::string& text) {
    return fs.WriteFile(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Where the copy of a backup sub-folder ("restore", "restore/units",
// "restore/divr") goes back to.
FolderPath OriginalFolder(const DatabaseFolder& db, const std::vector<std::string>& subFolders) {
    if (subFolders.empty()) return db.Root();
    return FoldCase(subFolders.front()) == "divr" ? db.Routes() : db.Units();
}

std::vector<std::uint8_t> ReadWhole(FileSystem& fs, const FilePath& file) {
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<ReadableFile> opened;
    if (!fs.Open(file, OpenMode::ReadWriteShared, &opened).ok() || opened->Size() > (1u << 26)) return bytes;
    bytes.resize(opened->Size());
    std::size_t got = 0;
    if (!opened->Read(bytes.data(), bytes.size(), &got).ok()) got = 0;
    bytes.resize(got);
    return bytes;
}

std::size_t CountFiles(FileSystem& fs, const FolderPath& folder) {
    std::size_t count = 0;
    for (const FolderPath& sub : {folder, folder.Sub("units"), folder.Sub("divr")})
        count += static_cast<std::size_t>(ListFiles(fs, FileMask{sub, NamePattern::Glob("*")}).Count());
    return count;
}

std::string ReadRecordText(FileSystem& fs, const Backup& backup, int id) {
    const std::vector<std::uint8_t> bytes = ReadWhole(fs, RecordFile(backup, id));
    return std::string(bytes.begin(), bytes.end());
}

RunRecord ParseRecord(FileSystem& fs, const Backup& backup, int id, const std::string& text) {
    RunRecord record;
    record.id = id;
    bool countedCopies = false;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string key = line.substr(0, space);
        const std::string value = DecodeCodeArgument(line.substr(space + 1));
        if (key == "kind") record.kind = value;
        else if (key == "started") record.started = value;
        else if (key == "ended") record.ended = value;
        else if (key == "user") record.user = value;
        else if (key == "host") record.host = value;
        else if (key == "unit") record.units.push_back(Printable(value));
        else if (key == "outcome") record.outcome = value;
        else if (key == "restored") std::from_chars(value.data(), value.data() + value.size(), record.restored);
        else if (key == "apart") record.apart = true;
        else if (key == "kept") {
            // "kept SIZE MTIME NAME": the copy as recorded.
            ++record.copied;
            countedCopies = true;
            const std::size_t nameAt = value.find(' ', value.find(' ') + 1);
            record.files.push_back("copied " + Printable(nameAt == std::string::npos ? "" : value.substr(nameAt + 1)));
        } else if (key == "copied" || key == "deleted" || key == "rewritten") {
            (key == "copied" ? record.copied : key == "deleted" ? record.deleted : record.rewritten)++;
            countedCopies = countedCopies || key == "copied";
            record.files.push_back(key + " " + Printable(value));
        }
    }
    // A run cut short names no files: what it kept is in its folder.
    if (!countedCopies && record.kind == "delete") record.copied = CountFiles(fs, RunFolder(backup, id));
    return record;
}

}  // namespace

RunHistory::RunHistory(const Backup& backup, int id, std::string head)
    : backup_(backup), id_(id), head_(std::move(head)) {}

RunHistory::~RunHistory() = default;

std::unique_ptr<RunHistory> RunHistory::Begin(const Backup& backup, std::string kind, const StringList& units) {
    FileSystem& fs = backup.db.fs();
    const FolderPath history = HistoryFolder(backup);
    if (!fs.CreateFolder(history).ok()) throw Failure("Cannot create the backup folder " + history.Display());
    const int id = NextId(fs, backup);
    std::unique_ptr<RunHistory> run(
        new RunHistory(backup, id, HeadOf(kind, std::vector<std::string>(units.begin(), units.end()))));
    // The record comes first: a run cut short before its folder is made still
    // takes its id, so a later run never finds this one's copies in its folder.
    const FilePath record = RecordFile(backup, id);
    if (!WriteText(fs, record, run->head_).ok()) throw Failure("Cannot record the run in " + record.Display());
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
    kept_.push_back({static_cast<std::uint32_t>(placeIndex), copy.copy.leaf, copy.original, copy.original});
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
    if (!WriteText(fs, record, head_ + KeptLines()).ok()) throw Failure("Cannot record the run in " + record.Display());
}

std::string RunHistory::KeptLines() const {
    std::string lines;
    for (const Kept& kept : kept_)
        lines += Line("kept", std::to_string(kept.copy.size) + " " + std::to_string(kept.copy.modifiedNs) + " " +
                                  places_[kept.place].prefix + kept.leaf);
    return lines;
}

void RunHistory::End(const std::string& outcome) {
    FileSystem& fs = backup_.db.fs();
    // Copies handed over and never waited for (the run stopped first) are not kept.
    DropQueued();
    std::string text = head_ + Line("ended", UtcNow()) + Line("outcome", outcome) + KeptLines();
    std::string changes;
    std::vector<KeptCopyNames> stillLive;
    auto originalOf = [&](std::size_t i) { return In(places_[kept_[i].place].original, kept_[i].leaf); };
    IdentifyInGroups(fs, kept_.size(), originalOf, [&](std::size_t i, const Identified& now) {
        const Kept& kept = kept_[i];
        const Place& place = places_[kept.place];
        const std::string name = place.prefix + kept.leaf;
        if (!now.status.ok()) return;
        if (!now.identity) {
            changes += Line("deleted", name);
            return;
        }
        if (now.identity->size != kept.original.size || now.identity->modifiedNs != kept.original.modifiedNs)
            changes += Line("rewritten", name);
        // Left as it was (the clean-up did not change it, or the run stopped
        // first): its copies may still be second names of it.
        if (SameFile(now.identity, kept.copy))
            stillLive.push_back({originalOf(i), In(place.inRecord, kept.leaf), In(place.inBackup, kept.leaf)});
    });
    const bool apart = KeepCopiesApart(fs, stillLive);
    (void)WriteText(fs, RecordFile(backup_, id_), text + changes + (apart ? Line("apart", "yes") : ""));
}

std::vector<RunRecord> ReadHistory(const Backup& backup) {
    FileSystem& fs = backup.db.fs();
    std::vector<int> ids = RecordedIds(fs, backup);
    std::sort(ids.rbegin(), ids.rend());
    std::vector<RunRecord> records;
    for (int id : ids) records.push_back(ParseRecord(fs, backup, id, ReadRecordText(fs, backup, id)));
    return records;
}

void SettleEarlierRuns(const Backup& backup) {
    FileSystem& fs = backup.db.fs();
    if (!fs.FolderExists(HistoryFolder(backup))) return;
    for (const int id : RecordedIds(fs, backup)) {
        const std::string text = ReadRecordText(fs, backup, id);
        const RunRecord record = ParseRecord(fs, backup, id, text);
        if (record.apart || record.kind.starts_with("restore")) continue;
        // What the run kept is in its folder, whatever its record says of it.
        std::vector<KeptCopyNames> copies;
        const FolderPath folder = RunFolder(backup, id);
        const FolderPath kept[] = {folder, folder.Sub("units"), folder.Sub("divr")};
        const FolderPath live[] = {backup.db.Root(), backup.db.Units(), backup.db.Routes()};
        const FolderPath latest[] = {backup.Folder(), backup.UnitsFolder(), backup.RoutesFolder()};
        for (std::size_t i = 0; i < 3; ++i) {
            // A crash while a copy was made anew leaves its temporary.
            fs.RemoveLeftovers(kept[i]);
            for (const std::string& name : ListFiles(fs, FileMask{kept[i], NamePattern::Glob("*")}))
                copies.push_back({In(live[i], name), In(kept[i], name), In(latest[i], name)});
        }
        // A record that cannot be read is not written over; its copies are looked at again next time.
        if (KeepCopiesApart(fs, copies) && record.kind == "delete")
            (void)WriteText(fs, RecordFile(backup, id), text + Line("apart", "yes"));
    }
}

void RecordRestore(const Backup& backup, const std::string& kind, const CopiedBack& done) {
    FileSystem& fs = backup.db.fs();
    // No backup folder, no history: a restore with nothing to restore leaves no trace.
    if (!fs.FolderExists(backup.Folder()) || !fs.CreateFolder(HistoryFolder(backup)).ok()) return;
    std::string text = HeadOf(kind, {}) + Line("ended", UtcNow()) +
                       Line("outcome", done.notRestored.empty() ? "done" : "failed") +
                       Line("restored", std::to_string(done.files));
    for (const std::string& name : done.notRestored) text += Line("not-restored", name);
    (void)WriteText(fs, RecordFile(backup, NextId(fs, backup)), text);
}

std::size_t RestoreBefore(const Backup& backup, int id) {
    FileSystem& fs = backup.db.fs();
    const FolderSession session(fs);
    const auto lock = backup.db.LockForChanges();
    SettleEarlierRuns(backup);
    const std::vector<RunRecord> records = ReadHistory(backup);
    if (std::none_of(records.begin(), records.end(), [&](const RunRecord& r) { return r.id == id && r.kind == "delete"; }))
        throw Failure("There is no run " + std::to_string(id) + " to undo in " + HistoryFolder(backup).Display());
    for (const FolderPath& folder : {backup.db.Root(), backup.db.Units(), backup.db.Routes()}) fs.RemoveLeftovers(folder);
    CopiedBack done;
    for (const RunRecord& record : records)
        if (record.id >= id && record.kind == "delete") CopyBack(fs, backup.db, RunFolder(backup, record.id), done);
    RecordRestore(backup, "restore --before " + std::to_string(id), done);
    ThrowIfNotAllRestored(done);
    return done.files;
}

}  // namespace vardeck
