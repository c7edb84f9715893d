// PosixFileSystem::IdentifyAll: the tens of thousands of files a run checks
// before its first change, looked up by a few threads while the caller takes
// the results in turn. A thread only asks for the details of the name
// Identify would try first; whatever that does not settle (no file of that
// name, another letter case, an unreadable folder) is left to Identify on the
// caller's thread, so every result is what Identify gives.

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/posix_file_system.h"
#include "platform/work_ahead.h"

namespace vardeck {
namespace {

constexpr std::size_t kThreads = 4;
constexpr std::size_t kWindow = 1024;

struct Lookup {
    std::shared_ptr<posix::Descriptor> folder;
    std::string name;
    bool found = false;
};

}  // namespace

std::vector<Identified> PosixFileSystem::IdentifyAll(std::span<const FilePath> files) {
    std::vector<Identified> results(files.size());
    // Here, on the caller's thread, which alone touches the folders opened.
    std::vector<Lookup> lookups(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        int error = 0;
        Folder* folder = FolderOf(files[i].folder, &error);
        if (!folder || IsUnsafeComponent(files[i].leaf)) continue;
        lookups[i].folder = folder->fd;
        lookups[i].name = FirstGuess(*folder, files[i].leaf);
    }
    WorkAhead work(files.size(), kThreads, kWindow, [&](std::size_t k) {
        Lookup& lookup = lookups[k];
        struct stat st {};
        if (!lookup.folder || fstatat(lookup.folder->get(), lookup.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
        // Found under the name tried first: Identify stops there too.
        lookup.found = true;
        if (S_ISREG(st.st_mode)) results[k].identity = posix::IdentityOf(st);
    });
    for (std::size_t k = 0; k < files.size(); ++k) {
        work.Take(k);
        if (!lookups[k].found) results[k].status = Identify(files[k], &results[k].identity);
    }
    return results;
}

}  // namespace vardeck
