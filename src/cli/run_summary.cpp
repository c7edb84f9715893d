#include "cli/run_summary.h"

namespace vardeck::cli {

std::string Counted(std::size_t count, const char* singular, const char* plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

std::string SummaryLine(const Workspace& ws, const RunFootprint& run) {
    const auto units = static_cast<std::size_t>(run.units.Count());
    return "Deleted " + Counted(units, "unit", "units") + ", " +
           Counted(static_cast<std::size_t>(run.detectors.Count()), "detector", "detectors") + " and " +
           Counted(static_cast<std::size_t>(run.links.Count()), "link", "links") + "; " +
           Counted(static_cast<std::size_t>(run.touchedSections.Count()), "section", "sections") + " changed, " +
           std::to_string(run.removedSections.Count()) + " removed. The files it changed are copied in " +
           (ws.database.path() / ws.backup().BackupDir).string() + ".";
}

}  // namespace vardeck::cli
