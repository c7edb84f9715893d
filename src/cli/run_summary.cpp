/*
 * Words the closing line of a deletion run, with Counted() choosing between singular and plural
 * nouns.
 */
#include "cli/run_summary.h"

namespace vardeck::cli {

// Only a count of exactly 1 takes the singular, so zero reads "0 links".
std::string Counted(std::size_t count, const char* singular, const char* plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

// Changed sections are counted from the run, removed ones from the outcome, whose number stands
// without a noun.
std::string SummaryLine(const Workspace& ws, const RunFootprint& run, const RunOutcome& outcome) {
    const auto units = static_cast<std::size_t>(run.Selection.Count());
    return "Deleted " + Counted(units, "unit", "units") + ", " +
           Counted(static_cast<std::size_t>(run.DoomedDets.Count()), "detector", "detectors") + " and " +
           Counted(static_cast<std::size_t>(run.DoomedLinks.Count()), "link", "links") + "; " +
           Counted(static_cast<std::size_t>(run.TouchedSections.Count()), "section", "sections") + " changed, " +
           std::to_string(outcome.removedSections.Count()) + " removed. The files it changed are copied in " +
           (ws.database.path() / ws.backup().BackupDir).string() + ".";
}

}  // namespace vardeck::cli
