/*
 * Keeps the history of runs as text records of "key value" lines, one file per numbered run, and
 * judges whether a run's kept copies are still as recorded. Writing goes from RecordHead to
 * WriteRecord, which closes the text with an end line; AddToRecord lifts that line off, appends
 * and writes the whole text again. Reading finds the numbers in the history folder, loads each
 * text and parses it into a RunRecord. A bad record is reported in its damage field, so that the
 * other runs can still be read, whereas a history folder that cannot be listed throws a Failure.
 * KeptByRunsNotUndone and ProblemsOf work on the records so read.
 */
#include "files/run_record.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>
#include <unordered_map>

#include "db/failure.h"
#include "db/printable_text.h"
#include "files/list_helpers.h"
#include "platform/text_case.h"
#include "platform/identify_in_groups.h"
#include "platform/who_and_when.h"

namespace vardeck {
namespace {

// The version number follows this prefix; kRecordHead must go on starting with it, or ParseText
// would refuse new records.
constexpr std::string_view kHeadOfEveryVersion = "vardeck-delete run record ";
constexpr const char* kRecordHead = "vardeck-delete run record 2";
// The last line of a whole record (from the second version on).
constexpr const char* kEndKey = "end";
// 64 << 20 is 67,108,864 bytes. ReadRecordText compares the file's size with it before it
// allocates the buffer.
constexpr std::uint64_t kLargestRecord = std::uint64_t{64} << 20;

// The number a name of the history stands for ("000012" is 12), or 0: only
// the name its number is written as, and none beyond the largest.
RunId IdOf(std::string_view digits) {
    RunId id = 0;
    // Twelve digits give at most 999,999,999,999, which is kLargestRunId, so the parse below
    // cannot overflow.
    if (digits.empty() || digits.size() > 12 || !std::all_of(digits.begin(), digits.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // Writing the number back rejects other spellings: "12" and "0000012" both give 12, but
    // IdText(12) is "000012". So one id never stands for two names.
    return id > 0 && IdText(id) == digits ? id : 0;
}


// The record's bytes, or why they cannot be had.
std::string ReadRecordText(FileSystem& fs, const FilePath& file, std::string* damage) {
    std::unique_ptr<ReadableFile> opened;
    const IoStatus status = fs.Open(file, OpenMode::ReadExclusive, &opened);
    if (status.Is(IoCondition::NotFound)) {
        *damage = "is not a file";
        return {};
    }
    if (!status.ok()) {
        *damage = "cannot be read (" + status.Text() + ")";
        return {};
    }
    if (opened->Size() > kLargestRecord) {
        *damage = "is larger than 64 MiB";
        return {};
    }
    std::string text(opened->Size(), '\0');
    std::size_t got = 0;
    if (const IoStatus read = opened->Read(text.data(), text.size(), &got); !read.ok()) {
        *damage = "cannot be read (" + read.Text() + ")";
        return {};
    }
    // A read that got fewer bytes than the size announced must not leave zero bytes at the end of
    // the text.
    text.resize(got);
    return text;
}

std::size_t CountFiles(FileSystem& fs, const FolderPath& folder) {
    std::size_t count = 0;
    for (const FolderPath& sub : {folder, folder.Sub("units"), folder.Sub("divr")})
        count += static_cast<std::size_t>(ListFiles(fs, FileMask{sub, NamePattern::Glob("*")}).Count());
    return count;
}

// "SIZE MTIME NAME".
bool ParseKept(const std::string& value, KeptCopy* kept) {
    // For "120 1700 units/a b.unt" this gives size 120, time 1700 and the name "units/a b.unt":
    // the name comes last, so it may hold spaces. "120 1700 " fails for its empty name.
    const char* end = value.data() + value.size();
    const auto [afterSize, sizeError] = std::from_chars(value.data(), end, kept->size);
    if (sizeError != std::errc() || afterSize == end || *afterSize != ' ') return false;
    const auto [afterTime, timeError] = std::from_chars(afterSize + 1, end, kept->modifiedNs);
    if (timeError != std::errc() || afterTime == end || *afterTime != ' ') return false;
    kept->name.assign(afterTime + 1, end);
    return !kept->name.empty();
}

// Fills the record from its text, or sets damage and stops. Damage found at a "kept" line leaves
// the fields read before it in place, so the kind may be known although the record is damaged.
void ParseText(const std::string& text, RunRecord& record) {
    if (text.empty()) {
        record.damage = "is empty";
        return;
    }
    if (!text.starts_with(kHeadOfEveryVersion)) {
        record.damage = "is not a run record";
        return;
    }
    // From the second version on, a record's last line says it is whole.
    if (!text.starts_with(std::string(kHeadOfEveryVersion) + "1\n") && !text.ends_with(RecordLine(kEndKey, "of record"))) {
        record.damage = "is cut off";
        return;
    }
    // The first line and the end line pass through here too; their keys, "vardeck-delete" and
    // "end", match none below and are ignored, as is any unknown key.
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
        else if (key == "forgotten") record.forgotten = true;
        else if (key == "kept") {
            // kept.name stays in decoded form because paths are built from it later; the entry in
            // files is the printable form for display.
            KeptCopy kept;
            if (!ParseKept(value, &kept)) {
                record.damage = "is not a run record";
                return;
            }
            record.listsKept = true;
            record.files.push_back("copied " + Printable(kept.name));
            record.kept.push_back(std::move(kept));
        } else if (key == "copied" || key == "deleted" || key == "rewritten") {
            (key == "copied" ? record.copied : key == "deleted" ? record.deleted : record.rewritten)++;
            // A "copied" line marks the copies as listed but adds nothing to record.kept, so for
            // such a record ProblemsOf has the run's folder to check and no single copies.
            record.listsKept = record.listsKept || key == "copied";
            record.files.push_back(key + " " + Printable(value));
        }
    }
    if (record.kind.empty()) record.damage = "is not a run record";
    // "kept" lines are not counted in the loop: 2 "copied" lines and 3 "kept" lines make 5 here.
    record.copied += record.kept.size();
}

// Which of the files a run kept are gone, and which are no longer as kept.
void CountChanges(FileSystem& fs, const Backup& backup, RunRecord& record) {
    // The order must match the indexes chosen below: "divr/div00001.rte" gives place 2 and the
    // leaf "div00001.rte", while a name with neither prefix is looked up whole in the root.
    const FolderPath places[] = {backup.db.Root(), backup.db.Units(), backup.db.Routes()};
    auto liveOf = [&](std::size_t i) {
        const std::string& name = record.kept[i].name;
        const std::size_t place = name.starts_with("units/") ? 1 : name.starts_with("divr/") ? 2 : 0;
        return In(places[place], place == 0 ? name : name.substr(name.find('/') + 1));
    };
    IdentifyInGroups(fs, record.kept.size(), liveOf, [&](std::size_t i, const Identified& now) {
        // A file whose state cannot be told counts as neither deleted nor rewritten.
        if (!now.status.ok()) return;
        if (!now.identity)
            ++record.deleted;
        else if (now.identity->size != record.kept[i].size || now.identity->modifiedNs != record.kept[i].modifiedNs)
            ++record.rewritten;
    });
}

// The ids of every record and every run folder of the history.
std::vector<RunId> HistoryIds(FileSystem& fs, const Backup& backup, std::set<RunId>* records) {
    // Entries take in run folders as well as records, and the set merges "000012" and "000012.run"
    // into one id. The second listing puts into records just the ids whose record is a file. The
    // result is in ascending order, which NextRunId relies on.
    std::vector<std::string> entries;
    if (const IoStatus listed = fs.ListEntries(backup.HistoryFolder(), NamePattern::Glob("*"), &entries); !listed.ok())
        throw Failure("Cannot read the folder " + backup.HistoryFolder().Display() + " (" + listed.Text() + ")");
    std::set<RunId> ids;
    for (const std::string& name : entries) {
        const bool record = name.ends_with(".run");
        if (const RunId id = IdOf(record ? std::string_view(name).substr(0, name.size() - 4) : name)) ids.insert(id);
    }
    for (const std::string& name : ListFiles(fs, FileMask{backup.HistoryFolder(), NamePattern::Glob("*.run")}))
        if (const RunId id = IdOf(std::string_view(name).substr(0, name.size() - 4))) records->insert(id);
    return {ids.begin(), ids.end()};
}

}  // namespace

// Six digits is a minimum width: 7 becomes "000007" and 1234567 stays as it is. IdOf accepts a
// name only if it equals this text, so a change here would make existing names unreadable.
std::string IdText(RunId id) {
    char text[24];
    std::snprintf(text, sizeof text, "%06lld", static_cast<long long>(id));
    return text;
}

FilePath RecordFile(const Backup& backup, RunId id) { return In(backup.HistoryFolder(), IdText(id) + ".run"); }
FolderPath RunFolder(const Backup& backup, RunId id) { return backup.HistoryFolder().Sub(IdText(id)); }

// The key must hold no space, since ParseText splits the line at the first one.
std::string RecordLine(const std::string& key, const std::string& value) {
    return key + " " + Printable(value) + "\n";
}

std::string RecordHead(const std::string& kind, const std::vector<std::string>& units) {
    std::string head = std::string(kRecordHead) + "\n" + RecordLine("kind", kind) + RecordLine("started", UtcNow()) +
                       RecordLine("user", UserName()) + RecordLine("host", HostName());
    for (const std::string& unit : units) head += RecordLine("unit", unit);
    return head;
}

// Callers pass the text without the end line; one already there would remain in the middle of the
// record.
IoStatus WriteRecord(FileSystem& fs, const FilePath& record, std::string text) {
    text += RecordLine(kEndKey, "of record");
    return fs.WriteFile(record, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The lines must end with a newline, as those of RecordLine do, or the end line would join the
// last of them. If the record cannot be read, nothing is written.
IoStatus AddToRecord(FileSystem& fs, const Backup& backup, RunId id, const std::string& lines) {
    std::string damage;
    std::string text = ReadRecordText(fs, RecordFile(backup, id), &damage);
    if (!damage.empty()) return IoStatus::Failed(IoCondition::Other);
    const std::string end = RecordLine(kEndKey, "of record");
    if (text.ends_with(end)) text.resize(text.size() - end.size());
    text += lines;
    return WriteRecord(fs, RecordFile(backup, id), std::move(text));
}

RunId NextRunId(FileSystem& fs, const Backup& backup) {
    std::set<RunId> records;
    const std::vector<RunId> ids = HistoryIds(fs, backup, &records);
    // The highest id counts even if just its folder is left, so a new run does not take over an
    // old run's copies. Gaps stay: after 3 and 7 comes 8.
    const RunId next = ids.empty() ? 1 : ids.back() + 1;
    if (next > kLargestRunId) throw Failure("The run history " + backup.HistoryFolder().Display() + " has no number left");
    return next;
}

std::vector<RunRecord> ReadHistory(const Backup& backup, Verify verify) {
    FileSystem& fs = backup.db.fs();
    if (!fs.FolderExists(backup.HistoryFolder())) return {};
    std::set<RunId> regular;
    std::vector<RunId> ids = HistoryIds(fs, backup, &regular);
    // Sorting through reverse iterations puts the highest id first, the order KeptByRunsNotUndone
    // needs.
    std::sort(ids.rbegin(), ids.rend());
    std::vector<RunRecord> records;
    for (const RunId id : ids) {
        RunRecord& record = records.emplace_back();
        record.id = id;
        const std::string text =
            regular.contains(id) ? ReadRecordText(fs, RecordFile(backup, id), &record.damage) : std::string();
        if (!regular.contains(id)) record.damage = "is missing or is not a file";
        // The kind is still empty here, so Undoable() holds and the run counts as one a restore
        // would need.
        if (record.Damaged()) continue;
        ParseText(text, record);
        // A run cut short before its backup was secured lists nothing: what it kept is in its folder.
        if (!record.listsKept && record.kind == "delete") record.copied = CountFiles(fs, RunFolder(backup, id));
        // One killed on the way has its changes told by the files it kept.
        if (record.listsKept && record.Interrupted()) CountChanges(fs, backup, record);
    }
    if (verify == Verify::KeptCopies)
        for (RunRecord& record : records)
            if (const std::vector<std::string> problems = ProblemsOf(fs, backup, record);
                !record.Damaged() && !problems.empty())
                record.damage = problems.front();
    return records;
}

KeptToUndo KeptByRunsNotUndone(const std::vector<RunRecord>& runs) {
    // A restore of the state before N that ended done undid the runs from N on.
    RunId undoneFrom = kLargestRunId + 1;
    KeptToUndo room;
    std::unordered_map<std::string, std::uint64_t> largest;
    // With run 6 a delete, run 5 a finished "restore --before 3" and runs 1 to 4 deletes, run 6 is
    // counted before the restore is met, 4 and 3 are skipped, and 2 and 1 are counted. Another
    // order would drop run 6.
    for (const RunRecord& run : runs) {  // newest first
        RunId before = 0;
        // 17 is the length of "restore --before ", so parsing starts at the number. The smallest
        // number wins, so an older restore from a later point cannot bring undone runs back in.
        if (run.outcome == "done" && run.kind.starts_with("restore --before ") &&
            std::from_chars(run.kind.data() + 17, run.kind.data() + run.kind.size(), before).ec == std::errc())
            undoneFrom = std::min(undoneFrom, before);
        if (!run.Undoable() || run.Damaged() || run.id >= undoneFrom) continue;
        ++room.runs;
        for (const KeptCopy& kept : run.kept) {
            // Names differing only in case share one entry, as they stand for one file to copy
            // back: copies of 100 and 250 bytes count as 250.
            std::uint64_t& size = largest[FoldCase(kept.name)];
            size = std::max(size, kept.size);
        }
    }
    for (const auto& [name, size] : largest) room.sizes.push_back(size);
    return room;
}

// The order of the problems matters: the record's own damage comes first, and ReadHistory shows
// the first one.
std::vector<std::string> ProblemsOf(FileSystem& fs, const Backup& backup, const RunRecord& record,
                                    std::vector<std::string>* leftOut) {
    std::vector<std::string> problems;
    const std::string run = "run " + std::to_string(record.id) + ": ";
    if (record.Damaged()) problems.push_back(run + "its record " + RecordFile(backup, record.id).Display() + " " + record.damage);
    // Cut short before its backup was secured, a run has changed nothing.
    if (!record.Undoable() || (!record.Damaged() && !record.listsKept)) return problems;
    const FolderPath folder = RunFolder(backup, record.id);
    // A missing folder is told once instead of once per copy, and leftOut then gets no names.
    if (!fs.FolderExists(folder)) {
        problems.push_back(run + "its folder of copies " + folder.Display() + " is missing");
        return problems;
    }
    auto copyOf = [&](std::size_t i) {
        const std::string& name = record.kept[i].name;
        const std::size_t slash = name.find('/');
        return slash == std::string::npos ? In(folder, name) : In(folder.Sub(name.substr(0, slash)), name.substr(slash + 1));
    };
    IdentifyInGroups(fs, record.kept.size(), copyOf, [&](std::size_t i, const Identified& now) {
        const KeptCopy& kept = record.kept[i];
        // A copy whose state cannot be read counts as missing, unlike in CountChanges. Size and
        // modification time decide the rest; the contents are not compared.
        const char* what = !now.status.ok() || !now.identity ? " is missing"
                           : now.identity->size != kept.size || now.identity->modifiedNs != kept.modifiedNs
                               ? " changed since it was kept"
                               : nullptr;
        if (!what) return;
        problems.push_back(run + "the kept copy " + copyOf(i).Display() + what);
        if (leftOut) leftOut->push_back(kept.name);
    });
    return problems;
}

}  // namespace vardeck
