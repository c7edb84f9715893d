#include <iostream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/database_session.h"
#include "cli/exit_status.h"
#include "cli/json_output.h"
#include "db/printable_text.h"
#include "files/run_history.h"
#include "platform/posix_file_system.h"

namespace vardeck::cli {
namespace {

struct HistoryOptions {
    std::string folder = ".";
    bool json = false;
};

std::string OutcomeOf(const RunRecord& run) {
    if (run.Interrupted()) return "cut short";
    return run.outcome == "done" ? "done" : "failed: " + run.outcome;
}

std::string CountsOf(const RunRecord& run) {
    if (run.kind != "delete") return std::to_string(run.restored) + " files copied back";
    std::string counts = std::to_string(run.copied) + " copied";
    if (!run.Interrupted())
        counts += ", " + std::to_string(run.deleted) + " deleted, " + std::to_string(run.rewritten) + " rewritten";
    return counts;
}

nlohmann::json JsonOf(const RunRecord& run) {
    return {{"id", run.id},
            {"kind", Printable(run.kind)},
            {"started", Printable(run.started)},
            {"ended", run.Interrupted() ? nlohmann::json(nullptr) : nlohmann::json(Printable(run.ended))},
            {"user", Printable(run.user)},
            {"host", Printable(run.host)},
            {"units", run.units},  // recorded in printable form
            {"outcome", run.Interrupted() ? "interrupted" : run.outcome == "done" ? "done" : "failed"},
            {"failure", run.Interrupted() || run.outcome == "done" ? "" : Printable(run.outcome)},
            {"copied", run.copied},
            {"deleted", run.deleted},
            {"rewritten", run.rewritten},
            {"restored", run.restored}};
}

int RunHistoryCommand(const HistoryOptions& options) {
    PosixFileSystem fs;
    StderrReporter reporter;
    Workspace ws(fs, reporter, options.folder);
    const std::vector<RunRecord> runs = ReadHistory(ws.backup());
    if (options.json) {
        nlohmann::json list = nlohmann::json::array();
        for (const RunRecord& run : runs) list.push_back(JsonOf(run));
        PrintJson(std::cout, {{"database", Printable(ws.database.path().string())}, {"runs", list}});
        return kSuccess;
    }
    if (runs.empty())
        std::cout << "No runs recorded in " << Printable((ws.database.path() / ws.backup().BackupDir).string()) << ".\n";
    for (const RunRecord& run : runs) {
        std::cout << run.id << "  " << Printable(run.started) << "  " << Printable(run.user) << "@"
                  << Printable(run.host) << "  " << Printable(run.kind);
        if (!run.units.empty()) {
            std::cout << " " << run.units.size() << " units:";
            for (const std::string& unit : run.units) std::cout << ' ' << unit;
        }
        std::cout << "  (" << CountsOf(run) << "; " << Printable(OutcomeOf(run)) << ")\n";
    }
    return kSuccess;
}

}  // namespace

void AddHistoryCommand(CLI::App& tool, int& exitStatus) {
    auto options = std::make_shared<HistoryOptions>();
    auto* command = tool.add_subcommand(
        "history", "List the runs and restores recorded in the backup folder, newest first");
    AddDatabaseOption(*command, options->folder);
    command->add_flag("--json", options->json, "Print JSON");
    command->callback([options, &exitStatus] { exitStatus = RunHistoryCommand(*options); });
}

}  // namespace vardeck::cli
