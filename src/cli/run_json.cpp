#include "cli/run_json.h"

#include "cli/json_output.h"
#include "cli/run_summary.h"
#include "db/printable_text.h"

namespace vardeck::cli {

nlohmann::json RunJson(const Workspace& ws, const std::optional<std::string>& failure) {
    return {{"database", Printable(ws.database.path().string())},
            {"backup", Printable((ws.database.path() / ws.backup().BackupDir).string())},
            {"units", ws.Selection ? Printables(*ws.Selection) : std::vector<std::string>{}},
            {"detectors", Printables(ws.DoomedDets)},
            {"links", Printables(ws.DoomedLinks)},
            {"sections", {{"touched", Printables(ws.TouchedSections)}, {"removed", Printables(RemovedSections(ws))}}},
            {"completed", !failure.has_value()},
            {"failure", failure ? nlohmann::json(Printable(ErrorBoxText(*failure))) : nlohmann::json(nullptr)}};
}

}  // namespace vardeck::cli
