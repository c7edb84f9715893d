#include "platform/win32/win32_copy_batch.h"

#include <utility>

#include "platform/text_case.h"
#include "platform/win32/win32_flush.h"

namespace vardeck {

using win32::Handle;

Win32CopyBatch::~Win32CopyBatch() {
    for (Pending& copy : pending_) Drop(copy);
}

CopyResult Win32CopyBatch::Copy(const FilePath& source, const FilePath& target) {
    IoStatus failure;
    const std::optional<Win32FileSystem::Target> from = fs_.Locate(source, &failure);
    if (!from) return {CopyOutcome::SourceMissing, IoStatus::Failed(IoCondition::NotFound)};
    Handle in;
    if (IoStatus status = fs_.OpenDenyingSharing(*from, GENERIC_READ, &in); !status.ok())
        return {status.Is(IoCondition::NotFound) ? CopyOutcome::SourceMissing : CopyOutcome::Failed, status};
    CopyResult result{CopyOutcome::Copied, IoStatus::Ok()};
    if (!win32::IdentityOf(in.get(), from->folder->volume, &result.identity)) return {CopyOutcome::Failed, win32::LastStatus()};
    result.actualName = fs_.ActualName(*from->folder, source.leaf).value_or(source.leaf);

    Win32FileSystem::Folder* folder = fs_.FolderOf(target.folder, &failure);
    if (!folder) return {CopyOutcome::Failed, failure};
    // A copy under the source's own name bears the letter case the source bears;
    // a name that exists in another letter case keeps that case.
    const std::string asked = SameTextIgnoringCase(target.leaf, source.leaf) ? result.actualName : target.leaf;
    const std::string key = folder->key + "/" + FoldCase(asked);
    // A second copy onto a name of the batch, or one held file more than a
    // batch holds, first names the copies made so far.
    if (pendingKeys_.count(key) > 0 || heldTargets_ >= kMaxHeldTargets)
        if (const IoStatus named = NameTheCopies(); !named.ok()) return {CopyOutcome::Failed, named};
    const std::optional<std::string> actual = fs_.ActualName(*folder, asked);
    const std::optional<Win32FileSystem::Target> to = fs_.Locate(In(target.folder, actual.value_or(asked)), &failure);
    if (!to) return {CopyOutcome::Failed, IoStatus::NameRefused()};
    Handle guard;
    std::optional<FileIdentity> found;
    DWORD attributes = 0;
    // No file of the name in the folder's listing: none to guard, and no look
    // at a missing name (a search of the whole folder on some systems). One
    // that another program makes and holds meanwhile fails the move.
    if (folder->listing == std::nullopt || actual)
        if (IoStatus status = fs_.GuardTarget(*to, &guard, &found, &attributes); !status.ok())
            return {CopyOutcome::Failed, status};

    Handle temporary;
    std::wstring temporaryPath;
    if (IoStatus status = fs_.CreateTemporary(*folder, &temporary, &temporaryPath); !status.ok())
        return {CopyOutcome::Failed, status};
    IoStatus status = win32::CopyContent(in.get(), temporary.get());
    // The copy is an ordinary file once it bears its name, with its source's
    // times: the run's record knows a kept copy by its size and time.
    FILE_BASIC_INFO sourceTimes{};
    if (status.ok() && !GetFileInformationByHandleEx(in.get(), FileBasicInfo, &sourceTimes, sizeof sourceTimes))
        status = win32::LastStatus();
    FILE_BASIC_INFO basic{};
    basic.LastAccessTime = sourceTimes.LastAccessTime;
    basic.LastWriteTime = sourceTimes.LastWriteTime;
    basic.FileAttributes = FILE_ATTRIBUTE_ARCHIVE;
    if (status.ok() && !SetFileInformationByHandle(temporary.get(), FileBasicInfo, &basic, sizeof basic))
        status = win32::LastStatus();
    if (status.ok() && flush_ == Flush::EachCopy && !FlushFileBuffers(temporary.get())) status = win32::LastStatus();
    temporary.Close();
    if (!status.ok()) {
        DeleteFileW(temporaryPath.c_str());
        return {CopyOutcome::Failed, status};
    }
    heldTargets_ += guard.valid() ? 1 : 0;
    // Listed at once, so that a later name differing only in case finds this one.
    fs_.NoteCreated(*folder, to->name, FolderListing::Type::Regular);
    pendingKeys_.insert(key);
    pending_.push_back({target, std::move(temporaryPath), In(target.folder, to->name), to->path, found.has_value(),
                        std::move(guard)});
    result.namedAtFinish = true;
    return result;
}

IoStatus Win32CopyBatch::Move(Pending& copy) {
    copy.guard.Close();
    if (!MoveFileExW(copy.temporary.c_str(), copy.path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return win32::LastStatus();
    copy.temporary.clear();
    return IoStatus::Ok();
}

// The data reaches the disk before any copy takes its name: a copy cut short
// by a power failure must never stand as an empty or partial file that a
// restore would later copy over a good one. Every name is given with
// MOVEFILE_WRITE_THROUGH, so it is durable once the move returns.
IoStatus Win32CopyBatch::NameTheCopies() {
    std::vector<Pending> batch = std::move(pending_);
    pending_.clear();
    pendingKeys_.clear();
    heldTargets_ = 0;
    if (batch.empty()) return IoStatus::Ok();
    if (failure_ == Failure::LeavesItOut) {
        NameEachItCan(batch);
        return IoStatus::Ok();
    }
    IoStatus error;
    for (const IoStatus& flushed : FlushData(batch))
        if (error.ok()) error = flushed;
    for (Pending& copy : batch) {
        if (error.ok()) error = Move(copy);
        if (!error.ok()) Drop(copy);
    }
    return error;
}

// A restore brings back every file it can: one copy that cannot be flushed or
// named spoils no other.
void Win32CopyBatch::NameEachItCan(std::vector<Pending>& batch) {
    const std::vector<IoStatus> flushed = FlushData(batch);
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (flushed[i].ok() && Move(batch[i]).ok()) continue;
        Drop(batch[i]);
        leftOut_.push_back(batch[i].target);
    }
}

std::vector<IoStatus> Win32CopyBatch::FlushData(const std::vector<Pending>& batch) const {
    if (flush_ == Flush::EachCopy) return std::vector<IoStatus>(batch.size());  // flushed as each was made
    std::vector<std::wstring> paths;
    paths.reserve(batch.size());
    for (const Pending& copy : batch) paths.push_back(copy.temporary);
    return win32::FlushFiles(paths);
}

IoStatus Win32CopyBatch::Finish() { return NameTheCopies(); }

std::vector<FilePath> Win32CopyBatch::TakeLeftOut() { return std::exchange(leftOut_, {}); }

void Win32CopyBatch::Drop(Pending& copy) {
    copy.guard.Close();
    if (!copy.temporary.empty()) DeleteFileW(copy.temporary.c_str());
    IoStatus failure;
    if (Win32FileSystem::Folder* folder = copy.replaces ? nullptr : fs_.FolderOf(copy.named.folder, &failure))
        fs_.NoteRemoved(*folder, copy.named.leaf);
}

}  // namespace vardeck
