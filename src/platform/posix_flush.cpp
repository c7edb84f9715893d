/*
 * Flushes files and folders to disk and returns one errno per entry, in the order given, with 0
 * for success. Files go through several threads at once, folders one after another.
 */
#include "platform/posix_flush.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

namespace vardeck::posix {
namespace {

// Enough flushes in flight for the journal to gather them into few commits;
// they wait on the disk, not on the two cores.
constexpr std::size_t kInFlight = 8;

// The caller works too: 20 items take seven helpers, 3 items two. Each index is drawn once, so
// results need no lock. The helpers are declared last and therefore joined before the counter they
// use goes.
template <typename Flush>
void ForEachInFlight(std::size_t count, Flush flush) {
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++) flush(i);
    };
    std::vector<std::jthread> helpers;
    for (std::size_t n = 1; n < std::min(count, kInFlight); ++n) helpers.emplace_back(worker);
    worker();
}

int FlushData(const NamedFile& file) {
    const int fd = openat(file.folder, file.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = fdatasync(fd) == 0 ? 0 : errno;
    if (close(fd) != 0 && !error) error = errno;
    return error;
}

int FlushFolder(int folder) {
    // Opened anew because fsync refuses an O_PATH descriptor.
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return error;
}

}  // namespace

std::vector<int> FlushFiles(std::span<const NamedFile> files) {
    std::vector<int> errors(files.size(), 0);
    ForEachInFlight(files.size(), [&](std::size_t i) { errors[i] = FlushData(files[i]); });
    return errors;
}

std::vector<int> FlushFolders(std::span<const int> folders) {
    std::vector<int> errors(folders.size(), 0);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const auto first = std::find(folders.begin(), folders.end(), folders[i]);
        const auto at = static_cast<std::size_t>(first - folders.begin());
        // A repeated descriptor reuses its first result: for 5, 7, 5 the third entry copies
        // errors[0].
        errors[i] = at < i ? errors[at] : FlushFolder(folders[i]);
    }
    return errors;
}

}  // namespace vardeck::posix
