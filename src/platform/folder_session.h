#pragma once

#include "platform/file_system.h"

namespace vardeck {

// The folders of one command. A session starts from the folders as they are
// now (they may have changed since the last command); while it lasts, each
// folder is opened once, when first used, and used through what was opened,
// so that one renamed or swapped for a link later in the command is never
// followed. A command started inside another opens its own session and so
// opens the folders again (the run inside the command-line tool's delete opens
// them after it holds the lock); the outer command goes on with those.
class FolderSession {
public:
    explicit FolderSession(FileSystem& fs) : fs_(fs) { fs_.BeginFolderSession(); }
    ~FolderSession() { fs_.EndFolderSession(); }
    FolderSession(const FolderSession&) = delete;
    FolderSession& operator=(const FolderSession&) = delete;

private:
    FileSystem& fs_;
};

}  // namespace vardeck
