#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "inspect/problem.h"
#include "deletion/workspace.h"
#include "platform/file_mask.h"

namespace vardeck::cli {

// The files a deletion run of the workspace's selection reads, copies,
// rewrites or deletes, told by the names the run itself builds. Built after
// ResolveDependents and before the run.
class RunFootprint {
public:
    explicit RunFootprint(const Workspace& resolved);

    // Some touched section has only selected members, so the clean-up removes it
    // and goes on to the configuration lists, the history and the route files.
    bool RemovesSections() const { return removesSections_; }

    bool Touches(const FilePath& file) const;

    // The problem would stop this run, if the run gets that far.
    bool Meets(const Problem& problem) const;

private:
    bool InFolder(const FilePath& file, const FolderPath& folder) const;
    bool AnyMatches(const std::vector<FileMask>& masks, const FilePath& file) const;

    const DatabaseFolder& db_;
    bool removesSections_ = false;
    std::unordered_set<std::string> exactNames_;  // folded Display() of the files named exactly
    std::vector<FileMask> masks_;                 // in the database folder and "units"
    std::vector<FileMask> removalMasks_;          // read only when a section is removed
};

}  // namespace vardeck::cli
