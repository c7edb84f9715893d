#include "cli/database_session.h"

#include "db/failure.h"
#include "db/loaders.h"
#include "db/names.h"

namespace vardeck::cli {

void AddDatabaseOption(CLI::App& command, std::string& folder) {
    command.add_option("--db", folder, "The database folder (the one holding units.dir)")
        ->option_text("DIR")
        ->capture_default_str();
}

bool DatabaseFound(Workspace& ws, StderrReporter& reporter) {
    if (ws.fs().FileExists(names::UnitsDir(ws.database))) return true;
    reporter.ShowMessage("Database not found!");
    return false;
}

bool LoadOrReport(Workspace& ws, StderrReporter& reporter) {
    try {
        LoadDatabase(ws.database, ws.messages, ws.model);
        return true;
    } catch (const Failure& failure) {
        reporter.ShowFailure(failure.what());
        return false;
    }
}

}  // namespace vardeck::cli
