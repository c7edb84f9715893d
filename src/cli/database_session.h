#pragma once

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/stderr_reporter.h"
#include "deletion/workspace.h"

namespace vardeck::cli {

// The --db option of the tool itself, so that `--db DIR` may come before the
// command as well as after it.
void AddDatabaseOptionBeforeCommand(CLI::App& tool);

// The --db option of every command that works on a database folder; when the
// command has none of its own, the one before the command counts.
void AddDatabaseOption(CLI::App& command, std::string& folder);

// The folder holds units.dir (in any letter case). Otherwise the command
// names the folder, then shows "Database not found!" as its last line.
bool DatabaseFound(Workspace& ws, StderrReporter& reporter);

// The same for a command that needs the folder, not units.dir (restore and
// history work on a folder whose directory files are broken or gone).
bool DatabaseFolderFound(Workspace& ws, StderrReporter& reporter);

// The --quiet flag of a command that prints its result or notes beside it.
void AddQuietFlag(CLI::App& command, bool& quiet);

// The progress stage of the load.
constexpr const char* kLoading = "Loading the database";

// LoadDatabase; a failure is shown as the window's error box words it.
bool LoadOrReport(Workspace& ws, StderrReporter& reporter);

// Says when the backup folder holds copies of earlier runs (or of one cut
// short), which Restore brings back too, and how to undo them one by one.
std::optional<std::string> EarlierRunsNote(Workspace& ws);
// The same on stderr, unless the command is quiet.
void NoteEarlierRuns(Workspace& ws, StderrReporter& reporter);

}  // namespace vardeck::cli
