#include "platform/file_system.h"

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

std::unique_ptr<CopyBatch> FileSystem::StartCopyBatch() { return std::make_unique<ImmediateCopyBatch>(*this); }

}  // namespace vardeck
