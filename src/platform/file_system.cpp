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

// Without a way to hold the file while it is compared and changed, the
// comparison comes just before the change; the real file system does better.
IoStatus FileSystem::WriteFileIfSame(const FilePath& file, std::span<const std::uint8_t> data,
                                     const std::optional<FileIdentity>& expected, FileIdentity* written) {
    std::optional<FileIdentity> now;
    if (IoStatus status = Identify(file, &now); !status.ok()) return status;
    if (now != expected) return {ESTALE};
    if (IoStatus status = WriteFile(file, data); !status.ok()) return status;
    if (IoStatus status = Identify(file, &now); !status.ok()) return status;
    *written = now.value_or(FileIdentity{});
    return IoStatus::Ok();
}

IoStatus FileSystem::DeleteFileIfSame(const FilePath& file, const FileIdentity& expected) {
    std::optional<FileIdentity> now;
    if (IoStatus status = Identify(file, &now); !status.ok()) return status;
    if (!now) return {ENOENT};
    if (*now != expected) return {ESTALE};
    return DeleteFile(file) ? IoStatus::Ok() : IoStatus{EIO};
}

std::unique_ptr<CopyBatch> FileSystem::StartCopyBatch() { return std::make_unique<ImmediateCopyBatch>(*this); }

std::unique_ptr<CopyBatch> FileSystem::StartCopyBackBatch() { return std::make_unique<ImmediateCopyBatch>(*this); }

}  // namespace vardeck
