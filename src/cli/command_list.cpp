#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "db/check_list.h"
#include "cli/commands.h"
#include "cli/database_session.h"
#include "cli/exit_status.h"
#include "cli/json_output.h"
#include "db/printable_text.h"
#include "platform/posix_file_system.h"

namespace vardeck::cli {
namespace {

struct ListOptions {
    std::string folder = ".";
    bool json = false;
};

int RunList(const ListOptions& options) {
    PosixFileSystem fs;
    StderrReporter reporter;
    Workspace ws(fs, reporter, options.folder);
    if (!DatabaseFound(ws, reporter) || !LoadOrReport(ws, reporter)) return kFailed;

    const auto units = CheckListOrder(*ws.model.ActiveUnits);
    if (options.json) {
        PrintJson(std::cout, {{"database", Printable(ws.database.path().string())}, {"units", Printables(units)}});
    } else {
        for (const auto& code : units) std::cout << Printable(code) << '\n';
    }
    return kSuccess;
}

}  // namespace

void AddListCommand(CLI::App& tool, int& exitStatus) {
    auto options = std::make_shared<ListOptions>();
    auto* command = tool.add_subcommand("list", "List the units in service, in the order the window lists them");
    AddDatabaseOption(*command, options->folder);
    command->add_flag("--json", options->json, "Print a JSON object");
    command->callback([options, &exitStatus] { exitStatus = RunList(*options); });
}

}  // namespace vardeck::cli
