#pragma once

#include <functional>
#include <memory>

#include "platform/forwarding_file_system.h"

namespace vardeck {

// Passes every call on to another file system, first calling `betweenSteps`:
// a file-system call is the step of every long command (load, run, restore),
// so the window can be kept drawn between them without the core knowing.
// Every call is a step; so is each copy of a batch, each file opened ahead
// and each link queued or taken.
class PacedFileSystem : public ForwardingFileSystem {
public:
    PacedFileSystem(FileSystem& inner, std::function<void()> betweenSteps)
        : ForwardingFileSystem(inner), betweenSteps_(std::move(betweenSteps)) {}

    IoStatus Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) override;
    std::unique_ptr<FilesAhead> OpenAhead(std::span<const FilePath> files, OpenMode mode, std::size_t headBytes) override;
    IoStatus LookForFile(const FilePath& file, bool* exists) override;
    IoStatus Identify(const FilePath& file, std::optional<FileIdentity>* identity) override;
    // Each through Identify above.
    std::vector<Identified> IdentifyAll(std::span<const FilePath> files) override { return IdentifiesOneByOne(files); }
    IoStatus LookForFolder(const FolderPath& folder, bool* exists) override;
    IoStatus WriteFile(const FilePath& file, std::span<const std::uint8_t> data) override;
    IoStatus WriteFileIfSame(const FilePath& file, std::span<const std::uint8_t> data,
                             const std::optional<FileIdentity>& expected, FileIdentity* written) override;
    CopyResult CopyFile(const FilePath& source, const FilePath& target) override;
    std::unique_ptr<CopyBatch> StartCopyBatch() override;
    std::unique_ptr<CopyBatch> StartCopyBackBatch() override;
    std::unique_ptr<WriteBatch> StartWriteBatch() override;
    IoStatus LinkFile(const FilePath& existing, const FilePath& link) override;
    // Each link added and taken is a step.
    std::unique_ptr<LinkQueue> StartLinking() override;
    IoStatus DeleteFile(const FilePath& file) override;
    IoStatus DeleteFileIfSame(const FilePath& file, const FileIdentity& expected) override;
    IoStatus CreateFolder(const FolderPath& folder) override;
    IoStatus List(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) override;
    IoStatus Sync(const FolderPath& folder) override;
    IoStatus RemoveLeftovers(const FolderPath& folder) override;
    IoStatus LockFolder(const FolderPath& folder, std::unique_ptr<FolderLock>* lock) override;

protected:
    void BeginFolderSession() override;

private:
    void Step() const {
        if (betweenSteps_) betweenSteps_();
    }

    std::function<void()> betweenSteps_;
};

}  // namespace vardeck
