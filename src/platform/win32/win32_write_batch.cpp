#include "platform/win32/win32_write_batch.h"

#include <utility>

#include "platform/text_case.h"
#include "platform/win32/win32_flush.h"
#include "platform/win32/win32_io.h"

namespace vardeck {

using win32::Handle;

Win32WriteBatch::~Win32WriteBatch() {
    for (std::size_t i = next_; i < changes_.size(); ++i) Drop(changes_[i]);
}

void Win32WriteBatch::Stage(Change change, const std::string& key, Outcome leaves) {
    after_[key] = std::move(leaves);
    changes_.push_back(std::move(change));
}

IoStatus Win32WriteBatch::Write(const FilePath& file, std::span<const std::uint8_t> data,
                                const std::optional<FileIdentity>* expected, FileIdentity* staged) {
    IoStatus failure;
    Win32FileSystem::Folder* folder = fs_.FolderOf(file.folder, &failure);
    if (!folder) return failure;
    std::optional<Win32FileSystem::Target> target = fs_.Locate(file, &failure);
    if (!target) return IoStatus::NameRefused();
    // A name that exists in another letter case keeps that case.
    const std::optional<std::string> actual = fs_.ActualName(*folder, file.leaf);
    if (actual && *actual != file.leaf)
        if (std::optional<Win32FileSystem::Target> existing = fs_.Locate(In(file.folder, *actual), &failure))
            target = existing;
    // No file of the name in the folder's listing: nothing to guard, and no
    // look at a missing name (which costs a search of the whole folder on some
    // systems). The move that names the new file is the check that counts.
    const bool listedMissing = folder->listing && !actual;
    const std::string key = folder->key + "/" + FoldCase(file.leaf);
    Change change;
    change.checked = expected != nullptr;
    if (expected) change.expected = *expected;
    Outcome leaves{target->name, std::nullopt, FILE_ATTRIBUTE_ARCHIVE};
    if (auto pending = after_.find(key); pending != after_.end()) {
        // The file compared is the one the earlier changes of the batch leave there.
        if (expected && *expected != pending->second.identity) return IoStatus::Failed(IoCondition::Changed);
        leaves.name = pending->second.name;
        leaves.attributes = pending->second.attributes;
        change.afterOwnChange = true;
    } else {
        Handle guard;
        std::optional<FileIdentity> found;
        if (!listedMissing)
            if (IoStatus status = fs_.GuardTarget(*target, &guard, &found, &leaves.attributes, false); !status.ok())
                return status;
        if (expected && found != *expected) return IoStatus::Failed(IoCondition::Changed);
    }

    Handle temporary;
    if (IoStatus status = fs_.CreateTemporary(*folder, &temporary, &change.temporary); !status.ok()) return status;
    IoStatus status = win32::WriteAll(temporary.get(), data.data(), data.size());
    // The new file is an ordinary one once it bears its name; its identity is taken after that.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = leaves.attributes;
    if (status.ok() && !SetFileInformationByHandle(temporary.get(), FileBasicInfo, &basic, sizeof basic))
        status = win32::LastStatus();
    FileIdentity identity;
    if (status.ok() && !win32::IdentityOf(temporary.get(), folder->volume, &identity)) status = win32::LastStatus();
    temporary.Close();
    if (!status.ok()) {
        Drop(change);
        return status;
    }
    change.file = In(file.folder, leaves.name);
    change.path = win32::Joined(folder->path, *win32::Wide(leaves.name));
    *staged = identity;
    leaves.identity = identity;
    Stage(std::move(change), key, std::move(leaves));
    return IoStatus::Ok();
}

IoStatus Win32WriteBatch::Delete(const FilePath& file, const FileIdentity& expected) {
    IoStatus failure;
    Win32FileSystem::Folder* folder = fs_.FolderOf(file.folder, &failure);
    if (!folder || !fs_.Locate(file, &failure)) return IoStatus::Failed(IoCondition::NotFound);
    const std::string key = folder->key + "/" + FoldCase(file.leaf);
    Change change;
    change.checked = true;
    change.expected = expected;
    Outcome leaves{file.leaf, std::nullopt, FILE_ATTRIBUTE_ARCHIVE};
    if (auto pending = after_.find(key); pending != after_.end()) {
        if (!pending->second.identity) return IoStatus::Failed(IoCondition::NotFound);
        if (*pending->second.identity != expected) return IoStatus::Failed(IoCondition::Changed);
        leaves.name = pending->second.name;
        change.afterOwnChange = true;
    } else {
        leaves.name = fs_.ActualName(*folder, file.leaf).value_or(file.leaf);
        const std::optional<Win32FileSystem::Target> target = fs_.Locate(In(file.folder, leaves.name), &failure);
        if (!target) return IoStatus::Failed(IoCondition::NotFound);
        // Checked as the deletion will check it, and let go: nothing is deleted yet.
        Handle held;
        if (IoStatus status =
                fs_.HeldForDeletion(*target, &expected, Win32FileSystem::Compare::WholeIdentity, false, &held);
            !status.ok())
            return status;
    }
    change.file = In(file.folder, leaves.name);
    Stage(std::move(change), key, std::move(leaves));
    return IoStatus::Ok();
}

void Win32WriteBatch::Flush() {
    std::vector<std::wstring> paths;
    std::vector<Change*> writes;
    for (std::size_t i = next_; i < changes_.size(); ++i) {
        Change& change = changes_[i];
        if (change.temporary.empty() || change.flushed) continue;
        paths.push_back(change.temporary);
        writes.push_back(&change);
    }
    const std::vector<IoStatus> statuses = win32::FlushFiles(paths);
    for (std::size_t i = 0; i < writes.size(); ++i) {
        writes[i]->flushed = true;
        writes[i]->flushStatus = statuses[i];
    }
}

IoStatus Win32WriteBatch::MakeNext() {
    Change& change = changes_[next_++];
    const IoStatus made = change.temporary.empty() ? Remove(change) : Rename(change);
    if (!made.ok()) Drop(change);
    ForgetIfDone();
    return made;
}

void Win32WriteBatch::SkipNext() {
    Drop(changes_[next_++]);
    ForgetIfDone();
}

void Win32WriteBatch::ForgetIfDone() {
    if (!Done()) return;
    changes_.clear();
    after_.clear();
    next_ = 0;
}

// The last look before the move is the one that counts: the file replaced is
// the file expected, and no other process holds it.
IoStatus Win32WriteBatch::Rename(Change& change) {
    if (!change.flushed) {
        // Made without a Flush first: flushed on its own, never named unflushed.
        change.flushStatus = win32::FlushFiles(std::span(&change.temporary, 1)).front();
        change.flushed = true;
    }
    if (!change.flushStatus.ok()) return change.flushStatus;
    IoStatus failure;
    Win32FileSystem::Folder* folder = fs_.FolderOf(change.file.folder, &failure);
    if (!folder) return failure;
    // Where no file is expected, the move replaces none: a file that took the
    // name meanwhile fails it, with no gap between a look and the move.
    const bool createsTheName = change.checked && !change.expected;
    if (createsTheName) {
        if (!MoveFileExW(change.temporary.c_str(), change.path.c_str(), MOVEFILE_WRITE_THROUGH)) {
            const DWORD error = GetLastError();
            return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? IoStatus::Failed(IoCondition::Changed)
                                                                               : win32::StatusOf(error);
        }
    } else {
        const Win32FileSystem::Target target{folder, change.path, change.file.leaf};
        Handle guard;
        std::optional<FileIdentity> found;
        DWORD attributes = 0;
        if (IoStatus status = fs_.GuardTarget(target, &guard, &found, &attributes); !status.ok()) return status;
        if (change.checked) {
            // A file the batch itself put there is known by its index: the move may have touched its times.
            const bool same = change.afterOwnChange ? found && win32::SameFile(*found, *change.expected)
                                                    : found == change.expected;
            if (!same) return IoStatus::Failed(IoCondition::Changed);
        }
        guard.Close();
        if (!MoveFileExW(change.temporary.c_str(), change.path.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return win32::LastStatus();
    }
    change.temporary.clear();
    fs_.NoteCreated(*folder, change.file.leaf, FolderListing::Type::Regular);
    return IoStatus::Ok();
}

IoStatus Win32WriteBatch::Remove(Change& change) {
    const auto compare = change.afterOwnChange ? Win32FileSystem::Compare::SameFile
                                               : Win32FileSystem::Compare::WholeIdentity;
    return fs_.Delete(change.file, &*change.expected, compare);
}

void Win32WriteBatch::Drop(const Change& change) {
    if (!change.temporary.empty()) DeleteFileW(change.temporary.c_str());
}

}  // namespace vardeck
