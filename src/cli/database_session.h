#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/stderr_reporter.h"
#include "cli/tool_state.h"
#include "deletion/workspace.h"
#include "files/run_history.h"
#include "inspect/collected_messages.h"
#include "platform/native_file_system.h"

namespace vardeck::cli {

// The --db option of the tool itself, so that `--db DIR` may come before the
// command as well as after it.
void AddDatabaseOptionBeforeCommand(CLI::App& tool);

// The --db option of every command that works on a database folder; when the
// command has none of its own, the one before the command counts.
void AddDatabaseOption(CLI::App& command, std::string& folder);

// The --quiet flag of a command that prints its result or notes beside it.
void AddQuietFlag(CLI::App& command, bool& quiet);

// The progress stage of the load.
constexpr const char* kLoading = "Loading the database";

// What every command on a database folder starts with: the real file system,
// the tool's stderr, and the workspace on the folder.
class CommandSession {
public:
    // The core's plain messages go to stderr as they come, or into `collected`
    // (a prediction reports them with the rest), which a failed load prints.
    CommandSession(ToolState& state, const std::string& folder, CollectedMessages* collected = nullptr);
    CommandSession(const CommandSession&) = delete;
    CommandSession& operator=(const CommandSession&) = delete;

    FileSystem& fs() { return *fs_; }
    StderrReporter& reporter() { return reporter_; }
    Workspace& ws() { return ws_; }

    // The folder holds units.dir (in any letter case). Otherwise names the
    // folder, then shows "Database not found!" as the last line.
    bool DatabaseFound();
    // The same for a command that needs the folder, not units.dir (restore and
    // history work on a folder whose directory files are broken or gone).
    bool FolderFound();
    // LoadDatabase, with its progress line; a failure is shown as the window's
    // error box words it.
    bool Loaded();

private:
    std::unique_ptr<FileSystem> fs_ = MakeNativeFileSystem();
    StderrReporter& reporter_;
    CollectedMessages* collected_;
    Workspace ws_;
};

// The id of the run under way, 0 when none is: a record without its end is
// one while another process holds the folder for a run (only the newest
// record can be it). The folder's lock is only tried, and let go at once.
RunId RunUnderWay(const Workspace& ws, const std::vector<RunRecord>& runs);

// Says when the backup folder holds copies of earlier runs (or of one cut
// short), which Restore brings back too, and how to undo them one by one.
std::optional<std::string> EarlierRunsNote(Workspace& ws);
// The same on stderr, unless the command is quiet.
void NoteEarlierRuns(Workspace& ws, StderrReporter& reporter);

}  // namespace vardeck::cli
