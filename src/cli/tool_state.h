#pragma once

#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/exit_status.h"
#include "cli/stderr_reporter.h"

namespace vardeck::cli {

// What one run of the tool keeps from its command line to its exit: its
// stderr, its exit status, and whether stdout owes a JSON object.
struct ToolState {
    StderrReporter reporter;
    int exitStatus = kSuccess;
    bool json = false;  // --json: stdout holds one JSON object, whatever happens
    bool documentPrinted = false;

    // The command's JSON document, on stdout.
    void PrintDocument(nlohmann::json document);

    // A mistake on the command line: the text, then the command's usage line.
    // Returns the exit status of a usage error.
    int UsageError(const CLI::App& command, const std::string& text);

    // With --json, a command that ended without its document leaves the error
    // object instead: {"format": N, "error": its failure}, so that a script
    // reading stdout always reads one object.
    void FinishJson();
};

}  // namespace vardeck::cli
