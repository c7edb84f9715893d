#include "files/copied_files.h"

#include <algorithm>
#include <utility>

#include "db/failure.h"
#include "files/room.h"
#include "platform/identify_in_groups.h"
#include "platform/text_case.h"

namespace vardeck {
namespace {

// A hard link to a file changes its status time and nothing else.
bool SameButForStatusTime(FileIdentity a, const FileIdentity& b) {
    a.changedNs = b.changedNs;
    return a == b;
}

}  // namespace

void CopiedFiles::Copied(const FilePath& file, const FileIdentity& identity) {
    files_[keys_.KeyOf(file)] = identity;
    sizes_.push_back(identity.size);
}

void CopiedFiles::Rewritten(const FilePath& file, const FileIdentity& identity) { files_[keys_.KeyOf(file)] = identity; }

void CopiedFiles::Gone(const FilePath& file) {
    if (const std::optional<Key> key = keys_.FoundKeyOf(file)) files_.erase(*key);
}

void CopiedFiles::CopiedAsSecondName(const FilePath& file, const FolderPath& copyFolder, bool rewritten) {
    const auto recorded = files_.find(keys_.KeyOf(file));
    secondNameSizes_.push_back(recorded != files_.end() ? recorded->second.size : 0);
    secondNames_.push_back({keys_.FolderIndexOf(file.folder), keys_.FolderIndexOf(copyFolder), file.leaf, rewritten});
}

std::uint64_t CopiedFiles::RoomToCopyBackSecondNames(std::uint64_t blockSize) const {
    return RoomFor(std::vector<std::uint64_t>(secondNameSizes_.begin(), secondNameSizes_.end()), blockSize);
}

std::uint64_t CopiedFiles::RoomToCopyBackAll(std::uint64_t blockSize) const {
    return RoomFor(std::vector<std::uint64_t>(sizes_.begin(), sizes_.end()), blockSize);
}

// Through the copy, not the file's own name: a file put in its place since is
// not the one the backup holds, and its deletion must still be refused.
void CopiedFiles::ReidentifySecondNames(FileSystem& fs) {
    auto copyOf = [&](std::size_t i) { return In(keys_.Folder(secondNames_[i].copyFolder), secondNames_[i].leaf); };
    IdentifyInGroups(fs, secondNames_.size(), copyOf, [&](std::size_t i, const Identified& now) {
        // A copy that cannot be identified keeps the identity it was made with;
        // the original then no longer matches it and is not deleted.
        const SecondName& second = secondNames_[i];
        const auto recorded = files_.find(Key{second.fileFolder, FoldCase(second.leaf)});
        if (recorded == files_.end() || !now.status.ok() || !now.identity) return;
        if (second.rewritten && !SameButForStatusTime(*now.identity, recorded->second)) return;
        recorded->second = *now.identity;
    });
    secondNames_.clear();
}

std::optional<FileIdentity> CopiedFiles::Expected(const FilePath& file) const {
    const std::optional<Key> key = keys_.FoundKeyOf(file);
    if (!key) return std::nullopt;
    const auto found = files_.find(*key);
    if (found == files_.end()) return std::nullopt;
    return found->second;
}

std::string ChangedDuringRunText(const FilePath& file, const char* whatStopped) {
    return file.Display() + " changed during the run. Nothing after it was " + whatStopped +
           "; Restore brings back what was.";
}

bool DeleteCopied(FileSystem& fs, CopiedFiles* copies, const FilePath& file) {
    if (!copies) return fs.DeleteFile(file).ok();
    const std::optional<FileIdentity> expected = copies->Expected(file);
    if (!expected) {
        // Passed over as missing by the backup (or never met by it): it must still be missing.
        std::optional<FileIdentity> now;
        if (fs.Identify(file, &now).ok() && now) throw Failure(ChangedDuringRunText(file, "deleted"));
        return true;
    }
    const IoStatus status = fs.DeleteFileIfSame(file, *expected);
    if (status.Is(IoCondition::Changed)) throw Failure(ChangedDuringRunText(file, "deleted"));
    if (!status.ok() && !status.Is(IoCondition::NotFound)) return false;
    copies->Gone(file);
    return true;
}

IoStatus WriteCopied(FileSystem& fs, CopiedFiles* copies, const FilePath& file, std::span<const std::uint8_t> data) {
    if (!copies) return fs.WriteFile(file, data);
    FileIdentity written;
    const IoStatus status = fs.WriteFileIfSame(file, data, copies->Expected(file), &written);
    if (status.Is(IoCondition::Changed)) throw Failure(ChangedDuringRunText(file, "changed"));
    if (status.ok()) copies->Rewritten(file, written);
    return status;
}

}  // namespace vardeck
