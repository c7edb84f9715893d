#pragma once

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

// The progress stage of the load.
constexpr const char* kLoading = "Loading the database";

// LoadDatabase; a failure is shown as the window's error box words it.
bool LoadOrReport(Workspace& ws, StderrReporter& reporter);

// Tells on stderr when the backup folder holds copies of earlier runs (or of
// one cut short), which Restore brings back too, and how to undo them one by one.
void NoteEarlierRuns(Workspace& ws, StderrReporter& reporter);

}  // namespace vardeck::cli
