/*
 * Shows a plan, as wrapped text or as JSON, without changing it. Both forms draw on the same
 * helpers for order and printable names, so they list the same things in the same sequence.
 * Detectors, links, sections, lists and route files are sorted for the reader, while units, file
 * names and messages keep the plan's order. The backup copies are also matched against the files
 * to be deleted or rewritten, which splits their number into changed and unchanged.
 */
#include "cli/plan_output.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "db/printable_text.h"
#include "cli/item_list.h"
#include "files/room.h"
#include "cli/json_output.h"
#include "platform/text_case.h"
#include "cli/problem_output.h"
#include "cli/run_summary.h"

namespace vardeck::cli {
namespace {

// Works on its own copy, so the plan keeps its order; records with the same index stay as the plan
// has them.
std::vector<DroppedHistoryRecord> ByIndex(std::vector<DroppedHistoryRecord> records) {
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    return records;
}

// Sorted by index before the texts are made: as text, "record 10" would come before "record 9".
std::vector<std::string> HistoryTexts(const Plan& plan) {
    std::vector<std::string> texts;
    for (const auto& record : ByIndex(plan.droppedHistory))
        texts.push_back("record " + std::to_string(record.index) + " (configuration " +
                        std::to_string(record.configuration) + ", slot value " + std::to_string(record.slotValue) + ")");
    return texts;
}

std::vector<int> Sorted(std::vector<int> numbers) {
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::vector<std::string> NumberTexts(const std::vector<int>& numbers) {
    std::vector<std::string> texts;
    // Sorts the numbers while they are still integers, so 9 comes before 10 and negative values
    // fall into place too.
    for (int number : Sorted(numbers)) texts.push_back(std::to_string(number));
    return texts;
}

// The names a list shows, in number order: the run's order of them is its own business.
template <typename Names>
std::vector<std::string> Shown(const Names& names) {
    // Ordering comes after Printable, so it goes by the text the reader sees. The template serves
    // both overloads of Printables.
    return InNumberOrder(Printables(names));
}

// The file of the database or route folder a backup copy stands for.
std::string OriginalOf(const std::string& copy) {
    // Takes off everything up to the first slash; a copy without one keeps its whole name.
    std::string name = copy.substr(copy.find('/') + 1);  // after "restore/"
    // Route files lie beside the database folder rather than in it, so "restore/divr/a.dat" stands
    // for "../divr/a.dat", while "restore/units.dir" stands for "units.dir". The prefix is tested
    // before the case is folded.
    if (name.starts_with("divr/")) name = "../" + name;
    return FoldCase(name);
}

}  // namespace

// Names on both sides are folded, so a difference in case alone does not hide a match. Since
// copies are counted rather than changed files, a file that is both deleted and rewritten does not
// count twice, and a changed file without a copy adds nothing.
std::size_t CopiesOfChangedFiles(const Plan& plan) {
    std::unordered_set<std::string> changed;
    for (const auto& name : plan.filesDeleted) changed.insert(FoldCase(name));
    for (const auto& name : plan.filesWritten) changed.insert(FoldCase(name));
    return static_cast<std::size_t>(std::count_if(plan.backupCopies.begin(), plan.backupCopies.end(),
                                                  [&](const std::string& copy) { return changed.contains(OriginalOf(copy)); }));
}

// Everything up to the closing lines is printed for a plan that stops half-way too; only the end
// tells whether the run would complete. Empty lists are still shown, as "none".
void PrintPlan(std::ostream& out, const Plan& plan, bool everyFile, std::size_t width) {
    out << "Deleting " << Counted(static_cast<std::size_t>(plan.units.Count()), "unit", "units") << " from "
        << PrintablePath(plan.database) << " would:\n";
    PrintItems(out, width, "delete the units", Printables(plan.units));
    PrintItems(out, width, "with their detectors", Shown(plan.detectors));
    PrintItems(out, width, "and their links", Shown(plan.links));
    PrintItems(out, width, "take them out of the sections", Shown(plan.touchedSections));
    PrintItems(out, width, "remove the emptied sections", Shown(plan.removedSections));
    PrintItems(out, width, "rewrite the configuration lists", Shown(plan.listsRewritten));
    PrintItems(out, width, "delete the configuration lists", Shown(plan.listsDeleted));
    PrintItems(out, width, "drop the history records", HistoryTexts(plan));
    PrintItems(out, width, "clear the time-of-day slots", NumberTexts(plan.clearedSlots));
    PrintItems(out, width, "delete the route files", Shown(plan.routeFilesDeleted));
    // Never more than the number of copies, so the subtraction below cannot wrap: of 29 copies
    // with 25 changed, 4 are "kept as they are".
    const std::size_t changed = CopiesOfChangedFiles(plan);
    const std::string copies = "copy " + Counted(plan.backupCopies.size(), "file", "files") + " into the backup (" +
                               std::to_string(changed) + " to delete or rewrite, " +
                               std::to_string(plan.backupCopies.size() - changed) + " kept as they are)";
    // `everyFile` adds the names of copied and deleted files; the rewritten files are named in
    // either case.
    if (everyFile) {
        PrintWrapped(out, width, copies);
        PrintItems(out, width, "copy into the backup", Printables(plan.backupCopies));
        PrintItems(out, width, "delete the files", Printables(plan.filesDeleted));
    } else {
        PrintWrapped(out, width,
                     copies + " and delete " + Counted(plan.filesDeleted.size(), "file", "files") + " (--files names them)");
    }
    PrintItems(out, width, "rewrite the files", Printables(plan.filesWritten));
    // The plan may carry no figures for this; the text then leaves the line out, and the JSON has
    // null.
    if (plan.roomToUndo) {
        out << "room to undo it" << (plan.roomToUndo->earlierRuns ? " with the earlier runs not undone" : "") << ": "
            << RoomFigures(plan.roomToUndo->needed, plan.roomToUndo->free) << '\n';
    }
    for (const auto& message : plan.messages) out << "and show the message: " << Printable(message) << '\n';
    // An empty stopsWith is what marks a plan that completes. The text then ends here, even if
    // otherProblems has entries; PlanJson lists them regardless.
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

// "completed" and "failure" come from the same optional, so "failure" is null exactly when
// "completed" is true. Counts, indexes and slots stay numbers here, where the text form spells
// them out.
nlohmann::json PlanJson(const Plan& plan) {
    auto history = nlohmann::json::array();
    for (const auto& record : ByIndex(plan.droppedHistory))
        history.push_back(
            {{"index", record.index}, {"configuration", record.configuration}, {"slotValue", record.slotValue}});
    return {
        {"database", PrintablePath(plan.database)},
        {"units", Printables(plan.units)},
        {"detectors", Shown(plan.detectors)},
        {"links", Shown(plan.links)},
        {"sections", {{"touched", Shown(plan.touchedSections)}, {"removed", Shown(plan.removedSections)}}},
        {"configurationLists", {{"rewritten", Shown(plan.listsRewritten)}, {"deleted", Shown(plan.listsDeleted)}}},
        {"history", {{"droppedRecords", history}, {"clearedSlots", Sorted(plan.clearedSlots)}}},
        {"routeFilesDeleted", Shown(plan.routeFilesDeleted)},
        {"backupCopiesOfChangedFiles", CopiesOfChangedFiles(plan)},
        {"backupCopies", Printables(plan.backupCopies)},
        {"filesDeleted", Printables(plan.filesDeleted)},
        {"filesWritten", Printables(plan.filesWritten)},
        {"messages", Printables(plan.messages)},
        {"completed", !plan.stopsWith.has_value()},
        {"failure", plan.stopsWith ? nlohmann::json(Printable(*plan.stopsWith)) : nlohmann::json(nullptr)},
        {"otherProblems", ProblemsJson(plan.otherProblems)},
        {"roomToUndo", plan.roomToUndo ? nlohmann::json{{"needed", plan.roomToUndo->needed},
                                                        {"free", plan.roomToUndo->free},
                                                        {"earlierRuns", plan.roomToUndo->earlierRuns}}
                                       : nlohmann::json(nullptr)},
    };
}

}  // namespace vardeck::cli
