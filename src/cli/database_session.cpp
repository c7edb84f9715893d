/*
 * The groundwork shared by the commands on a database folder: the --db and --quiet options, the
 * session with its checks, and the note on earlier runs. A command makes a session, calls one of
 * the two found checks and, where it needs the model, Loaded(); these report a problem themselves
 * and return false, leaving the exit status to the caller.
 */
#include "cli/database_session.h"

#include "db/failure.h"
#include "db/loaders.h"
#include "db/names.h"
#include "db/printable_text.h"
#include "files/run_history.h"
#include "platform/path_bytes.h"

namespace vardeck::cli {

namespace {

constexpr const char* kDatabaseHelp = "The database folder (the one holding units.dir)";

}  // namespace

void AddDatabaseOptionBeforeCommand(CLI::App& tool) {
    // Bound to no variable: the value stays in the option, where the callback set by
    // AddDatabaseOption looks it up.
    tool.add_option("--db", kDatabaseHelp)->option_text("DIR");
}

void AddDatabaseOption(CLI::App& command, std::string& folder) {
    command.add_option("--db", folder, kDatabaseHelp)->option_text("DIR")->capture_default_str();
    // Runs when the command's word is met, so a --db after it still wins.
    command.preparse_callback([&command, &folder](std::size_t) {
        // For `--db A plan --db B` this sets the folder to A, and parsing the command's own option
        // then replaces it with B. With neither given, the default stays. The folder is captured
        // by reference, so it must live until parsing is over.
        const CLI::Option* before = command.get_parent() ? command.get_parent()->get_option_no_throw("--db") : nullptr;
        if (before && before->count() > 0) folder = before->as<std::string>();
    });
}

void AddQuietFlag(CLI::App& command, bool& quiet) {
    command.add_flag("-q,--quiet", quiet, "Print only errors: no result line, no notes, no progress");
}

// The workspace refers to the file system, so fs_ has to stay declared before ws_ in the class.
CommandSession::CommandSession(ToolState& state, const std::string& folder, CollectedMessages* collected)
    : reporter_(state.reporter),
      collected_(collected),
      ws_(*fs_, collected ? static_cast<MessageSink&>(*collected) : state.reporter, PathFromBytes(folder)) {}

bool CommandSession::DatabaseFound() {
    if (fs_->FileExists(names::UnitsDir(ws_.database))) return true;
    reporter_.ShowMessage("There is no units.dir in " + PrintablePath(ws_.database.path()) + ".");
    reporter_.Fail("Database not found!");
    return false;
}

bool CommandSession::FolderFound() {
    if (fs_->FolderExists(ws_.database.Root())) return true;
    reporter_.ShowMessage("There is no folder " + PrintablePath(ws_.database.path()) + ".");
    reporter_.Fail("Database not found!");
    return false;
}

bool CommandSession::Loaded() {
    reporter_.Progress(kLoading, 0, 0);
    try {
        LoadDatabase(ws_.database, ws_.messages, ws_.model);
        return true;
    } catch (const Failure& failure) {
        // Collected messages would be lost here, as no plan will follow to show them; without a
        // collector they went to stderr as they came.
        if (collected_)
            for (const auto& line : collected_->lines) reporter_.ShowMessage(line);
        reporter_.ShowFailure(failure.what());
        return false;
    }
}

RunId RunUnderWay(const Workspace& ws, const std::vector<RunRecord>& runs) {
    if (runs.empty() || !runs.front().Interrupted()) return 0;
    try {
        // Getting the lock shows that nobody else holds it, so the open record belongs to a run
        // that was cut short. The lock is not kept and goes at the end of this statement.
        ws.database.LockForChanges();
    } catch (const Failure&) {
        return runs.front().id;
    }
    return 0;
}

std::optional<std::string> EarlierRunsNote(Workspace& ws) {
    const std::vector<RunRecord> records = ReadHistory(ws.backup());
    const RunId underWay = RunUnderWay(ws, records);
    std::size_t runs = 0;
    std::string cutShort;
    for (const RunRecord& run : records) {
        // Say run 5 is a deletion under way, 4 is of another kind and 3 is a deletion cut short:
        // the note then counts 2 runs, names 3 as cut short and 5 as under way.
        if (run.kind != "delete" || run.forgotten) continue;
        ++runs;
        if (run.Interrupted() && run.id != underWay) cutShort += (cutShort.empty() ? "" : ", ") + std::to_string(run.id);
    }
    if (runs == 0) return std::nullopt;
    return "Note: the backup folder holds copies from " + std::to_string(runs) +
           (runs == 1 ? " earlier run" : " earlier runs") + (cutShort.empty() ? "" : " (cut short: run " + cutShort + ")") +
           (underWay ? " (under way: run " + std::to_string(underWay) + ")" : "") +
           "; restore brings those back too. `vardeck-delete-cli history` lists them and "
           "`vardeck-delete-cli restore --before ID` undoes them one by one.";
}

void NoteEarlierRuns(Workspace& ws, StderrReporter& reporter) {
    if (const auto note = EarlierRunsNote(ws)) reporter.ShowNote(*note);
}

}  // namespace vardeck::cli
