#include "cli/stderr_reporter.h"

#include <unistd.h>

#include <cstdio>

#include "db/printable_text.h"

namespace vardeck::cli {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

StderrReporter::StderrReporter() : StderrReporter(isatty(STDERR_FILENO) == 1) {}

StderrReporter::StderrReporter(bool showProgress) : showProgress_(showProgress) {}

StderrReporter::~StderrReporter() { WipeProgress(); }

void StderrReporter::ShowMessage(const std::string& text) {
    WipeProgress();
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void StderrReporter::ShowFailure(std::string_view text) { ShowMessage(ErrorBoxText(text)); }

void StderrReporter::Progress(std::string_view stage, std::size_t done, std::size_t total) {
    if (!showProgress_) return;
    const auto now = std::chrono::steady_clock::now();
    const bool newStage = stage != lastStage_;
    if (!newStage && done != total && now - lastDrawn_ < kRedrawInterval) return;
    lastStage_ = stage;
    lastDrawn_ = now;
    std::fprintf(stderr, "\r\033[K%s %zu/%zu", Printable(stage).c_str(), done, total);
    std::fflush(stderr);
    progressShown_ = true;
}

void StderrReporter::Attach(Workspace& ws) {
    if (showProgress_) ws.progress = this;
}

void StderrReporter::WipeProgress() {
    if (!progressShown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    progressShown_ = false;
}

}  // namespace vardeck::cli
