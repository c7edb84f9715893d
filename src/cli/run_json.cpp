#include "cli/run_json.h"

#include "cli/json_output.h"
#include "db/printable_text.h"

namespace vardeck::cli {

nlohmann::json RunJson(const Workspace& ws, const RunFootprint& run, const std::optional<std::string>& failure) {
    return {{"database", Printable(ws.database.path().string())},
            {"backup", Printable((ws.database.path() / ws.backup().BackupDir).string())},
            {"units", Printables(run.units)},
            {"detectors", Printables(run.detectors)},
            {"links", Printables(run.links)},
            {"sections", {{"touched", Printables(run.touchedSections)}, {"removed", Printables(run.removedSections)}}},
            {"completed", !failure.has_value()},
            {"failure", failure ? nlohmann::json(Printable(ErrorBoxText(*failure))) : nlohmann::json(nullptr)}};
}

}  // namespace vardeck::cli
