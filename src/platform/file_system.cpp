#include "platform/file_system.h"

#include <cerrno>

namespace vardeck {
namespace {

class ImmediateCopyBatch : public CopyBatch {
public:
    explicit ImmediateCopyBatch(FileSystem& fs) : fs_(fs) {}
    CopyResult Copy(const FilePath& source, const FilePath& target) override { return fs_.CopyFile(source, target); }
    IoStatus Finish() override { return IoStatus::Ok(); }

private:
    FileSystem& fs_;
};

}  // namespace

IoStatus FileSystem::Identify(const FilePath& file, std::optional<FileIdentity>* identity) {
    identity->reset();
    std::unique_ptr<ReadableFile> opened;
    const IoStatus status = Open(file, OpenMode::ReadWriteShared, &opened);
    if (status.error == ENOENT) return IoStatus::Ok();
    if (!status.ok()) return status;
    *identity = opened->Identity();
    return IoStatus::Ok();
}

IoStatus FileSystem::LinkFile(const FilePath& existing, const FilePath& link) {
    if (FileExists(link)) return {EEXIST};
    const CopyResult copied = CopyFile(existing, link);
    if (copied.outcome == CopyOutcome::SourceMissing) return {ENOENT};
    return {copied.error};
}

std::unique_ptr<CopyBatch> FileSystem::StartCopyBatch() { return std::make_unique<ImmediateCopyBatch>(*this); }

}  // namespace vardeck
