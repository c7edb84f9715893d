/*
 * Writes messages and a progress line to stderr without letting them run into each other. Failures
 * and notes both go through ShowMessage(), which first wipes a drawn progress line; progressShown_
 * records whether there is one. Progress() draws according to style_, which is chosen at
 * construction and set to None by quiet mode.
 */
#include "cli/stderr_reporter.h"

#include <cstdio>

#include "cli/progress_text.h"
#include "db/printable_text.h"
#include "platform/terminal.h"

namespace vardeck::cli {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

ProgressStyle StderrProgressStyle() {
    if (!IsTerminal(StandardStream::Errors)) return ProgressStyle::None;
    return TerminalRedrawsLines(StandardStream::Errors) ? ProgressStyle::Redrawn : ProgressStyle::Plain;
}

StderrReporter::StderrReporter() : StderrReporter(StderrProgressStyle()) {}

StderrReporter::StderrReporter(ProgressStyle style) : style_(style) {}

StderrReporter::~StderrReporter() { WipeProgress(); }

void StderrReporter::ShowMessage(const std::string& text) {
    WipeProgress();
    lastLine_ = text;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void StderrReporter::ShowFailure(std::string_view text) { Fail(ErrorBoxText(text)); }

void StderrReporter::Fail(const std::string& text) {
    // ShowMessage() leaves failure_ alone, so FailureText() still returns this text after further
    // messages have been written.
    ShowMessage(text);
    failure_ = text;
}

void StderrReporter::ShowNote(const std::string& text) {
    if (!quiet_) ShowMessage(text);
}

void StderrReporter::SetQuiet(bool quiet) {
    quiet_ = quiet;
    if (quiet) {
        WipeProgress();
        style_ = ProgressStyle::None;
    }
}

void StderrReporter::Progress(std::string_view stage, std::size_t done, std::size_t total) {
    if (style_ == ProgressStyle::None) return;
    const auto now = std::chrono::steady_clock::now();
    const bool newStage = stage != stage_;
    if (newStage) {
        stage_ = stage;
        stageStarted_ = now;
    }
    if (style_ == ProgressStyle::Plain) {
        // A line a stage: a terminal that cannot redraw shows no counter.
        if (!newStage) return;
        const std::string line = StageText(stage, total);
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        return;
    }
    // The final count is drawn even inside the interval: 40 ms after a redraw, 7128/7129 is
    // skipped but 7129/7129 appears.
    if (!newStage && done != total && now - lastDrawn_ < kRedrawInterval) return;
    lastDrawn_ = now;
    // Returning to the line's start and erasing to its end removes what a longer text would leave
    // behind. No newline follows, so the next call can overwrite it.
    std::fprintf(stderr, "\r\033[K%s", ProgressText(stage, done, total, now - stageStarted_).c_str());
    std::fflush(stderr);
    progressShown_ = true;
}

void StderrReporter::WipeProgress() {
    if (!progressShown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    progressShown_ = false;
}

}  // namespace vardeck::cli
