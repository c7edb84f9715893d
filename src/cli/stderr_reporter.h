#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "db/message_sink.h"
#include "deletion/progress_sink.h"

namespace vardeck::cli {

// How progress is shown on stderr.
enum class ProgressStyle {
    None,     // stderr is no terminal
    Plain,    // a terminal that cannot redraw a line (TERM dumb or unset): a line a stage
    Redrawn,  // one line, redrawn in place and wiped before anything else is written
};

// The style for this process's stderr and TERM.
ProgressStyle StderrProgressStyle();

// The tool's stderr: plain messages one line each, verbatim, and progress in
// the style the terminal allows.
class StderrReporter : public MessageSink, public ProgressSink {
public:
    StderrReporter();
    explicit StderrReporter(ProgressStyle style);
    ~StderrReporter() override;
    StderrReporter(const StderrReporter&) = delete;
    StderrReporter& operator=(const StderrReporter&) = delete;

    void ShowMessage(const std::string& text) override;
    void Progress(std::string_view stage, std::size_t done, std::size_t total) override;

    // A failure that ends the command, as the window's error box words it; it is
    // the last line written.
    void ShowFailure(std::string_view text);
    // A failure in the tool's own words, written as it is.
    void Fail(const std::string& text);
    // The text of the last failure shown, or of the last line when none was.
    const std::string& FailureText() const { return failure_.empty() ? lastLine_ : failure_; }

    // What the tool says beside its work (notes on earlier runs, progress);
    // --quiet leaves it out.
    void ShowNote(const std::string& text);
    void SetQuiet(bool quiet);

    bool ShowsProgress() const { return style_ != ProgressStyle::None; }

    // Wipes the progress line, before the command writes its result to the
    // same terminal.
    void WipeProgress();

private:
    ProgressStyle style_;
    bool quiet_ = false;
    std::string failure_;
    std::string lastLine_;
    bool progressShown_ = false;
    std::string stage_;
    std::chrono::steady_clock::time_point stageStarted_{};
    std::chrono::steady_clock::time_point lastDrawn_{};
};

}  // namespace vardeck::cli
