// PosixFileSystem::IdentifyAll: the tens of thousands of files a run checks
// before its first change, looked up by a few threads while the caller takes
// the results in turn. A thread only asks for the details of the name
// Identify would try first; whatever that does not settle (no file of that
// name, another letter case, an unreadable folder) is left to Identify on the
// caller's thread, so every result is what Identify gives.

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/posix/posix_file_system.h"
#include "platform/work_ahead.h"

namespace vardeck {
namespace {

constexpr std::size_t kWindow = 1024;
// A status call is quick: a thread takes this many names at a time.
constexpr std::size_t kRun = 16;

}  // namespace

std::vector<Identified> PosixFileSystem::IdentifyAll(std::span<const FilePath> files) {
    if (files.size() < 2) return IdentifiesOneByOne(files);
    std::vector<Identified> results(files.size());
    std::vector<ThreadLookup> lookups;
    lookups.reserve(files.size());
    for (const FilePath& file : files) lookups.push_back(LookupForThread(file));
    std::vector<char> found(files.size(), 0);
    WorkAhead work(files.size(), kThreadsAhead, kWindow, [&](std::size_t k) {
        const ThreadLookup& lookup = lookups[k];
        struct stat st {};
        if (!lookup.folder || fstatat(lookup.folder->get(), lookup.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
        // Found under the name tried first: Identify stops there too.
        found[k] = 1;
        if (S_ISREG(st.st_mode)) results[k].identity = posix::IdentityOf(st);
    }, kRun);
    for (std::size_t k = 0; k < files.size(); ++k) {
        work.Take(k);
        if (!found[k]) results[k].status = Identify(files[k], &results[k].identity);
    }
    return results;
}

}  // namespace vardeck
