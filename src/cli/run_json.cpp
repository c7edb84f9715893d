/*
 * Builds the JSON report of an ended deletion run from the workspace's paths, the run's resolved
 * lists and the outcome's removed sections.
 */
#include "cli/run_json.h"

#include "cli/item_list.h"
#include "cli/json_output.h"
#include "db/printable_text.h"

namespace vardeck::cli {

// Without a failure, "completed" is true and "failure" is null, so both keys are present either
// way. Units keep the selection's order, while the other lists go through InNumberOrder.
nlohmann::json RunJson(const Workspace& ws, const RunFootprint& run, const RunOutcome& outcome,
                       const std::optional<std::string>& failure) {
    return {{"database", PrintablePath(ws.database.path())},
            {"backup", PrintablePath(ws.database.path() / ws.backup().BackupDir)},
            {"units", Printables(run.Selection)},
            {"detectors", InNumberOrder(Printables(run.DoomedDets))},
            {"links", InNumberOrder(Printables(run.DoomedLinks))},
            {"sections",
             {{"touched", InNumberOrder(Printables(run.TouchedSections))},
              {"removed", InNumberOrder(Printables(outcome.removedSections))}}},
            {"completed", !failure.has_value()},
            {"failure", failure ? nlohmann::json(Printable(ErrorBoxText(*failure))) : nlohmann::json(nullptr)}};
}

}  // namespace vardeck::cli
