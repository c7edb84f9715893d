#pragma once

#include <cstdint>
#include <string>

namespace vardeck {

// The failures the program tells apart. Every other failure is Other; each
// keeps the platform's own number for it, for its text.
enum class IoCondition : std::uint8_t {
    None,
    NotFound,      // no such file or folder
    Locked,        // another process holds the file (or the folder's lock)
    Changed,       // another file stands at the name than the one looked at
    NoRoom,        // the disk (or the quota) is full
    AccessDenied,  // not allowed, or a read-only file system
    NotFolder,     // a part of the path is not a folder
    Other,
};

// The outcome of one file-system call.
struct IoStatus {
    IoCondition condition = IoCondition::None;
    // The platform's number for the failure (the C library's on POSIX, a Win32 error code):
    // what "I/O error %d" shows.
    int code = 0;

    bool ok() const { return condition == IoCondition::None; }
    bool Is(IoCondition which) const { return condition == which; }
    static IoStatus Ok() { return {}; }
    // The failure with the platform's usual number for it.
    static IoStatus Failed(IoCondition which);
    // Other failures the portable file systems give as the real one would:
    // a name the system refuses, a folder where a file is asked for, a name
    // taken by a file where a folder is asked for.
    static IoStatus NameRefused();
    static IoStatus FolderInTheWay();
    static IoStatus NameTaken();
    // The failure with a number of its own (a test's device error, say).
    static IoStatus Failed(IoCondition which, int code) { return {which, code}; }

    // The platform's text for the failure ("Permission denied").
    std::string Text() const;

    bool operator==(const IoStatus&) const = default;
};

}  // namespace vardeck
