#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vardeck {

// How a file of the memory file system is served.
enum class MemoryFileState {
    Present,
    Locked,    // another process holds a lock: share-denying opens fail as Locked
    ReadOnly,  // opens for writing fail as AccessDenied
};

// A file system held in memory, for the tests and fuzzers that need no real
// disk. It keeps the rules of the real one that the program relies on: names
// resolve exact first, then without regard to ASCII letter case; an unsafe
// leaf names no file; a listing gives ordinary files (no leading ".") in the
// order they were created; a file is identified by a number of its own and a
// count of its writes, so a file written or made anew is another file to an
// identity check. It has no second names (a copy stands in for one), no locks
// of its own and no flush to wait for, and writes no temporaries of its own. A copy of it is a separate file system.
class MemoryFileSystem : public FileSystem {
public:
    struct File {
        std::string name;
        std::vector<std::uint8_t> bytes;
        MemoryFileState state = MemoryFileState::Present;
        std::uint64_t number = 0;  // the file's own, as an inode
        std::int64_t writes = 0;
    };

    MemoryFileSystem() = default;
    MemoryFileSystem(const MemoryFileSystem& other);
    MemoryFileSystem& operator=(const MemoryFileSystem& other);

    // Adds a file; false (and nothing added) when the leaf is unsafe or a file
    // of that name, in any letter case, exists already.
    bool Put(const FolderPath& folder, const std::string& name, std::vector<std::uint8_t> bytes,
             MemoryFileState state = MemoryFileState::Present);
    // The file a name resolves to, or null.
    const File* Find(const FilePath& file) const;
    // Every file of the folder and of the folders below it, by their names
    // below it joined by "/" (the folders as first named), in no set order.
    std::map<std::string, std::vector<std::uint8_t>> FilesBelow(const FolderPath& folder) const;
    // Files opened and not yet closed: every reader must close what it opens.
    int OpenFiles() const { return *openFiles_; }

    IoStatus Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) override;
    std::unique_ptr<FilesAhead> OpenAhead(std::span<const FilePath> files, OpenMode mode, std::size_t) override {
        return OpensOneByOne(files, mode);
    }
    IoStatus LookForFile(const FilePath& file, bool* exists) override;
    IoStatus Identify(const FilePath& file, std::optional<FileIdentity>* identity) override;
    std::vector<Identified> IdentifyAll(std::span<const FilePath> files) override { return IdentifiesOneByOne(files); }
    IoStatus LookForFolder(const FolderPath& folder, bool* exists) override;
    IoStatus WriteFile(const FilePath& file, std::span<const std::uint8_t> data) override;
    IoStatus WriteFileIfSame(const FilePath& file, std::span<const std::uint8_t> data,
                             const std::optional<FileIdentity>& expected, FileIdentity* written) override {
        return WriteFileIfSameByLooking(file, data, expected, written);
    }
    CopyResult CopyFile(const FilePath& source, const FilePath& target) override;
    IoStatus LinkFile(const FilePath& existing, const FilePath& link) override;
    // Each through LinkFile above.
    std::unique_ptr<LinkQueue> StartLinking() override { return LinksWhenTaken(); }
    std::unique_ptr<CopyBatch> StartCopyBatch() override { return CopiesOneByOne(); }
    std::unique_ptr<CopyBatch> StartCopyBackBatch() override { return CopiesOneByOne(); }
    std::unique_ptr<WriteBatch> StartWriteBatch() override { return nullptr; }
    IoStatus DeleteFile(const FilePath& file) override;
    IoStatus DeleteFileIfSame(const FilePath& file, const FileIdentity& expected) override {
        return DeleteFileIfSameByLooking(file, expected);
    }
    void DeletionsToCome(std::span<const FilePath>) override {}
    IoStatus CreateFolder(const FolderPath& folder) override;
    IoStatus List(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) override;
    // The files and the sub-folders.
    IoStatus ListEntries(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) override;
    IoStatus Sync(const FolderPath& folder) override;
    IoStatus FreeSpace(const FolderPath&, std::uint64_t* bytes, std::uint64_t* blockSize) override {
        *bytes = UINT64_MAX;
        *blockSize = 1;
        return IoStatus::Ok();
    }
    // No other program opens these files.
    IoStatus HoldUntilReplaced(const FilePath&, const FileIdentity&) override { return IoStatus::Ok(); }
    // The temporaries a write cut short left behind (the fault file system's crashes leave them).
    IoStatus RemoveLeftovers(const FolderPath& folder) override;
    IoStatus LockFolder(const FolderPath&, std::unique_ptr<FolderLock>* lock) override {
        lock->reset();
        return IoStatus::Ok();
    }

protected:
    void BeginFolderSession() override {}
    void EndFolderSession() override {}

private:
    struct Folder {
        std::vector<std::string> path;  // the folders below the base, as first named
        std::vector<File> files;
    };

    static std::string KeyOf(const FolderPath& folder);
    File* Resolve(const FilePath& file);
    Folder& FolderOf(const FolderPath& folder);
    static FileIdentity IdentityOf(const File& file);

    std::map<std::string, Folder> folders_;
    std::uint64_t lastNumber_ = 0;
    std::shared_ptr<int> openFiles_ = std::make_shared<int>(0);
};

}  // namespace vardeck
