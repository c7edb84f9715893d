#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/string_list.h"
#include "platform/fault_file_system.h"
#include "platform/file_system.h"
#include "support/database_builder.h"
#include "support/differences.h"

namespace vardeck::test {

// Every entry below the scratch root, by its name relative to the root
// ("data/units.dir", "divr/div00001.rte", "canary/secret"), hidden files and
// symlinks included and nothing followed: a file by "file " and its bytes, a
// symlink by "link " and its target, a folder by "folder".
using FolderState = std::map<std::string, std::string>;

// The database folder "data", the route folder "divr" beside it, and a canary
// folder "canary" beside both that the program must never touch, in a scratch
// folder removed at the end. The sweeps make hundreds of runs, each of which
// syncs the file system once its backup is made: the scratch folder lives in
// memory (/dev/shm) where there is one, so that a sync costs nothing.
class Scene {
public:
    const std::filesystem::path& root() const { return scratch_.root(); }
    std::filesystem::path data() const { return scratch_.data(); }
    std::filesystem::path divr() const { return scratch_.divr(); }
    std::filesystem::path canary() const { return root() / "canary"; }

    // The database and route folders, the backup folder inside data included.
    FolderState Folders() const;
    FolderState Canary() const;
    // Puts data and divr back exactly as the state has them (the canary stays
    // as it is); each file with the modification time it had when the state
    // was taken, since a run's record holds its copies' times.
    void Reset(const FolderState& folders) const;

private:
    ScratchFolder scratch_{ScratchFolder::Place::InMemory};
    // The modification time of each file of the states taken, by name and content.
    mutable std::map<std::pair<std::string, std::size_t>, std::int64_t> times_;
};

// Another process changes the folders: a child that does it and exits
// (a failed assertion in the child fails the test through its exit status).
// On Linux only (posix_another_process.cpp).
void InAnotherProcess(const std::function<void()>& change);

// "data/restore/units/x" -> the file as the program names it below the scene's root.
FilePath ProgramPath(const Scene& scene, const std::string& name);

// The backup folder inside the database folder ("data/restore" in any letter case).
bool InBackup(const std::string& name);
FolderState WithoutBackup(const FolderState& folders);
// Names of the hidden temporary files of the file system, in any folder.
std::vector<std::string> Temporaries(const FolderState& folders);

// A small database that makes a deletion of SweepSelection() take every step:
// own, detector, link and link-history files of the unit; two sections that
// lose their only member, one listed in a configuration list that empties at
// each removal and one list rewritten at both; history records and time-of-day
// slots of the dropped configurations; route files naming the removed sections;
// a section that keeps a member, with two member value files.
void BuildSweepDatabase(DatabaseBuilder& build);
StringList SweepSelection();

// The database the sweeps work on, and the units they delete: the small one
// above, or with VARDECK_SWEEP_UNITS=n in the environment a generated database
// of n units, of which the first half of those in service are deleted.
StringList BuildDatabaseToSweep(const Scene& scene);

// Whether a sweep tries the point before calls[k]: every point, or with
// VARDECK_SWEEP_STRIDE=n in the environment (the Windows build under wine,
// where each point costs some twenty times as much) every n-th point and the
// first call of each kind, so that each kind of call still meets its faults.
bool SweptHere(const std::vector<Call>& calls, std::size_t k);

struct RunOutcome {
    std::string failure;                // the text the run ended with, "" when it ran to its end
    std::vector<std::string> messages;  // shown on the way
};

// Loads the database in data, resolves and deletes the codes as "Go!" does,
// all through the file system. Only a vardeck::Failure is caught.
RunOutcome DeleteAsGo(FileSystem& fs, const std::filesystem::path& data, const StringList& codes);

// The calls of a whole run of DeleteAsGo on the real file system, which must
// complete; the folders are left as the run leaves them.
std::vector<Call> CallsOfACompleteRun(const Scene& scene, const StringList& codes);

// What every run must leave behind, wherever it stopped, given the folders as
// they were before it (a backup folder among them is left out: a copy that an
// earlier run left must still equal its original):
// - no file is partly written: a file that differs is whole in its format,
//   and no file the program never rewrites differs; nothing new appears but
//   hidden temporaries, and those only when leftoversAllowed (a crash);
// - every file changed or deleted has its copy from before the run in the
//   backup, and every copy in the backup is its original from before the run;
// - a restore on the real file system ends without failure and brings data
//   (apart from the backup folder) and divr back byte for byte, leaving no
//   temporary anywhere.
void ExpectNothingLost(const Scene& scene, const FolderState& before, bool leftoversAllowed = false);

// No file of the database or route folder shares its storage (is one file)
// with a copy in the backup folder or its history.
void ExpectNoCopySharesALiveFile(const Scene& scene);

}  // namespace vardeck::test
