#include "files/keep_apart.h"

#include <vector>

#include "platform/identify_in_groups.h"

namespace vardeck {

bool SameFile(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b) {
    return a && b && a->inode != 0 && a->device == b->device && a->inode == b->inode;
}

bool KeepCopiesApart(FileSystem& fs, std::span<const KeptCopyNames> copies) {
    // Most live files are gone (the run deleted them) or are new files (it
    // rewrote them): only the copies of those still there are looked at.
    std::vector<std::size_t> stillLive;
    std::vector<std::optional<FileIdentity>> live;
    IdentifyInGroups(
        fs, copies.size(), [&](std::size_t i) { return copies[i].live; },
        [&](std::size_t i, const Identified& now) {
            if (!now.status.ok() || !now.identity) return;
            stillLive.push_back(i);
            live.push_back(now.identity);
        });
    std::vector<std::optional<FileIdentity>> kept(stillLive.size()), latest(stillLive.size());
    IdentifyInGroups(
        fs, stillLive.size() * 2,
        [&](std::size_t k) {
            const KeptCopyNames& names = copies[stillLive[k / 2]];
            return k % 2 || !names.kept ? names.latest : *names.kept;
        },
        [&](std::size_t k, const Identified& now) { (k % 2 ? latest : kept)[k / 2] = now.identity; });

    bool apart = true;
    std::vector<std::size_t> relinks;  // latest copies to become second names of the kept copy made anew
    std::optional<FolderPath> changed;
    const std::unique_ptr<CopyBatch> batch = fs.StartCopyBatch();
    // A copy onto its own name writes a new file and renames it over the name.
    auto copyAnew = [&](const FilePath& name) {
        changed = name.folder;
        const bool made = batch->Copy(name, name).outcome == CopyOutcome::Copied;
        apart = apart && made;
        return made;
    };
    for (std::size_t k = 0; k < stillLive.size(); ++k) {
        const KeptCopyNames& names = copies[stillLive[k]];
        const bool keptShared = names.kept && SameFile(live[k], kept[k]);
        const bool latestShared = SameFile(live[k], latest[k]);
        const bool keptMade = keptShared && copyAnew(*names.kept);
        if (latestShared && keptMade && SameFile(kept[k], latest[k]))
            relinks.push_back(k);
        else if (latestShared)
            copyAnew(names.latest);
    }
    if (!changed) return apart;
    if (!batch->Finish().ok()) return false;
    for (std::size_t k : relinks) {
        const KeptCopyNames& names = copies[stillLive[k]];
        apart = fs.LinkFile(*names.kept, names.latest).ok() && apart;
    }
    // Sync flushes every folder the copies were named in, the one it is given among them.
    return fs.Sync(*changed).ok() && apart;
}

}  // namespace vardeck
