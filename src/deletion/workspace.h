#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "db/database_folder.h"
#include "db/database_model.h"
#include "db/message_sink.h"
#include "db/string_list.h"
#include "deletion/run_footprint.h"
#include "files/backup.h"
#include "files/run_history.h"

namespace vardeck {

// Told how far a long command has got (the command-line tool shows it on a terminal).
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // `done` of `total` steps of the stage; a total of 0 is a stage without a
    // count (the flush of the backup), told once as it starts.
    virtual void Progress(std::string_view stage, std::size_t done, std::size_t total) = 0;
};

// Everything the program keeps while it runs: the database folder, the loaded
// model and where messages go. What a run deletes (the selection and what
// depends on it) is the run's footprint, which the command owns. The window
// and the command-line tool each own one.
struct Workspace {
    Workspace(FileSystem& fs, MessageSink& messages, const std::filesystem::path& folder)
        : messages(messages), database(fs, folder) {}

    FileSystem& fs() const { return database.fs(); }
    Backup backup() const {
        Backup backup{database};
        backup.history = history;
        backup.copies = copies;
        return backup;
    }

    MessageSink& messages;
    DatabaseFolder database;
    DatabaseModel model;

    ProgressSink* progress = nullptr;  // optional
    RunOutcome* outcome = nullptr;     // what the deletion run under way did so far
    RunHistory* history = nullptr;     // the record of the run under way, if any
    bool recordRuns = true;            // false for a dry run
    // During a run, what its backup copied and so what it may change; null outside one.
    CopiedFiles* copies = nullptr;
};

}  // namespace vardeck
