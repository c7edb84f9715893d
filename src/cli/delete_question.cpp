/*
 * Asks for confirmation of a deletion and turns the typed line into a yes or no.
 */
#include "cli/delete_question.h"

#include <string>

#include "cli/run_summary.h"
#include "platform/text_case.h"

namespace vardeck::cli {

bool AskToDelete(std::istream& in, const std::function<void(std::string_view)>& show, std::size_t units) {
    show("Delete " + Counted(units, "unit", "units") + "? [y/N] ");
    std::string answer;
    if (!std::getline(in, answer)) {
        // At end of input nobody has pressed Enter, so the question's line is ended here.
        show("\n");
        return false;
    }
    const std::string folded = FoldCase(answer);
    return folded == "y" || folded == "yes";
}

}  // namespace vardeck::cli
