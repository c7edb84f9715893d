#pragma once

#include <functional>
#include <memory>

#include "platform/file_system.h"

namespace vardeck {

// Passes every call on to another file system, first calling `betweenSteps`:
// a file-system call is the step of every long command (load, run, restore),
// so the window can be kept drawn between them without the core knowing.
// Every method of FileSystem must be passed on here, also those that have a
// default: the default would otherwise stand in for the real one's.
class PacedFileSystem : public FileSystem {
public:
    PacedFileSystem(FileSystem& inner, std::function<void()> betweenSteps)
        : inner_(inner), betweenSteps_(std::move(betweenSteps)) {}

    IoStatus Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) override;
    bool FileExists(const FilePath& file) override;
    IoStatus Identify(const FilePath& file, std::optional<FileIdentity>* identity) override;
    bool FolderExists(const FolderPath& folder) override;
    IoStatus WriteFile(const FilePath& file, std::span<const std::uint8_t> data) override;
    IoStatus WriteFileIfSame(const FilePath& file, std::span<const std::uint8_t> data,
                             const std::optional<FileIdentity>& expected, FileIdentity* written) override;
    CopyResult CopyFile(const FilePath& source, const FilePath& target) override;
    std::unique_ptr<CopyBatch> StartCopyBatch() override;
    std::unique_ptr<CopyBatch> StartCopyBackBatch() override;
    std::unique_ptr<WriteBatch> StartWriteBatch() override;
    IoStatus LinkFile(const FilePath& existing, const FilePath& link) override;
    bool DeleteFile(const FilePath& file) override;
    IoStatus DeleteFileIfSame(const FilePath& file, const FileIdentity& expected) override;
    IoStatus CreateFolder(const FolderPath& folder) override;
    IoStatus List(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) override;
    IoStatus Sync(const FolderPath& folder) override;
    void ForgetListings() override;
    void RemoveLeftovers(const FolderPath& folder) override;
    IoStatus LockFolder(const FolderPath& folder, std::unique_ptr<FolderLock>* lock) override;

private:
    void Step() const {
        if (betweenSteps_) betweenSteps_();
    }

    FileSystem& inner_;
    std::function<void()> betweenSteps_;
};

}  // namespace vardeck
