/*
 * Writes a list of problems either as text lines or as a JSON array, passing places and texts
 * through Printable both ways.
 */
#include "cli/problem_output.h"

#include "db/printable_text.h"

namespace vardeck::cli {

void PrintProblems(std::ostream& out, const std::vector<Problem>& problems) {
    for (const Problem& problem : problems) out << Printable(problem.where) << ": " << Printable(problem.text) << '\n';
}

nlohmann::json ProblemsJson(const std::vector<Problem>& problems) {
    // Starting from array() makes an empty problem list come out as [] rather than null.
    auto list = nlohmann::json::array();
    for (const Problem& problem : problems)
        list.push_back({{"kind", problem.kind},
                        {"where", Printable(problem.where)},
                        {"text", Printable(problem.text)},
                        {"canStopRun", problem.stops != Stops::Never}});
    return list;
}

}  // namespace vardeck::cli
