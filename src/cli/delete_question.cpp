#include "cli/delete_question.h"

#include <string>

#include "cli/run_summary.h"
#include "platform/text_case.h"

namespace vardeck::cli {

bool AskToDelete(std::istream& in, std::ostream& out, std::size_t units) {
    out << "Delete " << Counted(units, "unit", "units") << "? [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(in, answer)) {
        out << '\n';
        return false;
    }
    const std::string folded = FoldCase(answer);
    return folded == "y" || folded == "yes";
}

}  // namespace vardeck::cli
