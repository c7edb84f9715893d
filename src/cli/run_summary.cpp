#include "cli/run_summary.h"

#include <unordered_set>

#include "platform/text_case.h"

namespace vardeck::cli {

StringList RemovedSections(const Workspace& ws) {
    StringList removed;
    std::unordered_set<std::string> seen;
    for (const auto& section : ws.TouchedSections) {
        if (!seen.insert(FoldCase(section)).second) continue;
        const int index = ws.model.Sections.IndexOf(section);
        if (index < 0) continue;
        const auto& members = ws.model.SectionMembers[static_cast<std::size_t>(index)];
        if (members && members->Empty()) removed.Add(section);
    }
    return removed;
}

std::string Counted(std::size_t count, const char* singular, const char* plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

std::string SummaryLine(const Workspace& ws) {
    const auto units = static_cast<std::size_t>(ws.Selection ? ws.Selection->Count() : 0);
    return "Deleted " + Counted(units, "unit", "units") + ", " +
           Counted(static_cast<std::size_t>(ws.DoomedDets.Count()), "detector", "detectors") + " and " +
           Counted(static_cast<std::size_t>(ws.DoomedLinks.Count()), "link", "links") + "; " +
           Counted(static_cast<std::size_t>(ws.TouchedSections.Count()), "section", "sections") + " changed, " +
           std::to_string(RemovedSections(ws).Count()) + " removed. The files it changed are copied in " +
           (ws.database.path() / ws.backup().BackupDir).string() + ".";
}

}  // namespace vardeck::cli
