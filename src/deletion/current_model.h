#pragma once

#include <string>

#include "db/failure.h"
#include "deletion/workspace.h"

namespace vardeck {

// The refusal of a run whose model no longer describes the folder.
class StaleModel : public Refusal {
public:
    // `changed`: "The database has changed since it was loaded (units.dir)".
    explicit StaleModel(const std::string& changed);
    const std::string& changed() const { return changed_; }

private:
    std::string changed_;
};

// Stops a run whose model no longer describes the folder, before it copies,
// deletes or rewrites anything: its rewrites of the directory files would
// otherwise bring back what another run, the control system or an editor
// changed since the load. Each file the load read must still be the file it
// read (and a file it found missing still missing), and the section search
// must still find the same sections. A model that was not loaded as a whole
// (built by hand) is taken as it is.
void EnsureModelIsCurrent(const Workspace& ws);

inline constexpr const char* kLoadAgain = ". Load it again before deleting.";

}  // namespace vardeck
