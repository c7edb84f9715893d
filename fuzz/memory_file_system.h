#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vardeck::fuzz {

// How a file of the fuzz input is served.
enum class FileState {
    Present,
    Locked,    // another process holds a lock: share-denying opens fail with EWOULDBLOCK
    ReadOnly,  // opens for writing fail with EACCES
};

// A file system held in memory that serves the few files a fuzz input
// describes. It keeps the rules of the real one that the readers rely on:
// names resolve exact first, then without regard to ASCII letter case; an
// unsafe leaf names no file; a listing gives ordinary files (no leading ".")
// in the order they were created.
class MemoryFileSystem : public FileSystem {
public:
    struct File {
        std::string name;
        std::vector<std::uint8_t> bytes;
        FileState state = FileState::Present;
    };

    // Adds a file; false (and nothing added) when the leaf is unsafe or a file
    // of that name, in any letter case, exists already.
    bool Put(const FolderPath& folder, const std::string& name, std::vector<std::uint8_t> bytes,
             FileState state = FileState::Present);
    // The file a name resolves to, or null.
    const File* Find(const FilePath& file) const;
    // Files opened and not yet closed: every reader must close what it opens.
    int OpenFiles() const { return *openFiles_; }

    IoStatus Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) override;
    std::unique_ptr<FilesAhead> OpenAhead(std::span<const FilePath> files, OpenMode mode, std::size_t) override {
        return OpensOneByOne(files, mode);
    }
    IoStatus LookForFile(const FilePath& file, bool* exists) override;
    IoStatus Identify(const FilePath& file, std::optional<FileIdentity>* identity) override {
        return IdentifyByOpening(file, identity);
    }
    std::vector<Identified> IdentifyAll(std::span<const FilePath> files) override { return IdentifiesOneByOne(files); }
    IoStatus LookForFolder(const FolderPath& folder, bool* exists) override;
    IoStatus WriteFile(const FilePath& file, std::span<const std::uint8_t> data) override;
    IoStatus WriteFileIfSame(const FilePath& file, std::span<const std::uint8_t> data,
                             const std::optional<FileIdentity>& expected, FileIdentity* written) override {
        return WriteFileIfSameByLooking(file, data, expected, written);
    }
    CopyResult CopyFile(const FilePath& source, const FilePath& target) override;
    // Memory has no second names: a copy stands in for one.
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
    IoStatus Sync(const FolderPath& folder) override;
    IoStatus FreeSpace(const FolderPath&, std::uint64_t* bytes, std::uint64_t* blockSize) override {
        *bytes = UINT64_MAX;
        *blockSize = 1;
        return IoStatus::Ok();
    }
    IoStatus RemoveLeftovers(const FolderPath&) override { return IoStatus::Ok(); }
    IoStatus LockFolder(const FolderPath&, std::unique_ptr<FolderLock>* lock) override {
        lock->reset();
        return IoStatus::Ok();
    }

protected:
    void BeginFolderSession() override {}
    void EndFolderSession() override {}

private:
    using Folder = std::vector<File>;

    static std::string KeyOf(const FolderPath& folder);
    File* Resolve(const FilePath& file);

    std::map<std::string, Folder> folders_;
    std::shared_ptr<int> openFiles_ = std::make_shared<int>(0);
};

}  // namespace vardeck::fuzz
