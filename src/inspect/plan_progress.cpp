/*
 * Passes progress on to another sink with each stage reworded as something being worked out, and
 * drops the stage that saves the backup.
 */
#include "inspect/plan_progress.h"

#include <string>

namespace vardeck {

void PlanProgress::Progress(std::string_view stage, std::size_t done, std::size_t total) {
    if (stage == "Saving the backup to disk") return;
    std::string shown = "Working out: " + std::string(stage);
    if (stage == "Backing up") shown = "Working out the backup";
    if (stage == "Deleting") shown = "Working out the deletions";
    shown_.Progress(shown, done, total);
}

}  // namespace vardeck
