// PosixFileSystem::LinkAll: the thousands of second names a run's record
// gives its backup copies, made by a few threads while the caller takes the
// results in order. A thread makes only a link LinkFile would make at once:
// a regular source of exactly that name and a name no entry bears, as the
// folders' listings tell, checked after the link as LinkFile checks it.
// Anything else (a name taken meanwhile, a file system without hard links, a
// source replaced) is left to LinkFile on the caller's thread.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "platform/posix_file_system.h"
#include "platform/work_ahead.h"

namespace vardeck {
namespace {

constexpr std::size_t kWindow = 256;

struct Linking {
    std::shared_ptr<posix::Descriptor> from;
    std::shared_ptr<posix::Descriptor> to;
    std::string toKey;
    bool made = false;
};

void LinkAtOnce(Linking& linking, const FileLink& link) {
    if (!linking.from) return;
    const int to = linking.to->get();
    const char* name = link.link.leaf.c_str();
    if (linkat(linking.from->get(), link.existing.leaf.c_str(), to, name, 0) != 0) return;
    struct stat st {};
    if (fstatat(to, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
        linking.made = true;
        return;
    }
    unlinkat(to, name, 0);
}

}  // namespace

std::vector<IoStatus> PosixFileSystem::LinkAll(std::span<const FileLink> links) {
    // A single link (a run's record keeping one copy) gains nothing from a thread.
    if (links.size() < 2) return LinksOneByOne(links);
    // Here, on the caller's thread, which alone touches the folders opened.
    std::vector<Linking> linkings(links.size());
    for (std::size_t i = 0; i < links.size(); ++i) {
        const FileLink& link = links[i];
        int error = 0;
        Folder* from = FolderOf(link.existing.folder, &error);
        Folder* to = from ? FolderOf(link.link.folder, &error) : nullptr;
        if (!to || IsUnsafeComponent(link.existing.leaf) || IsUnsafeComponent(link.link.leaf)) continue;
        const std::optional<Entry> source = Listed(*from, link.existing.leaf);
        const std::optional<Entry> target = Listed(*to, link.link.leaf);
        if (!source || !source->exists || !target || target->exists) continue;
        linkings[i] = {from->fd, to->fd, to->key};
    }
    std::vector<IoStatus> made;
    made.reserve(links.size());
    {
        WorkAhead work(links.size(), kThreadsAhead, kWindow, [&](std::size_t k) { LinkAtOnce(linkings[k], links[k]); });
        for (std::size_t k = 0; k < links.size(); ++k) {
            work.Take(k);
            if (linkings[k].made) {
                NoteCreated(linkings[k].toKey, links[k].link.leaf, FolderListing::Type::Regular);
                made.push_back(IoStatus::Ok());
            } else {
                made.push_back(LinkFile(links[k].existing, links[k].link));
            }
            if (!made.back().ok()) break;
        }
    }
    // Stopped at a failure: the links the threads made after it go again.
    for (std::size_t k = made.size(); k < links.size(); ++k)
        if (linkings[k].made) unlinkat(linkings[k].to->get(), links[k].link.leaf.c_str(), 0);
    return made;
}

}  // namespace vardeck
