#include "cli/tool_state.h"

#include <iostream>

#include "cli/json_output.h"
#include "cli/usage.h"

namespace vardeck::cli {

void ToolState::PrintDocument(nlohmann::json document) {
    PrintJson(std::cout, std::move(document));
    documentPrinted = true;
}

int ToolState::UsageError(const CLI::App& command, const std::string& text) {
    // The failure is the text; the usage line after it only helps.
    reporter.Fail(text);
    reporter.ShowMessage(UsageLine(command));
    return kUsage;
}

void ToolState::FinishJson() {
    if (!json || documentPrinted) return;
    PrintDocument({{"error", reporter.FailureText()}});
}

}  // namespace vardeck::cli
