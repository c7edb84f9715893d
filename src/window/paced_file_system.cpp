/*
 * Runs a callback ahead of file-system calls and then passes each call to the forwarding base
 * class. Calls that hand back an object used over several calls, such as a link queue or a copy
 * batch, return it wrapped, so that the work done through it runs the callback as well. The
 * wrappers defined here refer to the callback stored in the file system that made them, so that
 * file system must outlive them. An exception from the callback leaves before the file-system call
 * is made.
 */
#include "window/paced_file_system.h"

#include "platform/hooked_batches.h"

namespace vardeck {
namespace {

class PacedFilesAhead : public FilesAhead {
public:
    PacedFilesAhead(std::unique_ptr<FilesAhead> inner, const std::function<void()>& betweenSteps)
        : inner_(std::move(inner)), betweenSteps_(betweenSteps) {}

    IoStatus Next(std::unique_ptr<ReadableFile>* opened) override {
        // The callback comes first, so a call that then fails counts as a step too. An empty
        // std::function throws when called, hence the test.
        if (betweenSteps_) betweenSteps_();
        return inner_->Next(opened);
    }

private:
    std::unique_ptr<FilesAhead> inner_;
    // A reference, not a copy: binding it to a temporary std::function would leave it dangling
    // once the constructor returns.
    const std::function<void()>& betweenSteps_;
};

class PacedLinkQueue : public LinkQueue {
public:
    PacedLinkQueue(std::unique_ptr<LinkQueue> inner, const std::function<void()>& betweenSteps)
        : inner_(std::move(inner)), betweenSteps_(betweenSteps) {}

    void Add(const FileLink& link) override {
        if (betweenSteps_) betweenSteps_();
        inner_->Add(link);
    }
    IoStatus Take() override {
        if (betweenSteps_) betweenSteps_();
        return inner_->Take();
    }
    // Passes straight through without the callback: asking for readiness is no step, so a caller
    // that polls it does not set off the callback each time.
    bool Ready() override { return inner_->Ready(); }

private:
    std::unique_ptr<LinkQueue> inner_;
    const std::function<void()>& betweenSteps_;
};

}  // namespace

std::unique_ptr<LinkQueue> PacedFileSystem::StartLinking() {
    // Step covers the start of the queue; the wrapper covers what is added and taken later. Adding
    // two links and taking twice gives 1 + 2 + 2 = 5 callbacks.
    Step();
    return std::make_unique<PacedLinkQueue>(ForwardingFileSystem::StartLinking(), betweenSteps_);
}

IoStatus PacedFileSystem::Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) {
    Step();
    // The qualified name picks the base class's version; a plain Open would call this override
    // again without end.
    return ForwardingFileSystem::Open(file, mode, opened);
}

std::unique_ptr<FilesAhead> PacedFileSystem::OpenAhead(std::span<const FilePath> files, OpenMode mode,
                                                       std::size_t headBytes) {
    // One step for the whole span, whatever its length; after that each Next adds its own.
    Step();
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
    // Step has already run once by the time the batch is made; the hook adds the callback to the
    // batch's own calls.
    return HookCopyBatch(ForwardingFileSystem::StartCopyBatch(), betweenSteps_, HookedCalls::EveryStep);
}

std::unique_ptr<CopyBatch> PacedFileSystem::StartCopyBackBatch() {
    Step();
    return HookCopyBatch(ForwardingFileSystem::StartCopyBackBatch(), betweenSteps_, HookedCalls::EveryStep);
}

std::unique_ptr<WriteBatch> PacedFileSystem::StartWriteBatch() {
    Step();
    return HookWriteBatch(ForwardingFileSystem::StartWriteBatch(), betweenSteps_, HookedCalls::EveryStep);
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
    return ForwardingFileSystem::LockFolder(folder, lock);
}

void PacedFileSystem::BeginFolderSession() {
    Step();
    ForwardingFileSystem::BeginFolderSession();
}

}  // namespace vardeck
