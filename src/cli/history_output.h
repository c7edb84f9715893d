#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/run_history.h"

namespace vardeck::cli {

// How a recorded run stands: "done", "failed", "cut short" (its record has
// no end and no run holds the folder), "running".
std::string OutcomeWord(const RunRecord& run, bool running);

// One line a run, columns aligned: id, start, user@host, kind, outcome, and
// the first few units with "+N more".
void PrintRunLines(std::ostream& out, const std::vector<RunRecord>& runs, RunId runningId);

// One run in full; with `everyFile`, each file it copied, deleted or rewrote.
void PrintRun(std::ostream& out, const RunRecord& run, bool running, bool everyFile);

// The run as --json shows it; with `everyFile`, its files too.
nlohmann::json RunRecordJson(const RunRecord& run, bool running, bool everyFile);

// Units a history line names before "+N more".
constexpr std::size_t kUnitsOnALine = 5;

}  // namespace vardeck::cli
