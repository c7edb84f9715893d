/*
 * Gives a callback a turn before file operations are passed on to the underlying file system, so
 * that other work can go on during a long sequence of them. Batches and read-ahead objects are
 * called directly by their users, bypassing the file system, so they are wrapped as well and take
 * turns of their own. The wrappers share the file system's callback by reference and must not
 * outlive it. The turn comes first: if the callback throws, the operation has not begun.
 */
#include "app/paced_file_system.h"

namespace vardeck {
namespace {

// A batch lives no longer than the file system that started it, so it can
// share that file system's step.
class PacedCopyBatch : public CopyBatch {
public:
    // Only a reference to the callback is kept, so it must be a function that outlives the batch,
    // never a temporary.
    PacedCopyBatch(std::unique_ptr<CopyBatch> inner, const std::function<void()>& betweenSteps)
        : inner_(std::move(inner)), betweenSteps_(betweenSteps) {}

    CopyResult Copy(const FilePath& source, const FilePath& target) override {
        // Calling an empty std::function throws std::bad_function_call, so an unset callback is
        // skipped and the copy goes ahead without a turn.
        if (betweenSteps_) betweenSteps_();
        return inner_->Copy(source, target);
    }

    CopyResult CopyBeforeDeleting(const FilePath& source, const FilePath& target) override {
        if (betweenSteps_) betweenSteps_();
        return inner_->CopyBeforeDeleting(source, target);
    }

    IoStatus Finish() override {
        if (betweenSteps_) betweenSteps_();
        return inner_->Finish();
    }

    // Passed straight on without a turn, unlike the copies and Finish.
    std::vector<FilePath> TakeLeftOut() override { return inner_->TakeLeftOut(); }

private:
    std::unique_ptr<CopyBatch> inner_;
    const std::function<void()>& betweenSteps_;
};

class PacedWriteBatch : public WriteBatch {
public:
    PacedWriteBatch(std::unique_ptr<WriteBatch> inner, const std::function<void()>& betweenSteps)
        : inner_(std::move(inner)), betweenSteps_(betweenSteps) {}

    // Both pointers are handed on untouched, so a null expected stays distinct from one that
    // points to an empty optional.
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

    // Each call takes one turn, so a caller that loops until Done lets the callback run between
    // items. SkipNext and Done take none.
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

class PacedFilesAhead : public FilesAhead {
public:
    PacedFilesAhead(std::unique_ptr<FilesAhead> inner, const std::function<void()>& betweenSteps)
        : inner_(std::move(inner)), betweenSteps_(betweenSteps) {}

    // The opened file is handed over unwrapped, so later reads from it do not reach the callback.
    IoStatus Next(std::unique_ptr<ReadableFile>* opened) override {
        if (betweenSteps_) betweenSteps_();
        return inner_->Next(opened);
    }

private:
    std::unique_ptr<FilesAhead> inner_;
    const std::function<void()>& betweenSteps_;
};

}  // namespace

IoStatus PacedFileSystem::Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) {
    Step();
    // The qualified name calls the base class version; an unqualified call would come back to this
    // override and never end.
    return ForwardingFileSystem::Open(file, mode, opened);
}

std::unique_ptr<FilesAhead> PacedFileSystem::OpenAhead(std::span<const FilePath> files, OpenMode mode,
                                                       std::size_t headBytes) {
    Step();
    // Opening takes one turn and each Next another: three files fetched with three calls make four
    // turns in all.
    return std::make_unique<PacedFilesAhead>(ForwardingFileSystem::OpenAhead(files, mode, headBytes),
                                             betweenSteps_);
}

IoStatus PacedFileSystem::LookForFile(const FilePath& file, bool* exists) {
    Step();
    return ForwardingFileSystem::LookForFile(file, exists);
}

IoStatus PacedFileSystem::Identify(const FilePath& file, std::optional<FileIdentity>* identity) {
    Step();
    return ForwardingFileSystem::Identify(file, identity);
}

IoStatus PacedFileSystem::LookForFolder(const FolderPath& folder, bool* exists) {
    Step();
    return ForwardingFileSystem::LookForFolder(folder, exists);
}

IoStatus PacedFileSystem::WriteFile(const FilePath& file, std::span<const std::uint8_t> data) {
    Step();
    return ForwardingFileSystem::WriteFile(file, data);
}

IoStatus PacedFileSystem::WriteFileIfSame(const FilePath& file, std::span<const std::uint8_t> data,
                                          const std::optional<FileIdentity>& expected, FileIdentity* written) {
    Step();
    return ForwardingFileSystem::WriteFileIfSame(file, data, expected, written);
}

CopyResult PacedFileSystem::CopyFile(const FilePath& source, const FilePath& target) {
    Step();
    return ForwardingFileSystem::CopyFile(source, target);
}

std::unique_ptr<CopyBatch> PacedFileSystem::StartCopyBatch() {
    Step();
    // The turn here covers only starting the batch; the wrapper takes the later ones, before each
    // copy and before Finish.
    return std::make_unique<PacedCopyBatch>(ForwardingFileSystem::StartCopyBatch(), betweenSteps_);
}

std::unique_ptr<CopyBatch> PacedFileSystem::StartCopyBackBatch() {
    Step();
    return std::make_unique<PacedCopyBatch>(ForwardingFileSystem::StartCopyBackBatch(), betweenSteps_);
}

std::unique_ptr<WriteBatch> PacedFileSystem::StartWriteBatch() {
    Step();
    std::unique_ptr<WriteBatch> inner = ForwardingFileSystem::StartWriteBatch();
    // A null batch is passed on as null so that the caller can still test for it. Wrapped, it
    // would look usable and crash on the first call.
    if (!inner) return nullptr;
    return std::make_unique<PacedWriteBatch>(std::move(inner), betweenSteps_);
}

IoStatus PacedFileSystem::LinkFile(const FilePath& existing, const FilePath& link) {
    Step();
    return ForwardingFileSystem::LinkFile(existing, link);
}

IoStatus PacedFileSystem::DeleteFile(const FilePath& file) {
    Step();
    return ForwardingFileSystem::DeleteFile(file);
}

IoStatus PacedFileSystem::DeleteFileIfSame(const FilePath& file, const FileIdentity& expected) {
    Step();
    return ForwardingFileSystem::DeleteFileIfSame(file, expected);
}

std::vector<IoStatus> PacedFileSystem::DeleteFilesIfSame(std::span<const ExpectedFile> files) {
    // One turn for the whole span: the callback does not run between the single files, however
    // many there are.
    Step();
    return ForwardingFileSystem::DeleteFilesIfSame(files);
}

IoStatus PacedFileSystem::CreateFolder(const FolderPath& folder) {
    Step();
    return ForwardingFileSystem::CreateFolder(folder);
}

IoStatus PacedFileSystem::List(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) {
    Step();
    return ForwardingFileSystem::List(folder, pattern, names);
}

IoStatus PacedFileSystem::Sync(const FolderPath& folder) {
    Step();
    return ForwardingFileSystem::Sync(folder);
}

IoStatus PacedFileSystem::RemoveLeftovers(const FolderPath& folder) {
    Step();
    return ForwardingFileSystem::RemoveLeftovers(folder);
}

IoStatus PacedFileSystem::LockFolder(const FolderPath& folder, std::unique_ptr<FolderLock>* lock) {
    Step();
    // The caller receives the underlying lock itself, so releasing it takes no turn.
    return ForwardingFileSystem::LockFolder(folder, lock);
}

void PacedFileSystem::BeginFolderSession() {
    Step();
    ForwardingFileSystem::BeginFolderSession();
}

}  // namespace vardeck
