#include "cli/progress_text.h"

#include "db/printable_text.h"

namespace vardeck::cli {
namespace {

// Before this, a guess from the first few items swings too much to show.
constexpr auto kGuessAfter = std::chrono::seconds(2);

std::string TimeLeft(std::chrono::steady_clock::duration elapsed, std::size_t done, std::size_t total) {
    const double seconds = std::chrono::duration<double>(elapsed).count() * static_cast<double>(total - done) /
                           static_cast<double>(done);
    if (seconds < 90) return "about " + std::to_string(static_cast<long>(seconds + 0.5)) + " s left";
    return "about " + std::to_string(static_cast<long>(seconds / 60 + 0.5)) + " min left";
}

// What a stage's count counts, so that it is not read as a count of files.
std::string_view CountedThings(std::string_view stage) {
    if (stage == "Backing up" || stage == "Working out the backup") return " units, detectors, links and sections";
    if (stage == "Deleting" || stage == "Working out the deletions") return " units, detectors and links";
    return "";
}

}  // namespace

std::string StageText(std::string_view stage, std::size_t total) {
    std::string text = Printable(stage);
    if (total == 0) return text;
    const std::string_view things = CountedThings(stage);
    if (things.empty()) return text + " (" + std::to_string(total) + ")";
    text += " ";
    text += std::to_string(total);
    text += things;
    return text;
}

std::string ProgressText(std::string_view stage, std::size_t done, std::size_t total,
                         std::chrono::steady_clock::duration elapsed) {
    std::string text = Printable(stage);
    if (total == 0) return text;
    // Appended piece by piece: g++ 12 at -O3 takes `" " + std::to_string(...)` for an overlapping copy (-Wrestrict).
    for (const std::string& piece : {std::string(" "), std::to_string(done), std::string("/"), std::to_string(total),
                                     std::string(CountedThings(stage)), std::string(" ("),
                                     std::to_string(done * 100 / total), std::string("%")})
        text += piece;
    if (done > 0 && done < total && elapsed >= kGuessAfter) {
        text += ", ";
        text += TimeLeft(elapsed, done, total);
    }
    text += ")";
    return text;
}

}  // namespace vardeck::cli
