/*
 * Turns the database and route folders into maps from name to text, runs deletions on them, and
 * judges what a run left behind. A test takes a state with Folders(), runs DeleteAsGo, and hands
 * the earlier state to ExpectNothingLost, which compares it with the folders, restores the backup
 * and compares again. That restore changes the scene, so checks on the run's own result must come
 * before it. Folders() also notes file times in times_, from which Reset gives rebuilt files their
 * old times.
 */
#include "reliability/reliability_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "db/failure.h"
#include "db/loaders.h"
#include "db/numbers.h"
#include "deletion/deletion.h"
#include "files/backup.h"
#include "platform/name_pattern.h"
#include "platform/temporary_name.h"
#include "support/file_times.h"
#include "support/native_file_system.h"
#include "platform/text_case.h"
#include "sample/sample_database.h"
#include "support/recording_sink.h"

namespace vardeck::test {
namespace fs = std::filesystem;

namespace {

// Stands before a file's raw bytes, so that a file containing the word "folder" still differs from
// a folder.
constexpr std::string_view kFile = "file ";

bool IsFile(const std::string& value) { return value.starts_with(kFile); }
// Call it only after IsFile: the prefix is cut off by length, without a look at what it says.
std::string ContentOf(const std::string& fileValue) { return fileValue.substr(kFile.size()); }

std::string LeafOf(const std::string& name) { return name.substr(name.rfind('/') + 1); }

// A regular file named as the file system names its temporaries.
bool IsTemporary(const std::string& name, const std::string& value) {
    return IsFile(value) && IsTemporaryName(LeafOf(name));
}

using FileTimes = std::map<std::pair<std::string, std::size_t>, std::int64_t>;

// Adds top itself and everything below it, named relative to root with forward slashes. A missing
// top adds nothing, so its loss shows up as a difference between states.
void AddEntries(const fs::path& root, const fs::path& top, FolderState& state, FileTimes* times = nullptr) {
    std::error_code error;
    const auto add = [&](const fs::path& path, const fs::file_status& status) {
        const std::string name = path.lexically_relative(root).generic_string();
        // The folder lock's hidden file on Windows stays after a run, empty.
        if (path.filename() == ".vardeck-lock") return;
        // The status comes from symlink_status, so a link is recorded by its target's text and
        // never opened; a dangling one is recorded too.
        if (fs::is_symlink(status)) state[name] = "link " + fs::read_symlink(path).string();
        else if (fs::is_directory(status)) state[name] = "folder";
        else if (fs::is_regular_file(status)) {
            const Bytes bytes = ReadBytes(path);
            state[name] = std::string(kFile) + std::string(bytes.begin(), bytes.end());
            // The key joins the name with a hash of the content, so one name can keep a separate
            // time for each content it had. Reset must build the same key to find it.
            if (const std::optional<std::int64_t> time = times ? ModifiedNs(path) : std::nullopt)
                (*times)[{name, std::hash<std::string>{}(state[name])}] = *time;
        } else state[name] = "other";
    };
    const fs::file_status status = fs::symlink_status(top, error);
    if (!fs::exists(status)) return;
    add(top, status);
    if (!fs::is_directory(status)) return;
    // The iterator does not enter linked folders, so a units folder that is a link stays a single
    // entry.
    for (const auto& entry : fs::recursive_directory_iterator(top)) add(entry.path(), entry.symlink_status());
}

// How a file that the program rewrites must look when it is whole.
enum class Format { Records, List, Table, NeverRewritten };

// Only files directly in the data folder can have a format: "data/units/int00012.unt" still holds
// a slash once "data/" is cut, and so counts as never rewritten.
Format FormatOf(const std::string& name) {
    struct Kind {
        const char* mask;
        Format format;
    };
    static const Kind kinds[] = {
        {"units.dir", Format::Records}, {"struct.dir", Format::Records}, {"hist.dir", Format::Records},
        {"dets.dir", Format::List},     {"links.dir", Format::List},     {"scf*.cfg", Format::List},
        {"scp*", Format::List},         {"cfg*.dta", Format::List},      {"todh.tab", Format::Table},
    };
    if (!name.starts_with("data/")) return Format::NeverRewritten;
    const std::string inData = name.substr(5);
    if (inData.find('/') != std::string::npos) return Format::NeverRewritten;
    for (const Kind& kind : kinds)
        if (NamePattern::Glob(kind.mask).Matches(inData)) return kind.format;
    return Format::NeverRewritten;
}

// A whole file holds exactly its byte count of whole entries, or all 672 slots.
bool IsWhole(Format format, const std::string& bytes) {
    // The table has no count in front, so its size is the only thing to check.
    if (format == Format::Table) return bytes.size() == 672;
    if (format == Format::NeverRewritten || bytes.size() < 4) return false;
    // The count is in bytes, not entries: three records make a count of 24 and a file of 28 bytes.
    // An empty list is whole too, with a count of 0 and 4 bytes.
    const std::int64_t count = ReadInt32(reinterpret_cast<const std::uint8_t*>(bytes.data()));
    const std::int64_t entry = format == Format::Records ? 8 : 4;
    return count >= 0 && count % entry == 0 && static_cast<std::int64_t>(bytes.size()) == 4 + count;
}

// "data/x" -> "data/restore/x", "data/units/x" -> "data/restore/units/x", "divr/x" -> "data/restore/divr/x".
std::string BackupNameOf(const std::string& name) {
    if (name.starts_with("divr/")) return "data/restore/" + name;
    // Cuts "data/", so the name must start with that or with "divr/".
    return "data/restore/" + name.substr(5);
}

// A copy in the backup folder, or one a run keeps in its record
// ("data/restore/.history/000001/units/x"), names its original.
std::string OriginalNameOf(const std::string& backupName) {
    std::string inBackup = backupName.substr(std::string("data/restore/").size());
    // ".history/" is nine characters, so the search starts at the run's number:
    // ".history/000001/units/x" becomes "units/x". With no further slash nothing is cut, and the
    // name then matches no original.
    if (inBackup.starts_with(".history/")) inBackup.erase(0, inBackup.find('/', 9) + 1);
    if (FoldCase(inBackup).starts_with("divr/")) return inBackup;
    return "data/" + inBackup;
}

// The record of a run, beside the folder of copies it keeps.
bool IsRunRecord(const std::string& name) {
    // The last test keeps out a copied file that happens to end in ".run" inside a run's folder.
    return name.starts_with("data/restore/.history/") && name.ends_with(".run") &&
           name.find('/', std::string("data/restore/.history/").size()) == std::string::npos;
}

// The entries by their case-folded names, as the program finds them.
std::map<std::string, std::string> Folded(const FolderState& state) {
    // If two names fold to the same text, the first one stays.
    std::map<std::string, std::string> folded;
    for (const auto& [name, value] : state) folded.emplace(FoldCase(name), value);
    return folded;
}

// Looks only at what exists after the run: a live entry must be unchanged, or a whole file of a
// known format. Removed files are left to ExpectBackupOfEveryChange.
void ExpectWholeFiles(const FolderState& before, const FolderState& after, bool leftoversAllowed) {
    for (const auto& [name, value] : WithoutBackup(after)) {
        // Comes before the comparison, or an allowed leftover would be reported as having
        // appeared.
        if (IsTemporary(name, value)) {
            EXPECT_TRUE(leftoversAllowed) << name << ": a temporary file was left behind";
            continue;
        }
        const auto was = before.find(name);
        if (was != before.end() && was->second == value) continue;
        if (was == before.end()) {
            ADD_FAILURE() << name << ": appeared";
        } else if (!IsFile(value) || !IsWhole(FormatOf(name), ContentOf(value))) {
            // Also reached by a change to a file the program never rewrites, since IsWhole is
            // false for that format.
            ADD_FAILURE() << name << ": changed, and is not a whole file the program writes";
        }
    }
}

// Checks both directions: a changed or removed file needs an equal copy, and each copy must equal
// its original. The second half catches a torn copy, or one taken after the file had changed.
void ExpectBackupOfEveryChange(const FolderState& before, const FolderState& after) {
    const auto backup = Folded(after);
    for (const auto& [name, value] : before) {
        if (!IsFile(value)) continue;
        const auto now = after.find(name);
        if (now != after.end() && now->second == value) continue;
        // Looks in the backup folder proper; a copy found only under .history does not count here.
        const auto copy = backup.find(FoldCase(BackupNameOf(name)));
        EXPECT_TRUE(copy != backup.end() && copy->second == value) << name << ": changed without its copy in the backup";
    }
    const auto original = Folded(before);
    for (const auto& [name, value] : after) {
        if (!InBackup(name) || !IsFile(value) || IsTemporary(name, value) || IsRunRecord(name)) continue;
        const auto was = original.find(FoldCase(OriginalNameOf(name)));
        EXPECT_TRUE(was != original.end() && was->second == value) << name << ": not the original as it was";
    }
}

}  // namespace

FolderState Scene::Folders() const {
    FolderState state;
    AddEntries(root(), data(), state, &times_);
    AddEntries(root(), divr(), state, &times_);
    return state;
}

FolderState Scene::Canary() const {
    FolderState state;
    AddEntries(root(), canary(), state);
    return state;
}

// Rebuilds both folders from a state and leaves the canary alone. create_directory makes one level
// only, so a folder must come before its entries, as "data" before "data/units".
void Scene::Reset(const FolderState& folders) const {
    fs::remove_all(data());
    fs::remove_all(divr());
    for (const auto& [name, value] : folders) {
        const fs::path path = root() / name;
        if (value == "folder") fs::create_directory(path);
        else if (value.starts_with("link ")) fs::create_symlink(value.substr(5), path);
        else if (IsFile(value)) {
            const std::string content = ContentOf(value);
            WriteBytes(path, Bytes(content.begin(), content.end()));
            // Finds a time only for content that Folders() has seen under this name; other files
            // keep the time of writing.
            if (const auto time = times_.find({name, std::hash<std::string>{}(value)}); time != times_.end())
                SetModifiedNs(path, time->second);
        }
    }
}

bool InBackup(const std::string& name) {
    const std::string folded = FoldCase(name);
    // The slash after the name keeps a sibling such as "data/restore2" out.
    return folded == "data/restore" || folded.starts_with("data/restore/");
}

FolderState WithoutBackup(const FolderState& folders) {
    FolderState kept = folders;
    std::erase_if(kept, [](const auto& entry) { return InBackup(entry.first); });
    return kept;
}

std::vector<std::string> Temporaries(const FolderState& folders) {
    std::vector<std::string> names;
    for (const auto& [name, value] : folders)
        if (IsTemporary(name, value)) names.push_back(name);
    return names;
}

// Unit 0012 touches each kind of file: detectors 12 and 14, link 5, its own files, and sections 1
// to 3. Section 2 also has 0013, so the same deletion must remove some files and rewrite others.
void BuildSweepDatabase(DatabaseBuilder& build) {
    build.units({{"0012", "0001"}, {"0013", "0001"}, {"0014", "0000"}}).structs({"0012", "0013"});
    build.dets({12, 13, 14}).detector(12, "0012").detector(13, "0013").detector(14, "0012");
    build.links({5, 6}).link(5, "0012").link(6, "0013");
    build.file("lnkh0005.001", {1}).file("lnkh0005.a", {2}).file("lnkh0006.001", {3});
    build.file("units/int00012.unt", {4}).file("units/phs00012.001", {5}).file("units/tp0012.x", {6});
    build.file("units/int00013.unt", {7}).file("units/phs00013.001", {8});

    // Sections 1 and 3 lose their only member; section 2 keeps 0013.
    build.section("0001", {"0012"}).numberList("scp00001.001", {7}).file("hst00001.001", {9}).file("todp0001.tab", {10});
    build.section("0002", {"0013", "0012"}).numberList("scp00002.001", {21, 22}).numberList("scp00002.002", {23, 24});
    build.file("hst00002.001", {11}).file("todp0002.tab", {12});
    build.section("0003", {"0012"}).file("todp0003.tab", {13});

    // Configuration 1 goes with section 1, configuration 3 with section 3; list 2 is rewritten at both.
    build.numberList("cfg00001.dta", {1}).numberList("cfg00002.dta", {1, 2, 3}).numberList("cfg00003.dta", {3});
    build.history({{0x05, 0x01}, {0x07, 0x02}, {0x09, 0x03}});
    Bytes slots(672);
    // Repeats 5, 7, 9, 0 through the table. The first three are the first numbers of the history
    // pairs above; 0 is in none of them.
    for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = Bytes{5, 7, 9, 0}[i % 4];
    build.todh(slots);
    build.route("div00001.rte", 1).route("div00002.rte", 2).route("div00003.rte", 3);
}

StringList SweepSelection() { return {"0012"}; }

// Without the variable this is the small database above. With it, a sample of that many units is
// written from a fixed seed, so repeated runs sweep the same data.
StringList BuildDatabaseToSweep(const Scene& scene) {
    const char* units = std::getenv("VARDECK_SWEEP_UNITS");
    if (!units) {
        DatabaseBuilder build(scene.data());
        BuildSweepDatabase(build);
        return SweepSelection();
    }
    WriteSampleDatabase(scene.root(), {.units = std::atoi(units), .seed = 1});
    test::NativeFileSystem fs;
    RecordingSink messages;
    DatabaseModel model;
    LoadDatabase(DatabaseFolder(fs, scene.data()), messages, model);
    const auto& active = model.ActiveUnits->Items();
    // The first half of the active units, rounded up: 5 units give 3.
    return StringList(std::vector<std::string>(active.begin(), active.begin() + (active.size() + 1) / 2));
}

// With a stride of 10, calls 0, 10, 20 and so on are swept, plus the first call of each kind, so a
// rare kind is not skipped. k must be below calls.size().
bool SweptHere(const std::vector<Call>& calls, std::size_t k) {
    const char* stride = std::getenv("VARDECK_SWEEP_STRIDE");
    // At least 1, as text that is no number reads as 0 and the remainder below would divide by it.
    const std::size_t every = stride ? static_cast<std::size_t>(std::max(1, std::atoi(stride))) : 1;
    if (k % every == 0) return true;
    return std::none_of(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(k),
                        [&](const Call& call) { return call.kind == calls[k].kind; });
}

// Loads and deletes in one go, turning a Failure into text; other exceptions pass through.
// Messages are copied after the try, so those sent before a failure are kept.
RunOutcome DeleteAsGo(FileSystem& fs, const std::filesystem::path& data, const StringList& codes) {
    RecordingSink messages;
    Workspace ws(fs, messages, data);
    RunOutcome outcome;
    try {
        LoadDatabase(ws.database, messages, ws.model);
        DeleteUnits(codes, ws);
    } catch (const Failure& failure) {
        outcome.failure = failure.what();
    }
    outcome.messages = messages.messages;
    return outcome;
}

void ExpectNothingLost(const Scene& scene, const FolderState& folders, bool leftoversAllowed) {
    const FolderState before = WithoutBackup(folders);
    const FolderState after = scene.Folders();
    // Both checks need the folders as the run left them, so they work on the state taken before
    // the restore.
    ExpectWholeFiles(before, after, leftoversAllowed);
    ExpectBackupOfEveryChange(before, after);

    test::NativeFileSystem fs;
    const DatabaseFolder db(fs, scene.data());
    std::string failure;
    try {
        RestoreBackup(Backup{db});
    } catch (const Failure& f) {
        // Kept as text, so the comparisons below still run and show what a failed restore left.
        failure = f.what();
    }
    EXPECT_EQ(failure, "") << "the restore failed";
    const FolderState restored = scene.Folders();
    EXPECT_EQ(Differences(WithoutBackup(restored), before), std::vector<std::string>{}) << "not restored exactly";
    EXPECT_EQ(Temporaries(restored), std::vector<std::string>{}) << "temporaries left after the restore";
}

// This is a real run on the scene, so a caller that wants to replay the calls must reset the
// folders first.
std::vector<Call> CallsOfACompleteRun(const Scene& scene, const StringList& codes) {
    test::NativeFileSystem posix;
    FaultFileSystem recorder(posix);
    EXPECT_EQ(DeleteAsGo(recorder, scene.data(), codes).failure, "");
    return recorder.calls();
}

void ExpectNoCopySharesALiveFile(const Scene& scene) {
    // One file is one identity's volume and index, as the platform's own layer tells it.
    test::NativeFileSystem fs;
    using File = std::pair<std::uint64_t, std::uint64_t>;
    // Compared only after both folders are walked, since a copy may be met before its live file.
    std::map<File, std::string> live;
    std::vector<std::pair<File, std::string>> copies;
    for (const std::filesystem::path& folder : {scene.data(), scene.divr()}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            // is_regular_file follows links, so links need their own test.
            if (!entry.is_regular_file() || entry.is_symlink()) continue;
            const std::string name = std::filesystem::relative(entry.path(), scene.root()).generic_string();
            std::optional<FileIdentity> identity;
            if (!fs.Identify(ProgramPath(scene, name), &identity).ok() || !identity) continue;
            const File file{identity->device, identity->inode};
            if (InBackup(name))
                copies.push_back({file, name});
            else
                live[file] = name;
        }
    }
    for (const auto& [file, name] : copies)
        if (const auto found = live.find(file); found != live.end())
            ADD_FAILURE() << name << " is one file with the live " << found->second;
}

// Splits at each slash: "data/units/x" gives the folders "data" and "units" and the leaf "x". The
// loop's step cuts the leaf only after its first part was stored.
FilePath ProgramPath(const Scene& scene, const std::string& name) {
    FilePath path{FolderPath{scene.root(), {}}, name};
    for (std::size_t slash; (slash = path.leaf.find('/')) != std::string::npos; path.leaf.erase(0, slash + 1))
        path.folder.folders.push_back(path.leaf.substr(0, slash));
    return path;
}

}  // namespace vardeck::test
