/*
 * Hands calls to a wrapped file system and gives back its status, results and out-parameters
 * untouched. The wrapper adds no state beyond a reference to the inner file system, so wrappers
 * can be stacked, with a call passing from the outermost inwards until one answers it. Calls are
 * forwarded singly: an override of one is not consulted when the inner file system does the same
 * work through another, which matters for the grouped calls and the batches.
 */
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vardeck {

// Passes every call on to another file system. A file system that wraps
// another derives from this one and overrides only what it changes, so that
// a call added to FileSystem reaches the inner one through every wrapper
// (this is the one place that lists every call). A wrapper that changes Open
// should open ahead with OpensOneByOne, so that its Open sees every file.
class ForwardingFileSystem : public FileSystem {
public:
    explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

    // An override that lets the call go on should do so through inner(), since a plain Open(...)
    // there would call itself.
    IoStatus Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) override {
        return inner_.Open(file, mode, opened);
    }
    // Goes straight to the inner file system, so files opened ahead do not pass through an Open
    // overridden in a derived class.
    std::unique_ptr<FilesAhead> OpenAhead(std::span<const FilePath> files, OpenMode mode, std::size_t headBytes) override {
        return inner_.OpenAhead(files, mode, headBytes);
    }
    IoStatus LookForFile(const FilePath& file, bool* exists) override { return inner_.LookForFile(file, exists); }
    IoStatus Identify(const FilePath& file, std::optional<FileIdentity>* identity) override {
        return inner_.Identify(file, identity);
    }
    // Does not come back through Identify: a wrapper that changes identities has to override both.
    std::vector<Identified> IdentifyAll(std::span<const FilePath> files) override { return inner_.IdentifyAll(files); }
    IoStatus LookForFolder(const FolderPath& folder, bool* exists) override {
        return inner_.LookForFolder(folder, exists);
    }
    IoStatus WriteFile(const FilePath& file, std::span<const std::uint8_t> data) override {
        return inner_.WriteFile(file, data);
    }
    IoStatus WriteFileIfSame(const FilePath& file, std::span<const std::uint8_t> data,
                             const std::optional<FileIdentity>& expected, FileIdentity* written) override {
        return inner_.WriteFileIfSame(file, data, expected, written);
    }
    CopyResult CopyFile(const FilePath& source, const FilePath& target) override {
        return inner_.CopyFile(source, target);
    }
    IoStatus LinkFile(const FilePath& existing, const FilePath& link) override { return inner_.LinkFile(existing, link); }
    std::unique_ptr<LinkQueue> StartLinking() override { return inner_.StartLinking(); }
    // The batch belongs to the inner file system and its copies never reach CopyFile of the
    // wrapper. A wrapper that must see them wraps the returned batch, as HookCopyBatch does.
    std::unique_ptr<CopyBatch> StartCopyBatch() override { return inner_.StartCopyBatch(); }
    std::unique_ptr<CopyBatch> StartCopyBackBatch() override { return inner_.StartCopyBackBatch(); }
    // May be null where the inner file system has no write batches; the null is passed on for the
    // caller to handle.
    std::unique_ptr<WriteBatch> StartWriteBatch() override { return inner_.StartWriteBatch(); }
    IoStatus DeleteFile(const FilePath& file) override { return inner_.DeleteFile(file); }
    // Separate from DeleteFile: overriding one leaves the other going directly to the inner file
    // system.
    IoStatus DeleteFileIfSame(const FilePath& file, const FileIdentity& expected) override {
        return inner_.DeleteFileIfSame(file, expected);
    }
    void DeletionsToCome(std::span<const FilePath> files) override { inner_.DeletionsToCome(files); }
    IoStatus CreateFolder(const FolderPath& folder) override { return inner_.CreateFolder(folder); }
    IoStatus List(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) override {
        return inner_.List(folder, pattern, names);
    }
    IoStatus ListEntries(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) override {
        return inner_.ListEntries(folder, pattern, names);
    }
    IoStatus Sync(const FolderPath& folder) override { return inner_.Sync(folder); }
    IoStatus FreeSpace(const FolderPath& folder, std::uint64_t* bytes, std::uint64_t* blockSize) override {
        return inner_.FreeSpace(folder, bytes, blockSize);
    }
    IoStatus HoldUntilReplaced(const FilePath& file, const FileIdentity& identity) override {
        return inner_.HoldUntilReplaced(file, identity);
    }
    IoStatus RemoveLeftovers(const FolderPath& folder) override { return inner_.RemoveLeftovers(folder); }
    IoStatus LockFolder(const FolderPath& folder, std::unique_ptr<FolderLock>* lock) override {
        return inner_.LockFolder(folder, lock);
    }

protected:
    // A FolderSession on the wrapper thereby begins and ends one on the inner file system. An
    // override of either has to keep calling on, or the inner one sees a begin without its end.
    void BeginFolderSession() override { inner_.BeginFolderSession(); }
    void EndFolderSession() override { inner_.EndFolderSession(); }

    FileSystem& inner() { return inner_; }

private:
    // Not owned: the inner file system has to outlive the wrapper.
    FileSystem& inner_;
};

}  // namespace vardeck
