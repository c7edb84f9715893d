#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/database_folder.h"
#include "platform/file_path.h"

namespace vardeck {

// Whether a problem can stop a deletion run half-way, and which runs.
enum class Stops {
    Never,             // the database is inconsistent, but a run goes through
    IfFileTouched,     // a run that reads, copies, rewrites or deletes `file`
    IfSectionRemoved,  // a run whose clean-up removes a section
};

struct Problem {
    std::string kind;   // a fixed identifier, for scripts
    std::string where;  // the file or folder, as the user names it from the database folder
    std::string text;   // one line for people
    Stops stops = Stops::Never;
    std::optional<FilePath> file;  // what a run must touch to meet it (IfFileTouched)
};

// "units.dir", "units/int00012.unt", "restore/dets.dir", "../divr/div00001.rte".
std::string WhereIs(const DatabaseFolder& db, const FilePath& file);
std::string WhereIs(const DatabaseFolder& db, const FolderPath& folder);

}  // namespace vardeck
