#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/file_path.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_io.h"
#include "platform/work_ahead.h"

namespace vardeck {

// The files a batch's next copies read, or the next deletions delete, opened
// and locked by a few threads ahead of their turn, as the copy or the
// deletion opens a file itself: at its turn it only links, reads or deletes
// what is open already. Only a thread's clean success is used; any file a
// thread could not open as a regular file and lock under the name first
// guessed is opened at its turn as before, so every failure is met as before.
//
// Given the copies' targets, a thread also gives the file held its second
// name where the copy would take that name at once (no entry of any letter
// case bears it, as the listing tells), as the copy links it: by name, then
// checked to be the file held. A link given ahead and not taken with its
// file (passed over, let go, or left when the list goes) is taken away.
class PosixLockedAhead {
public:
    struct Opened {
        posix::Descriptor fd = posix::Descriptor(-1);  // none: opened at its turn
        std::string name;      // the name it was opened by
        struct stat st {};     // taken once it was open (once it was linked, if linked)
        bool linked = false;   // it bears its second name already
    };

    PosixLockedAhead(PosixFileSystem& fs, std::span<const FilePath> files);
    // The files are the links' existing files.
    PosixLockedAhead(PosixFileSystem& fs, std::span<const FileLink> copies);
    ~PosixLockedAhead();
    PosixLockedAhead(const PosixLockedAhead&) = delete;
    PosixLockedAhead& operator=(const PosixLockedAhead&) = delete;

    // The file opened and locked, where it is among the next few of the
    // list; those before it are closed unused. Nothing otherwise. Its
    // second name given ahead goes again unless the caller takes it for
    // this very target.
    Opened Take(const FilePath& file, const FilePath* linkTarget = nullptr);

    // Locks fd, a file opened at its turn, letting go first of every file
    // held ahead of its turn where the lock is not granted: it may be one of
    // them under a second name. Each is locked again at its turn. 0 or the errno.
    int LockLettingGo(int fd);

private:
    // Where a thread gives the second name, where it may.
    struct LinkTarget {
        FilePath path;  // as the copy names it
        std::shared_ptr<posix::Descriptor> folder;
        std::string name;
    };
    struct Item {
        FilePath path;
        PosixFileSystem::ThreadLookup at;
        LinkTarget target;
        Opened opened;
        bool letGo = false;
    };
    void Start();
    static void Open(Item& item);
    // A link given ahead that is not taken goes again.
    static void Unlink(Item& item);
    // An item not taken: closed, its link gone again.
    static void Unused(Item& item);

    std::vector<Item> items_;
    std::size_t next_ = 0;
    std::unique_ptr<WorkAhead> work_;  // last: its threads stop before the items go
};

}  // namespace vardeck
