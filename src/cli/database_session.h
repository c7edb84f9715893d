#pragma once

#include <string>

#include <CLI/CLI.hpp>

#include "cli/stderr_reporter.h"
#include "deletion/workspace.h"

namespace vardeck::cli {

// The --db option of every command that works on a database folder.
void AddDatabaseOption(CLI::App& command, std::string& folder);

// The folder holds units.dir (in any letter case). Otherwise the command
// shows "Database not found!".
bool DatabaseFound(Workspace& ws, StderrReporter& reporter);

// LoadDatabase; a failure is shown as the window's error box words it.
bool LoadOrReport(Workspace& ws, StderrReporter& reporter);

// Tells on stderr when the backup folder holds copies of earlier runs (or of
// one cut short), which Restore brings back too, and how to undo them one by one.
void NoteEarlierRuns(Workspace& ws, StderrReporter& reporter);

}  // namespace vardeck::cli
