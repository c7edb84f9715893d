#include "cli/plan_output.h"

#include <string>
#include <vector>

#include "db/printable_text.h"
#include "cli/json_output.h"
#include "cli/problem_output.h"

namespace vardeck::cli {
namespace {

// "Label (3): a, b, c", wrapped with the items indented; "Label: none".
void PrintItems(std::ostream& out, std::size_t width, const std::string& label, const std::vector<std::string>& items) {
    if (items.empty()) {
        out << label << ": none\n";
        return;
    }
    std::string line = label + " (" + std::to_string(items.size()) + "):";
    std::size_t onLine = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string item = " " + items[i] + (i + 1 < items.size() ? "," : "");
        if (onLine > 0 && line.size() + item.size() > width) {
            out << line << '\n';
            line = "   ";
            onLine = 0;
        }
        line += item;
        ++onLine;
    }
    out << line << '\n';
}

std::vector<std::string> HistoryTexts(const Plan& plan) {
    std::vector<std::string> texts;
    for (const auto& record : plan.droppedHistory)
        texts.push_back("record " + std::to_string(record.index) + " (configuration " +
                        std::to_string(record.configuration) + ", slot value " + std::to_string(record.slotValue) + ")");
    return texts;
}

std::vector<std::string> NumberTexts(const std::vector<int>& numbers) {
    std::vector<std::string> texts;
    for (int number : numbers) texts.push_back(std::to_string(number));
    return texts;
}

}  // namespace

void PrintPlan(std::ostream& out, const Plan& plan, bool everyFile, std::size_t width) {
    out << "Deleting " << plan.units.Count() << (plan.units.Count() == 1 ? " unit" : " units") << " from "
        << Printable(plan.database) << " would:\n";
    PrintItems(out, width, "delete the units", Printables(plan.units));
    PrintItems(out, width, "with their detectors", Printables(plan.detectors));
    PrintItems(out, width, "and their links", Printables(plan.links));
    PrintItems(out, width, "take them out of the sections", Printables(plan.touchedSections));
    PrintItems(out, width, "remove the emptied sections", Printables(plan.removedSections));
    PrintItems(out, width, "rewrite the configuration lists", Printables(plan.listsRewritten));
    PrintItems(out, width, "delete the configuration lists", Printables(plan.listsDeleted));
    PrintItems(out, width, "drop the history records", HistoryTexts(plan));
    PrintItems(out, width, "clear the time-of-day slots", NumberTexts(plan.clearedSlots));
    PrintItems(out, width, "delete the route files", Printables(plan.routeFilesDeleted));
    if (everyFile) {
        PrintItems(out, width, "copy into the backup", Printables(plan.backupCopies));
        PrintItems(out, width, "delete the files", Printables(plan.filesDeleted));
    } else {
        out << "copy " << plan.backupCopies.size() << " files into the backup and delete " << plan.filesDeleted.size()
            << " files (--files names them)\n";
    }
    PrintItems(out, width, "rewrite the files", Printables(plan.filesWritten));
    for (const auto& message : plan.messages) out << "and show the message: " << Printable(message) << '\n';
    if (!plan.stopsWith) {
        out << "and complete.\n";
        return;
    }
    out << "and then stop half-way, with: " << Printable(*plan.stopsWith) << '\n';
    if (!plan.otherProblems.empty()) {
        out << "What in the folder can stop this run (it stops at the first it meets):\n";
        PrintProblems(out, plan.otherProblems);
    }
}

nlohmann::json PlanJson(const Plan& plan) {
    auto history = nlohmann::json::array();
    for (const auto& record : plan.droppedHistory)
        history.push_back(
            {{"index", record.index}, {"configuration", record.configuration}, {"slotValue", record.slotValue}});
    return {
        {"database", Printable(plan.database)},
        {"units", Printables(plan.units)},
        {"detectors", Printables(plan.detectors)},
        {"links", Printables(plan.links)},
        {"sections", {{"touched", Printables(plan.touchedSections)}, {"removed", Printables(plan.removedSections)}}},
        {"configurationLists",
         {{"rewritten", Printables(plan.listsRewritten)}, {"deleted", Printables(plan.listsDeleted)}}},
        {"history", {{"droppedRecords", history}, {"clearedSlots", plan.clearedSlots}}},
        {"routeFilesDeleted", Printables(plan.routeFilesDeleted)},
        {"backupCopies", Printables(plan.backupCopies)},
        {"filesDeleted", Printables(plan.filesDeleted)},
        {"filesWritten", Printables(plan.filesWritten)},
        {"messages", Printables(plan.messages)},
        {"completes", !plan.stopsWith.has_value()},
        {"stopsWith", plan.stopsWith ? nlohmann::json(Printable(*plan.stopsWith)) : nlohmann::json(nullptr)},
        {"otherProblems", ProblemsJson(plan.otherProblems)},
    };
}

}  // namespace vardeck::cli
