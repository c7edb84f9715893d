#pragma once

#include <filesystem>

#include "db/database_folder.h"
#include "db/database_model.h"
#include "db/message_sink.h"
#include "files/backup.h"

namespace vardeck {

// Everything the program keeps while it runs: the database folder, the loaded
// model and where messages go. What one run uses is its own (RunContext). The
// window and the command-line tool each own one.
struct Workspace {
    Workspace(FileSystem& fs, MessageSink& messages, const std::filesystem::path& folder)
        : messages(messages), database(fs, folder) {}

    FileSystem& fs() const { return database.fs(); }
    Backup backup() const { return Backup{database}; }

    MessageSink& messages;
    DatabaseFolder database;
    DatabaseModel model;
};

}  // namespace vardeck
