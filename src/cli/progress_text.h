#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace vardeck::cli {

// The progress line of a stage: "Loading the database" for one without a
// count (total 0); "Deleting 120/7129 units, detectors and links (1%)", with
// "about 2 min left" once the stage has run long enough to tell.
std::string ProgressText(std::string_view stage, std::size_t done, std::size_t total,
                         std::chrono::steady_clock::duration elapsed);

// The one line a stage gets where the terminal cannot redraw: "Deleting 4000
// units, detectors and links".
std::string StageText(std::string_view stage, std::size_t total);

}  // namespace vardeck::cli
