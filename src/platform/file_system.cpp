/*
 * Fallback ways for a FileSystem to do grouped and conditional work through its plain calls: Open,
 * Identify, CopyFile, LinkFile, WriteFile and DeleteFile. The three local classes refer back to
 * the file system that made them, so it must outlive them. Links and opens wait until their result
 * is asked for, and copies are made at once, so an error surfaces at the call it belongs to. The
 * conditional write and delete look first and act in a separate step.
 */
#include "platform/file_system.h"

#include <deque>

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

class LinkedWhenTaken : public LinkQueue {
public:
    explicit LinkedWhenTaken(FileSystem& fs) : fs_(fs) {}
    void Add(const FileLink& link) override { links_.push_back(link); }
    IoStatus Take() override {
        // Taken off the queue before the attempt, so a failed link is not tried again. There must
        // be an untaken link: front() of an empty deque is undefined.
        const FileLink link = std::move(links_.front());
        links_.pop_front();
        return fs_.LinkFile(link.existing, link.link);
    }

private:
    FileSystem& fs_;
    std::deque<FileLink> links_;
};

class OpenedWhenAsked : public FilesAhead {
public:
    OpenedWhenAsked(FileSystem& fs, std::span<const FilePath> files, OpenMode mode)
        : fs_(fs), files_(files), mode_(mode) {}

    IoStatus Next(std::unique_ptr<ReadableFile>* opened) override {
        // Past the end of the list the call fails and leaves *opened as it was.
        if (next_ == files_.size()) return IoStatus::Failed(IoCondition::Other);
        // The position advances even when Open fails: if the second of three files is missing, the
        // next call still gives the third.
        return fs_.Open(files_[next_++], mode_, opened);
    }

private:
    FileSystem& fs_;
    std::span<const FilePath> files_;
    OpenMode mode_;
    std::size_t next_ = 0;
};

}  // namespace

IoStatus FilesAhead::NextClosed(FileIdentity* identity) {
    std::unique_ptr<ReadableFile> opened;
    const IoStatus status = Next(&opened);
    // With no file opened, *identity keeps what the caller had in it.
    if (opened) *identity = opened->Identity();
    return status;
}

IoStatus FileSystem::IdentifyByOpening(const FilePath& file, std::optional<FileIdentity>* identity) {
    identity->reset();
    std::unique_ptr<ReadableFile> opened;
    const IoStatus status = Open(file, OpenMode::ReadWriteShared, &opened);
    // Absence is an answer here, not an error: the identity stays empty from the reset above.
    if (status.Is(IoCondition::NotFound)) return IoStatus::Ok();
    if (!status.ok()) return status;
    *identity = opened->Identity();
    return IoStatus::Ok();
}

IoStatus FileSystem::WriteFileIfSameByLooking(const FilePath& file, std::span<const std::uint8_t> data,
                                              const std::optional<FileIdentity>& expected, FileIdentity* written) {
    std::optional<FileIdentity> now;
    if (IoStatus status = Identify(file, &now); !status.ok()) return status;
    // Two empty optionals are equal, so expecting no file passes only when none is there.
    if (now != expected) return IoStatus::Failed(IoCondition::Changed);
    if (IoStatus status = WriteFile(file, data); !status.ok()) return status;
    // WriteFile gives back no identity, so the new one has to be looked up.
    if (IoStatus status = Identify(file, &now); !status.ok()) return status;
    *written = now.value_or(FileIdentity{});
    return IoStatus::Ok();
}

IoStatus FileSystem::DeleteFileIfSameByLooking(const FilePath& file, const FileIdentity& expected) {
    std::optional<FileIdentity> now;
    if (IoStatus status = Identify(file, &now); !status.ok()) return status;
    if (!now) return IoStatus::Failed(IoCondition::NotFound);
    if (*now != expected) return IoStatus::Failed(IoCondition::Changed);
    // A failure of DeleteFile itself is reported as Other, whatever its own condition was.
    return DeleteFile(file).ok() ? IoStatus::Ok() : IoStatus::Failed(IoCondition::Other);
}

std::unique_ptr<CopyBatch> FileSystem::CopiesOneByOne() { return std::make_unique<ImmediateCopyBatch>(*this); }

std::vector<Identified> FileSystem::IdentifiesOneByOne(std::span<const FilePath> files) {
    std::vector<Identified> found(files.size());
    // A failure stays in its own slot, and the files after it are still identified.
    for (std::size_t i = 0; i < files.size(); ++i) found[i].status = Identify(files[i], &found[i].identity);
    return found;
}

std::unique_ptr<LinkQueue> FileSystem::LinksWhenTaken() { return std::make_unique<LinkedWhenTaken>(*this); }

std::unique_ptr<FilesAhead> FileSystem::OpensOneByOne(std::span<const FilePath> files, OpenMode mode) {
    return std::make_unique<OpenedWhenAsked>(*this, files, mode);
}

}  // namespace vardeck
