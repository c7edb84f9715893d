/*
 * Declares the unit code arguments and turns them into a selection, which is returned when no code
 * is left unmatched.
 */
#include "cli/code_arguments.h"

#include "db/check_list.h"
#include "db/printable_text.h"

namespace vardeck::cli {

void AddCodeArguments(CLI::App& command, std::vector<std::string>& codes) {
    command
        .add_option("CODE", codes,
                     "Unit codes, matched to the units in service without regard to letter case; "
                     "\\xNN stands for the byte NN")
        ->required();
}

std::optional<StringList> SelectionFromCodes(const Workspace& loaded, const std::vector<std::string>& codes,
                                             StderrReporter& reporter) {
    std::vector<std::string> decoded;
    decoded.reserve(codes.size());
    for (const auto& code : codes) decoded.push_back(DecodeCodeArgument(code));

    // ActiveUnits is dereferenced, so the workspace must be loaded first.
    Ticks ticks = TickCodes(CheckListOrder(*loaded.model.ActiveUnits), decoded);
    if (!ticks.unmatched.empty()) {
        // Names each unmatched code before giving up.
        for (const auto& code : ticks.unmatched) reporter.ShowMessage("No unit in service has the code " + Printable(code));
        return std::nullopt;
    }
    // A member of a local is not moved implicitly; without std::move it would be copied.
    return std::move(ticks.selection);
}

}  // namespace vardeck::cli
