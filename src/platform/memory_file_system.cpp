/*
 * Keeps folders and their files in memory and answers file-system calls from them. A folder is
 * found by a key made from its path, and a file by a search of that folder's list, where an exact
 * spelling wins over one that differs in letter case. Each file carries a number and a count of
 * writes from which its identity is made, so a rewrite shows as a change even with equal content.
 * A file's state decides which opens, writes, copies and deletions fail. Readers work on their own
 * copy of the bytes.
 */
#include "platform/memory_file_system.h"

#include <algorithm>
#include <cstring>

#include "platform/temporary_name.h"
#include "platform/text_case.h"

namespace vardeck {
namespace {

// Holds a snapshot: writing or deleting the file after it was opened changes neither the bytes nor
// the identity given here. The counter is shared, so it is still there for the destructor if the
// file system goes first.
class MemoryReader : public ReadableFile {
public:
    MemoryReader(std::vector<std::uint8_t> bytes, FileIdentity identity, std::shared_ptr<int> openFiles)
        : bytes_(std::move(bytes)), identity_(identity), openFiles_(std::move(openFiles)) {
        ++*openFiles_;
    }
    ~MemoryReader() override { --*openFiles_; }

    std::uint64_t Size() const override { return bytes_.size(); }
    FileIdentity Identity() const override { return identity_; }

    IoStatus Read(void* buffer, std::size_t count, std::size_t* got) override {
        // position_ never passes the size, so the subtraction cannot wrap. At the end n is 0, and
        // the read succeeds with nothing got.
        const std::size_t n = std::min(count, bytes_.size() - position_);
        if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        *got = n;
        return IoStatus::Ok();
    }

private:
    std::vector<std::uint8_t> bytes_;
    FileIdentity identity_;
    std::size_t position_ = 0;
    std::shared_ptr<int> openFiles_;
};

}  // namespace

// The copy counts its own open files: readers of the original close on the original.
MemoryFileSystem::MemoryFileSystem(const MemoryFileSystem& other)
    : FileSystem(), folders_(other.folders_), lastNumber_(other.lastNumber_) {}

// openFiles_ is left alone: readers already opened on this object go on counting down here.
MemoryFileSystem& MemoryFileSystem::operator=(const MemoryFileSystem& other) {
    folders_ = other.folders_;
    lastNumber_ = other.lastNumber_;
    return *this;
}

// Only the names below the base are folded; the base counts as spelled. Folders whose names differ
// in letter case alone therefore share one key and one entry.
std::string MemoryFileSystem::KeyOf(const FolderPath& folder) {
    std::string key = folder.base.string();
    for (const auto& name : folder.folders) {
        key += '/';
        key += FoldCase(name);
    }
    return key;
}

// The write count stands in for both times. The first file put has number 1 and times 0; rewriting
// it next gives number 2 and times 1.
FileIdentity MemoryFileSystem::IdentityOf(const File& file) {
    return FileIdentity{.device = 1, .inode = file.number, .size = file.bytes.size(), .modifiedNs = file.writes,
                        .changedNs = file.writes};
}

// Adds the folder if it is not there, with no entries for its parents. The path keeps the spelling
// of the first use, which listings then show.
MemoryFileSystem::Folder& MemoryFileSystem::FolderOf(const FolderPath& folder) {
    auto [entry, added] = folders_.try_emplace(KeyOf(folder));
    if (added) entry->second.path = folder.folders;
    return entry->second;
}

// The pointer goes into the folder's vector of files, so it holds only until a file is added to or
// removed from that folder.
const MemoryFileSystem::File* MemoryFileSystem::Find(const FilePath& file) const {
    if (IsUnsafeComponent(file.leaf)) return nullptr;
    auto folder = folders_.find(KeyOf(file.folder));
    if (folder == folders_.end()) return nullptr;
    for (const auto& entry : folder->second.files)
        if (entry.name == file.leaf) return &entry;
    // A second pass, so that an earlier name differing in letter case cannot hide an exact match
    // further on.
    for (const auto& entry : folder->second.files)
        if (SameTextIgnoringCase(entry.name, file.leaf)) return &entry;
    return nullptr;
}

// The cast is sound because this method is not const, so the file found is not a const object.
MemoryFileSystem::File* MemoryFileSystem::Resolve(const FilePath& file) { return const_cast<File*>(Find(file)); }

// Adds a file in a given state, creating the folder if needed. It never replaces: a name that is
// unsafe, or taken in any letter case, gives false and changes nothing.
bool MemoryFileSystem::Put(const FolderPath& folder, const std::string& name, std::vector<std::uint8_t> bytes,
                           MemoryFileState state) {
    if (IsUnsafeComponent(name) || Find(In(folder, name))) return false;
    FolderOf(folder).files.push_back(File{name, std::move(bytes), state, ++lastNumber_, 0});
    return true;
}

std::map<std::string, std::vector<std::uint8_t>> MemoryFileSystem::FilesBelow(const FolderPath& folder) const {
    const std::string key = KeyOf(folder);
    const std::size_t depth = folder.folders.size();
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& [folderKey, below] : folders_) {
        // The slash keeps a sibling out: for the key "/data/a", "/data/a/b" is below it but
        // "/data/ab" is not.
        if (folderKey != key && !folderKey.starts_with(key + "/")) continue;
        std::string prefix;
        bool beside = false;  // reached through "..": not below it
        // Names are given relative to the folder asked for: with depth 1, a path of "in", "day"
        // and the file "x.dta" give "day/x.dta".
        for (std::size_t i = depth; i < below.path.size(); ++i) {
            beside = beside || below.path[i] == kParentFolder;
            prefix += below.path[i] + "/";
        }
        if (beside) continue;
        for (const File& file : below.files) files[prefix + file.name] = file.bytes;
    }
    return files;
}

IoStatus MemoryFileSystem::Open(const FilePath& path, OpenMode mode, std::unique_ptr<ReadableFile>* opened) {
    const File* file = Resolve(path);
    if (!file) return IoStatus::Failed(IoCondition::NotFound);
    // The state matters only together with the mode: a Locked file still opens with
    // ReadWriteShared, and a ReadOnly one with ReadExclusive.
    if (mode == OpenMode::ReadExclusive && file->state == MemoryFileState::Locked) return IoStatus::Failed(IoCondition::Locked);
    if (mode == OpenMode::ReadWriteShared && file->state == MemoryFileState::ReadOnly) return IoStatus::Failed(IoCondition::AccessDenied);
    *opened = std::make_unique<MemoryReader>(file->bytes, IdentityOf(*file), openFiles_);
    return IoStatus::Ok();
}

IoStatus MemoryFileSystem::LookForFile(const FilePath& file, bool* exists) {
    *exists = Resolve(file) != nullptr;
    return IoStatus::Ok();
}

// A missing file is no failure: the status is Ok and the identity empty.
IoStatus MemoryFileSystem::Identify(const FilePath& path, std::optional<FileIdentity>* identity) {
    const File* file = Resolve(path);
    *identity = file ? std::optional(IdentityOf(*file)) : std::nullopt;
    return IoStatus::Ok();
}

IoStatus MemoryFileSystem::LookForFolder(const FolderPath& folder, bool* exists) {
    *exists = folders_.count(KeyOf(folder)) > 0;
    return IoStatus::Ok();
}

// A rewrite, as the real one makes it, is a new file under the old name.
IoStatus MemoryFileSystem::WriteFile(const FilePath& path, std::span<const std::uint8_t> data) {
    if (IsUnsafeComponent(path.leaf)) return IoStatus::NameRefused();
    // An existing file keeps its stored spelling and its state, whatever letter case the path
    // uses. Only Locked refuses the write.
    if (File* file = Resolve(path)) {
        if (file->state == MemoryFileState::Locked) return IoStatus::Failed(IoCondition::Locked);
        file->bytes.assign(data.begin(), data.end());
        file->number = ++lastNumber_;
        ++file->writes;
        return IoStatus::Ok();
    }
    FolderOf(path.folder).files.push_back(File{path.leaf, {data.begin(), data.end()}, MemoryFileState::Present,
                                               ++lastNumber_, 0});
    return IoStatus::Ok();
}

// The identity and name in the result are the source's, taken before the write; the target gets a
// new number of its own.
CopyResult MemoryFileSystem::CopyFile(const FilePath& source, const FilePath& target) {
    const File* from = Resolve(source);
    if (!from) return {CopyOutcome::SourceMissing, IoStatus::Failed(IoCondition::NotFound)};
    if (from->state == MemoryFileState::Locked) return {CopyOutcome::Failed, IoStatus::Failed(IoCondition::Locked)};
    const std::vector<std::uint8_t> bytes = from->bytes;  // adding the target may move the source
    const std::string sourceName = from->name;
    const FileIdentity identity = IdentityOf(*from);
    FilePath named = target;
    // When both leaves are the same but for letter case, a new target takes the spelling stored
    // for the source, not the one asked for. A target already there keeps its own, since WriteFile
    // finds it in any case.
    if (SameTextIgnoringCase(target.leaf, source.leaf)) named.leaf = sourceName;
    if (IoStatus status = WriteFile(named, bytes); !status.ok()) return {CopyOutcome::Failed, status};
    CopyResult result;
    result.identity = identity;
    result.actualName = sourceName;
    return result;
}

// The link is a copy with its own number, so a later write to one name does not show under the
// other.
IoStatus MemoryFileSystem::LinkFile(const FilePath& existing, const FilePath& link) {
    const CopyResult copied = CopyFile(existing, link);
    return copied.outcome == CopyOutcome::Copied ? IoStatus::Ok() : copied.status;
}

IoStatus MemoryFileSystem::DeleteFile(const FilePath& path) {
    File* file = Resolve(path);
    if (!file) return IoStatus::Failed(IoCondition::NotFound);
    if (file->state == MemoryFileState::Locked) return IoStatus::Failed(IoCondition::Locked);
    auto& files = FolderOf(path.folder).files;
    // Resolve's pointer lies in this same vector, so its distance from the start is the index to
    // erase.
    files.erase(files.begin() + (file - files.data()));
    return IoStatus::Ok();
}

IoStatus MemoryFileSystem::CreateFolder(const FolderPath& folder) {
    FolderOf(folder);
    return IoStatus::Ok();
}

IoStatus MemoryFileSystem::List(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) {
    names->clear();
    auto found = folders_.find(KeyOf(folder));
    // A missing folder lists as empty, not as a failure.
    if (found == folders_.end()) return IoStatus::Ok();
    for (const auto& file : found->second.files)
        if (file.name[0] != '.' && pattern.Matches(file.name)) names->push_back(file.name);
    return IoStatus::Ok();
}

IoStatus MemoryFileSystem::ListEntries(const FolderPath& folder, const NamePattern& pattern,
                                      std::vector<std::string>* names) {
    if (IoStatus status = List(folder, pattern, names); !status.ok()) return status;
    const std::string key = KeyOf(folder);
    for (const auto& [folderKey, below] : folders_) {
        // Only direct subfolders: when listing a path of one name, a path of two names is taken
        // and one of three is not. Files come first in the result, then folders in key order.
        if (!folderKey.starts_with(key + "/") || below.path.size() != folder.folders.size() + 1) continue;
        const std::string& name = below.path.back();
        if (name.front() != '.' && name != kParentFolder && pattern.Matches(name)) names->push_back(name);
    }
    return IoStatus::Ok();
}

IoStatus MemoryFileSystem::Sync(const FolderPath&) { return IoStatus::Ok(); }

// Looks in this folder alone, not below it, and removes temporary names whatever their state.
IoStatus MemoryFileSystem::RemoveLeftovers(const FolderPath& folder) {
    auto found = folders_.find(KeyOf(folder));
    if (found != folders_.end())
        std::erase_if(found->second.files, [](const File& file) { return IsTemporaryName(file.name); });
    return IoStatus::Ok();
}

}  // namespace vardeck
