// PosixFileSystem::DeleteFilesIfSame: the identity-checked deletions of a list
// made by a few threads at once, for a disk that serves several requests at
// once. A thread deletes only a file it finds under the name first guessed,
// regular, of the identity expected, that it can lock; everything else (a
// name in another letter case, a file that cannot be opened, a lock held)
// is left to DeleteFileIfSame when the file's turn comes, so that each such
// file meets exactly what it would meet if the list were deleted in turn.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "platform/posix_file_system.h"
#include "platform/text_case.h"
#include "platform/work_ahead.h"

namespace vardeck {
namespace {

using posix::Descriptor;

constexpr std::size_t kThreads = 8;

struct Deletion {
    std::shared_ptr<Descriptor> folder;  // null: left to DeleteFileIfSame
    std::string folderKey;
    std::string name;
    FileIdentity expected;
    std::optional<IoStatus> outcome;  // what the thread settled, if it did
};

void DeleteIfSame(Deletion& file) {
    if (!file.folder) return;
    const int dir = file.folder->get();
    Descriptor fd(openat(dir, file.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (posix::IdentityOf(st) != file.expected) {
        file.outcome = IoStatus{ESTALE};
        return;
    }
    if (posix::TryLock(fd.get()) != 0) return;
    // Compared again under the lock, and the name must still lead to the file compared and locked.
    if (fstat(fd.get(), &st) != 0 || posix::IdentityOf(st) != file.expected ||
        !posix::StillAt(dir, file.name, file.expected)) {
        file.outcome = IoStatus{ESTALE};
        return;
    }
    file.outcome = IoStatus{unlinkat(dir, file.name.c_str(), 0) == 0 ? 0 : errno};
}

}  // namespace

std::vector<IoStatus> PosixFileSystem::DeleteFilesIfSame(std::span<const ExpectedFile> files) {
    std::vector<Deletion> deletions(files.size());
    std::set<std::pair<std::string, std::string>> named;  // a name twice: the later one waits its turn
    for (std::size_t i = 0; i < files.size(); ++i) {
        int error = 0;
        Folder* folder = FolderOf(files[i].file.folder, &error);
        if (!folder || IsUnsafeComponent(files[i].file.leaf)) continue;
        Deletion& deletion = deletions[i];
        deletion.name = FirstGuess(*folder, files[i].file.leaf);
        deletion.expected = files[i].identity;
        deletion.folderKey = folder->key;
        if (named.emplace(folder->key, FoldCase(deletion.name)).second) deletion.folder = folder->fd;
    }
    WorkAhead work(deletions.size(), kThreads, deletions.size(), [&](std::size_t i) { DeleteIfSame(deletions[i]); });
    std::vector<IoStatus> outcomes;
    outcomes.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        work.Take(i);
        Deletion& deletion = deletions[i];
        if (deletion.outcome) {
            if (deletion.outcome->ok()) NoteRemoved(deletion.folderKey, deletion.name);
            outcomes.push_back(*deletion.outcome);
            continue;
        }
        IoStatus outcome = DeleteFileIfSame(files[i].file, files[i].identity);
        if (outcome.error == EWOULDBLOCK) {
            // A thread may hold this file under another name; with none at work, only another process can.
            const WorkAhead::Pause pause(work);
            outcome = DeleteFileIfSame(files[i].file, files[i].identity);
        }
        outcomes.push_back(outcome);
    }
    return outcomes;
}

}  // namespace vardeck
