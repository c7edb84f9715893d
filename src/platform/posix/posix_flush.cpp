/*
 * Makes named files and folder entries durable, several flushes at a time, and reports 0 or an
 * errno for each. Both public calls size their result before the work starts, and each piece of
 * work writes only the slot of its own index, so the order of completion doesn't matter.
 */
#include "platform/posix/posix_flush.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/in_flight.h"

namespace vardeck::posix {
namespace {

int FlushData(const NamedFile& file) {
    const int fd = openat(file.folder, file.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = fdatasync(fd) == 0 ? 0 : errno;
    // The first failure is kept: an error of close counts only when fdatasync succeeded.
    if (close(fd) != 0 && !error) error = errno;
    return error;
}

int FlushFolder(int folder) {
    // Opened anew because fsync refuses an O_PATH descriptor with EBADF.
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return error;
}

}  // namespace

std::vector<int> FlushFiles(std::span<const NamedFile> files) {
    std::vector<int> errors(files.size(), 0);
    ForEachInFlight(files.size(), kFlushesInFlight, [&](std::size_t i) { return errors[i] = FlushData(files[i]); });
    return errors;
}

// Folders are compared by descriptor number: {5, 7, 5} flushes 5 and 7 once, and the result of 5
// fills the first and third places.
std::vector<int> FlushFolders(std::span<const int> folders) {
    std::vector<int> distinct;
    for (int folder : folders)
        if (std::find(distinct.begin(), distinct.end(), folder) == distinct.end()) distinct.push_back(folder);
    std::vector<int> flushed(distinct.size(), 0);
    ForEachInFlight(distinct.size(), kFlushesInFlight,
                    [&](std::size_t i) { return flushed[i] = FlushFolder(distinct[i]); });
    std::vector<int> errors;
    errors.reserve(folders.size());
    for (int folder : folders)
        errors.push_back(flushed[static_cast<std::size_t>(std::find(distinct.begin(), distinct.end(), folder) -
                                                          distinct.begin())]);
    return errors;
}

}  // namespace vardeck::posix
