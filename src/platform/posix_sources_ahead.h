#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/file_path.h"
#include "platform/posix_file_system.h"
#include "platform/posix_io.h"
#include "platform/work_ahead.h"

namespace vardeck {

// The sources of a batch's next copies, opened and locked by a few threads
// ahead of the copies, as the batch opens a source itself: the copy then
// only links or reads what is open already. Only a thread's clean success
// is used; any source a thread could not open as a regular file and lock
// under the name first guessed is opened by the batch at its turn, so every
// failure is met as before.
class PosixSourcesAhead {
public:
    struct Source {
        posix::Descriptor fd = posix::Descriptor(-1);  // none: the batch opens the source itself
        std::string name;      // the name it was opened by
        struct stat st {};     // taken once it was open
    };

    PosixSourcesAhead(PosixFileSystem& fs, std::span<const FilePath> sources);
    PosixSourcesAhead(const PosixSourcesAhead&) = delete;
    PosixSourcesAhead& operator=(const PosixSourcesAhead&) = delete;

    // The source opened and locked, where it is among the next few of the
    // list; those before it are closed unused.
    Source Take(const FilePath& source);

    // Locks fd, a source the batch opened itself, letting go first of every
    // source held ahead of its turn where the lock is taken: it may be one of
    // them under a second name. Each is locked again at its turn. 0 or the errno.
    int LockLettingGo(int fd);

private:
    struct Item {
        FilePath path;
        PosixFileSystem::ThreadLookup at;
        Source opened;
        bool letGo = false;
    };
    static void Open(Item& item);

    std::vector<Item> items_;
    std::size_t next_ = 0;
    std::unique_ptr<WorkAhead> work_;  // last: its threads stop before the items go
};

}  // namespace vardeck
