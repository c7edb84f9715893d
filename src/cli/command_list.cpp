/*
 * Adds the `list` subcommand, which prints the codes of the units in service, one to a line or as
 * a JSON object. RunList makes sure that units.dir is there, fills the workspace's model from that
 * one file or from the whole database, and takes the codes from the model. Its return value
 * becomes the tool's exit status through the callback.
 */
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/database_session.h"
#include "cli/exit_status.h"
#include "cli/json_output.h"
#include "db/check_list.h"
#include "db/failure.h"
#include "db/loaders.h"
#include "db/printable_text.h"

namespace vardeck::cli {
namespace {

struct ListOptions {
    std::string folder = ".";
    bool json = false;
    bool quick = false;
};

int RunList(ToolState& state, const ListOptions& options) {
    CommandSession session(state, options.folder);
    Workspace& ws = session.ws();
    if (!session.DatabaseFound()) return kNoDatabase;
    if (options.quick) {
        // The codes are all in units.dir: what completion needs at once, on a site of thousands of units.
        try {
            LoadUnits(ws.database, ws.model);
        } catch (const Failure& failure) {
            // LoadUnits is called directly here, so its failure has to be shown here too; Loaded()
            // on the other branch has already shown its own.
            state.reporter.ShowFailure(failure.what());
            return kFailed;
        }
    } else if (!session.Loaded()) {
        return kFailed;
    }

    const auto units = CheckListOrder(*ws.model.ActiveUnits);
    if (options.json) {
        state.PrintDocument({{"database", PrintablePath(ws.database.path())}, {"units", Printables(units)}});
    } else {
        for (const auto& code : units) std::cout << Printable(code) << '\n';
    }
    return kSuccess;
}

}  // namespace

void AddListCommand(CLI::App& tool, ToolState& state) {
    // Shared with the callback, which runs after this function has returned; the options below
    // write into the same object.
    auto options = std::make_shared<ListOptions>();
    auto* command = tool.add_subcommand(
        "list", "List the units in service (whose record in units.dir is active: the ones the window offers), "
                "in the order the window lists them");
    AddDatabaseOption(*command, options->folder);
    command->add_flag("--json", options->json, "Print a JSON object");
    command->add_flag("--quick", options->quick,
                      "Read units.dir alone, not the whole database: the same codes at once, without checking "
                      "that the rest loads (the bash completion uses it)");
    command->callback([options, &state] { state.exitStatus = RunList(state, *options); });
}

}  // namespace vardeck::cli
