#pragma once

#include <filesystem>
#include <optional>

#include "db/database_folder.h"
#include "db/database_model.h"
#include "db/message_sink.h"
#include "db/string_list.h"
#include "files/backup.h"

namespace vardeck {

// Everything the program keeps while it runs: the database folder, the loaded
// model, the selection and what depends on it, and where messages go. The
// window and the command-line tool each own one.
struct Workspace {
    Workspace(FileSystem& fs, MessageSink& messages, const std::filesystem::path& folder)
        : messages(messages), database(fs, folder) {}

    FileSystem& fs() const { return database.fs(); }
    Backup backup() const { return Backup{database}; }

    MessageSink& messages;
    DatabaseFolder database;
    DatabaseModel model;

    std::optional<StringList> Selection;  // absent until the command line or "Go!" creates it
    StringList DoomedDets;
    StringList DoomedLinks;
    StringList TouchedSections;
};

}  // namespace vardeck
