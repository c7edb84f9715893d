#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "files/run_record.h"

namespace vardeck {

// The runs a `history forget --before ID` lets go of, and what that frees.
struct ForgottenRuns {
    std::vector<RunId> runs;       // deletion runs older than the id, not forgotten yet
    std::size_t copies = 0;        // their kept copies
    std::uint64_t bytes = 0;       // the copies' sizes
    std::vector<RunId> unreadable; // older runs whose record cannot be read: left as they are
};

// What forgetting the runs older than `id` would let go of; changes nothing.
ForgottenRuns RunsToForget(const Backup& backup, RunId id);

// Lets the runs older than `id` go: their kept copies are deleted and each
// record says it was forgotten (the record stays, so no later run takes its
// number). Nothing of the backup folder's own layout (restore, restore/units,
// restore/divr) is touched, nor any run from `id` on. Records itself. Holds
// the database folder while it works; a Failure when another run holds it.
ForgottenRuns ForgetRunsBefore(const Backup& backup, RunId id);

}  // namespace vardeck
