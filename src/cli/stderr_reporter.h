#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "db/message_sink.h"
#include "deletion/workspace.h"

namespace vardeck::cli {

// The tool's stderr: plain messages one line each, verbatim, and a progress
// line that is drawn only when stderr is a terminal and is wiped before
// anything else is written.
class StderrReporter : public MessageSink, public ProgressSink {
public:
    StderrReporter();  // progress only when stderr is a terminal
    explicit StderrReporter(bool showProgress);
    ~StderrReporter() override;
    StderrReporter(const StderrReporter&) = delete;
    StderrReporter& operator=(const StderrReporter&) = delete;

    void ShowMessage(const std::string& text) override;
    void Progress(std::string_view stage, std::size_t done, std::size_t total) override;

    // A failure that ends the command, as the window's error box words it; it is
    // the last line written.
    void ShowFailure(std::string_view text);

    // Hooks the progress line into the workspace when it is wanted.
    void Attach(Workspace& ws);

    // Wipes the progress line, before the command writes its result to the
    // same terminal.
    void WipeProgress();

private:
    bool showProgress_;
    bool progressShown_ = false;
    std::string lastStage_;
    std::chrono::steady_clock::time_point lastDrawn_{};
};

}  // namespace vardeck::cli
