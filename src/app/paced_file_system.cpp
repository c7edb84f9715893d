#include "app/paced_file_system.h"

namespace vardeck {
namespace {

// A batch lives no longer than the file system that started it, so it can
// share that file system's step.
class PacedCopyBatch : public CopyBatch {
public:
    PacedCopyBatch(std::unique_ptr<CopyBatch> inner, const std::function<void()>& betweenSteps)
        : inner_(std::move(inner)), betweenSteps_(betweenSteps) {}

    CopyResult Copy(const FilePath& source, const FilePath& target) override {
        if (betweenSteps_) betweenSteps_();
        return inner_->Copy(source, target);
    }

    IoStatus Finish() override {
        if (betweenSteps_) betweenSteps_();
        return inner_->Finish();
    }

    std::vector<FilePath> TakeLeftOut() override { return inner_->TakeLeftOut(); }

private:
    std::unique_ptr<CopyBatch> inner_;
    const std::function<void()>& betweenSteps_;
};

class PacedWriteBatch : public WriteBatch {
public:
    PacedWriteBatch(std::unique_ptr<WriteBatch> inner, const std::function<void()>& betweenSteps)
        : inner_(std::move(inner)), betweenSteps_(betweenSteps) {}

    IoStatus Write(const FilePath& file, std::span<const std::uint8_t> data, const std::optional<FileIdentity>* expected,
                   FileIdentity* staged) override {
        Step();
        return inner_->Write(file, data, expected, staged);
    }

    IoStatus Delete(const FilePath& file, const FileIdentity& expected) override {
        Step();
        return inner_->Delete(file, expected);
    }

    void Flush() override {
        Step();
        inner_->Flush();
    }

    IoStatus MakeNext() override {
        Step();
        return inner_->MakeNext();
    }

    void SkipNext() override { inner_->SkipNext(); }
    bool Done() const override { return inner_->Done(); }

private:
    void Step() const {
        if (betweenSteps_) betweenSteps_();
    }

    std::unique_ptr<WriteBatch> inner_;
    const std::function<void()>& betweenSteps_;
};

}  // namespace

IoStatus PacedFileSystem::Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) {
    Step();
    return inner_.Open(file, mode, opened);
}

bool PacedFileSystem::FileExists(const FilePath& file) {
    Step();
    return inner_.FileExists(file);
}

IoStatus PacedFileSystem::Identify(const FilePath& file, std::optional<FileIdentity>* identity) {
    Step();
    return inner_.Identify(file, identity);
}

IoStatus PacedFileSystem::LinkFile(const FilePath& existing, const FilePath& link) {
    Step();
    return inner_.LinkFile(existing, link);
}

IoStatus PacedFileSystem::WriteFileIfSame(const FilePath& file, std::span<const std::uint8_t> data,
                                          const std::optional<FileIdentity>& expected, FileIdentity* written) {
    Step();
    return inner_.WriteFileIfSame(file, data, expected, written);
}

IoStatus PacedFileSystem::DeleteFileIfSame(const FilePath& file, const FileIdentity& expected) {
    Step();
    return inner_.DeleteFileIfSame(file, expected);
}

bool PacedFileSystem::FolderExists(const FolderPath& folder) {
    Step();
    return inner_.FolderExists(folder);
}

IoStatus PacedFileSystem::WriteFile(const FilePath& file, std::span<const std::uint8_t> data) {
    Step();
    return inner_.WriteFile(file, data);
}

CopyResult PacedFileSystem::CopyFile(const FilePath& source, const FilePath& target) {
    Step();
    return inner_.CopyFile(source, target);
}

std::unique_ptr<CopyBatch> PacedFileSystem::StartCopyBatch() {
    Step();
    return std::make_unique<PacedCopyBatch>(inner_.StartCopyBatch(), betweenSteps_);
}

std::unique_ptr<CopyBatch> PacedFileSystem::StartCopyBackBatch() {
    Step();
    return std::make_unique<PacedCopyBatch>(inner_.StartCopyBackBatch(), betweenSteps_);
}

std::unique_ptr<WriteBatch> PacedFileSystem::StartWriteBatch() {
    Step();
    std::unique_ptr<WriteBatch> inner = inner_.StartWriteBatch();
    if (!inner) return nullptr;
    return std::make_unique<PacedWriteBatch>(std::move(inner), betweenSteps_);
}

bool PacedFileSystem::DeleteFile(const FilePath& file) {
    Step();
    return inner_.DeleteFile(file);
}

IoStatus PacedFileSystem::CreateFolder(const FolderPath& folder) {
    Step();
    return inner_.CreateFolder(folder);
}

IoStatus PacedFileSystem::List(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) {
    Step();
    return inner_.List(folder, pattern, names);
}

IoStatus PacedFileSystem::Sync(const FolderPath& folder) {
    Step();
    return inner_.Sync(folder);
}

void PacedFileSystem::ForgetListings() {
    Step();
    inner_.ForgetListings();
}

void PacedFileSystem::RemoveLeftovers(const FolderPath& folder) {
    Step();
    inner_.RemoveLeftovers(folder);
}

IoStatus PacedFileSystem::LockFolder(const FolderPath& folder, std::unique_ptr<FolderLock>* lock) {
    Step();
    return inner_.LockFolder(folder, lock);
}

}  // namespace vardeck
