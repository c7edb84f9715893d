/*
 * Keeps each folder as a list of files under a case-folded key, and answers the file system calls
 * from those lists. Calls that name a file look it up through Find, so they agree on which file a
 * name means; the file's state then decides whether an open, write, copy or deletion is refused.
 * Readers work on their own copy of the bytes and share one counter with the file system, which
 * shows whether they were all closed.
 */
#include "memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/text_case.h"

namespace vardeck::fuzz {
namespace {

// Owns its bytes, so a file rewritten or deleted while open does not disturb the reader. The
// shared counter stays valid even if the reader outlives the file system.
class MemoryReader : public ReadableFile {
public:
    MemoryReader(std::vector<std::uint8_t> bytes, std::shared_ptr<int> openFiles)
        : bytes_(std::move(bytes)), openFiles_(std::move(openFiles)) {
        ++*openFiles_;
    }
    ~MemoryReader() override { --*openFiles_; }

    std::uint64_t Size() const override { return bytes_.size(); }

    IoStatus Read(void* buffer, std::size_t count, std::size_t* got) override {
        // position_ never passes the size, so the subtraction cannot wrap. With 10 bytes and
        // position 8, asking for 4 gives 2, and the next read gives 0 with an Ok status.
        const std::size_t n = std::min(count, bytes_.size() - position_);
        if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        *got = n;
        return IoStatus::Ok();
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
    std::shared_ptr<int> openFiles_;
};

}  // namespace

std::string MemoryFileSystem::KeyOf(const FolderPath& folder) {
    std::string key = folder.base.string();
    // Only the names below the base are folded; the base must be spelled the same way each time to
    // reach the same folder.
    for (const auto& name : folder.folders) key += "/" + FoldCase(name);
    return key;
}

// The pointer leads into the folder's vector: adding or deleting a file there can make it invalid,
// so copy what is needed before changing the folder.
const MemoryFileSystem::File* MemoryFileSystem::Find(const FilePath& file) const {
    if (IsUnsafeComponent(file.leaf)) return nullptr;
    auto folder = folders_.find(KeyOf(file.folder));
    if (folder == folders_.end()) return nullptr;
    for (const auto& entry : folder->second)
        if (entry.name == file.leaf) return &entry;
    for (const auto& entry : folder->second)
        if (SameTextIgnoringCase(entry.name, file.leaf)) return &entry;
    return nullptr;
}

MemoryFileSystem::File* MemoryFileSystem::Resolve(const FilePath& file) {
    return const_cast<File*>(Find(file));
}

bool MemoryFileSystem::Put(const FolderPath& folder, const std::string& name, std::vector<std::uint8_t> bytes,
                           FileState state) {
    if (IsUnsafeComponent(name) || Find(In(folder, name))) return false;
    folders_[KeyOf(folder)].push_back(File{name, std::move(bytes), state});
    return true;
}

IoStatus MemoryFileSystem::Open(const FilePath& path, OpenMode mode, std::unique_ptr<ReadableFile>* opened) {
    const File* file = Resolve(path);
    if (!file) return {ENOENT};
    // Each state bars one mode only: a locked file still opens with ReadWriteShared, and a
    // read-only one with ReadExclusive. On failure `opened` is left as it was.
    if (mode == OpenMode::ReadExclusive && file->state == FileState::Locked) return {EWOULDBLOCK};
    if (mode == OpenMode::ReadWriteShared && file->state == FileState::ReadOnly) return {EACCES};
    *opened = std::make_unique<MemoryReader>(file->bytes, openFiles_);
    return IoStatus::Ok();
}

IoStatus MemoryFileSystem::LookForFile(const FilePath& file, bool* exists) {
    *exists = Resolve(file) != nullptr;
    return IoStatus::Ok();
}

// A folder exists once a file was put or written in it or CreateFolder named it. Its parents do
// not come into being with it, and deleting its last file leaves it in place.
IoStatus MemoryFileSystem::LookForFolder(const FolderPath& folder, bool* exists) {
    *exists = folders_.count(KeyOf(folder)) > 0;
    return IoStatus::Ok();
}

IoStatus MemoryFileSystem::WriteFile(const FilePath& path, std::span<const std::uint8_t> data) {
    if (IsUnsafeComponent(path.leaf)) return {EINVAL};
    // An existing file keeps its stored name and its state; only its bytes are replaced.
    if (File* file = Resolve(path)) {
        if (file->state == FileState::Locked) return {EWOULDBLOCK};
        file->bytes.assign(data.begin(), data.end());
        return IoStatus::Ok();
    }
    folders_[KeyOf(path.folder)].push_back(File{path.leaf, {data.begin(), data.end()}, FileState::Present});
    return IoStatus::Ok();
}

CopyResult MemoryFileSystem::CopyFile(const FilePath& source, const FilePath& target) {
    const File* from = Resolve(source);
    if (!from) return {CopyOutcome::SourceMissing, ENOENT};
    if (from->state == FileState::Locked) return {CopyOutcome::Failed, EWOULDBLOCK};
    const std::vector<std::uint8_t> bytes = from->bytes;  // adding the target may move the source
    const std::string sourceName = from->name;
    FilePath named = target;
    // A copy that keeps the name takes the letter case stored at the source: if "A.RTE" is asked
    // for and "a.rte" is stored, a new target becomes "a.rte". A target that exists already keeps
    // its own spelling.
    if (SameTextIgnoringCase(target.leaf, source.leaf)) named.leaf = sourceName;
    if (IoStatus status = WriteFile(named, bytes); !status.ok()) return {CopyOutcome::Failed, status.error};
    CopyResult result;
    result.identity.size = bytes.size();
    result.actualName = sourceName;
    return result;
}

// The two names do not share bytes: writing to one later leaves the other unchanged.
IoStatus MemoryFileSystem::LinkFile(const FilePath& existing, const FilePath& link) {
    const CopyResult copied = CopyFile(existing, link);
    return copied.outcome == CopyOutcome::Copied ? IoStatus::Ok() : copied.status;
}

IoStatus MemoryFileSystem::DeleteFile(const FilePath& path) {
    File* file = Resolve(path);
    if (!file) return {ENOENT};
    if (file->state == FileState::Locked) return {EWOULDBLOCK};
    auto& folder = folders_[KeyOf(path.folder)];
    // The pointer's distance from the start of the vector is the file's index. This holds because
    // Resolve searched the list under this same key.
    folder.erase(folder.begin() + (file - folder.data()));
    return IoStatus::Ok();
}

IoStatus MemoryFileSystem::CreateFolder(const FolderPath& folder) {
    // operator[] adds an empty list for a new key and leaves an existing folder's files alone.
    folders_[KeyOf(folder)];
    return IoStatus::Ok();
}

IoStatus MemoryFileSystem::List(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) {
    names->clear();
    auto found = folders_.find(KeyOf(folder));
    // A missing folder counts as an empty one, not as a failure.
    if (found == folders_.end()) return IoStatus::Ok();
    for (const auto& file : found->second)
        if (file.name[0] != '.' && pattern.Matches(file.name)) names->push_back(file.name);
    return IoStatus::Ok();
}

IoStatus MemoryFileSystem::Sync(const FolderPath&) { return IoStatus::Ok(); }

}  // namespace vardeck::fuzz
