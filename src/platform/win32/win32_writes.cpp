/*
 * Puts single files in place, links them and deletes them on Windows, and starts the batches that
 * do such work for many. New content or a new hard link first gets a temporary name in the
 * target's folder and is then moved over the target, so a step that fails before the move leaves
 * the target as it was. GuardTarget opens the file at the target name with sharing denied and
 * reports its identity, which Replace compares with what its caller expects. Handles that deny
 * sharing are closed just before the move, which goes by path. NoteCreated and NoteRemoved are
 * called only once the change has succeeded.
 */
#include <vector>

#include "platform/temporary_name.h"
#include "platform/text_case.h"
#include "platform/win32/win32_copy_batch.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_write_batch.h"

namespace vardeck {
namespace {

using win32::Handle;

// A refused hard link that a copy stands in for: the volume has none (FAT, a
// share), or they are not allowed there.
bool LinksRefused(DWORD error) {
    // Other errors, such as a full disk, go back to LinkFile's caller, since a copy would not get
    // round them. A file at its limit of links gives ERROR_TOO_MANY_LINKS, and a copy needs no
    // link.
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_NOT_SAME_DEVICE || error == ERROR_TOO_MANY_LINKS || error == ERROR_INVALID_PARAMETER;
}

}  // namespace

// Ok with `found` empty means there was no ordinary file to guard: the name is free or bears a
// reparse point, and `held` is left as it was. With an identity in `found`, `held` keeps the file
// closed to other openers until the caller lets go of it. `attributes` is what the new file should
// bear, FILE_ATTRIBUTE_ARCHIVE where no file gives a model.
IoStatus Win32FileSystem::GuardTarget(const Target& target, Handle* held, std::optional<FileIdentity>* found,
                                      DWORD* attributes, bool takeHeld) {
    found->reset();
    *attributes = FILE_ATTRIBUTE_ARCHIVE;
    const DWORD now = GetFileAttributesW(target.path.c_str());
    if (now == INVALID_FILE_ATTRIBUTES) {
        const IoStatus status = win32::LastStatus();
        return status.Is(IoCondition::NotFound) ? IoStatus::Ok() : status;
    }
    if ((now & FILE_ATTRIBUTE_DIRECTORY) && !(now & FILE_ATTRIBUTE_REPARSE_POINT)) return IoStatus::FolderInTheWay();
    // A reparse point at the name is replaced, never written through.
    if (!win32::IsOrdinaryFile(now)) return IoStatus::Ok();
    // A file held since its backup is guarded by the handle that holds it:
    // taken over, or looked at through a second handle while it stays held.
    Handle file = takeHeld ? TakeHeld(target) : Handle();
    if (!file.valid() && !takeHeld && held_.contains(HeldKey(target)))
        if (IoStatus status = OpenDenyingSharing(target, GENERIC_READ, &file); !status.ok()) return status;
    // Share mode 0 fails while anyone has the file open for reading or writing, and keeps others
    // from opening it so for as long as this handle lasts.
    if (!file.valid())
        file = Handle(CreateFileW(target.path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) {
        // The file can vanish between the look at its attributes and the opening. That counts as a
        // free name, and `attributes` still has its first value.
        const IoStatus status = win32::LastStatus();
        return status.Is(IoCondition::NotFound) ? IoStatus::Ok() : status;
    }
    FileIdentity identity;
    if (!win32::IdentityOf(file.get(), target.folder->volume, &identity)) return win32::LastStatus();
    *found = identity;
    *attributes = now & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    // A zero in FILE_BASIC_INFO means "leave the attributes alone", which would keep the file
    // hidden after PutInPlace. A target with 0x2020 keeps both bits; one with neither gets
    // FILE_ATTRIBUTE_NORMAL.
    if (*attributes == 0) *attributes = FILE_ATTRIBUTE_NORMAL;
    *held = std::move(file);
    return IoStatus::Ok();
}

// CREATE_NEW makes the system itself refuse a name in use, so no existing file is opened or
// emptied. The handle shares nothing, so the caller must close it before it moves or deletes the
// file by path.
IoStatus Win32FileSystem::CreateTemporary(const Folder& folder, Handle* file, std::wstring* path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name = *win32::Wide(TemporaryName(random_()));
        std::wstring candidate = win32::Joined(folder.path, name);
        Handle created(CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_HIDDEN, nullptr));
        if (created.valid()) {
            *file = std::move(created);
            *path = std::move(candidate);
            return IoStatus::Ok();
        }
        // Only a name in use is worth another draw; an error such as a missing folder would come
        // back each time.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return win32::LastStatus();
    }
    return IoStatus::NameTaken();
}

// On each way out the temporary's handle is closed, and after a failure its file is deleted as
// well, so the caller has nothing to clean up. The guard stays in force through the flush and the
// change of attributes.
IoStatus Win32FileSystem::PutInPlace(Handle& temporary, const std::wstring& temporaryPath, Handle& guard,
                                     DWORD attributes, const Target& target) {
    // The status comes in as a finished value, so the error code is read before Close or
    // DeleteFileW can overwrite it. Close goes first because the handle denies sharing, which
    // would block a deletion by path.
    auto dropped = [&](IoStatus status) {
        temporary.Close();
        DeleteFileW(temporaryPath.c_str());
        return status;
    };
    // The content must be on disk before the name leads to it; otherwise a power failure after the
    // move could leave the name with data missing.
    if (!FlushFileBuffers(temporary.get())) return dropped(win32::LastStatus());
    // The new file is an ordinary one once it bears its name.
    FILE_BASIC_INFO basic{};
    // The time fields stay zero, which leaves the file's times as they are.
    basic.FileAttributes = attributes;
    if (!SetFileInformationByHandle(temporary.get(), FileBasicInfo, &basic, sizeof basic))
        return dropped(win32::LastStatus());
    // Both handles deny sharing, to this process too, so MoveFileExW would meet a sharing
    // violation on either one left open.
    temporary.Close();
    guard.Close();
    if (!MoveFileExW(temporaryPath.c_str(), target.path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Read before DeleteFileW, which may set the last error anew.
        const IoStatus status = win32::LastStatus();
        DeleteFileW(temporaryPath.c_str());
        return status;
    }
    NoteCreated(*target.folder, target.name, FolderListing::Type::Regular);
    return IoStatus::Ok();
}

// `expected` has three states: null skips the check, a pointer to an empty optional demands that
// GuardTarget found no file, and one with an identity demands that file. A mismatch is reported as
// Changed before any temporary exists.
IoStatus Win32FileSystem::Replace(const FilePath& file, std::span<const std::uint8_t> data,
                                  const std::optional<FileIdentity>* expected, FileIdentity* written) {
    IoStatus failure;
    Folder* folder = FolderOf(file.folder, &failure);
    if (!folder) return failure;
    std::optional<Target> target = Locate(file, &failure);
    if (!target) return IoStatus::NameRefused();
    // A name that exists in another letter case keeps that case.
    if (std::optional<std::string> actual = ActualName(*folder, file.leaf); actual && *actual != file.leaf)
        if (std::optional<Target> existing = Locate(In(file.folder, *actual), &failure)) target = existing;
    Handle guard;
    std::optional<FileIdentity> found;
    DWORD attributes = 0;
    // The guard is taken before the comparison and kept while the data is written, so the file
    // that was compared is not altered by others meanwhile.
    if (IoStatus status = GuardTarget(*target, &guard, &found, &attributes); !status.ok()) return status;
    if (expected && found != *expected) return IoStatus::Failed(IoCondition::Changed);
    Handle temporary;
    std::wstring temporaryPath;
    if (IoStatus status = CreateTemporary(*folder, &temporary, &temporaryPath); !status.ok()) return status;
    if (IoStatus status = win32::WriteAll(temporary.get(), data.data(), data.size()); !status.ok()) {
        temporary.Close();
        DeleteFileW(temporaryPath.c_str());
        return status;
    }
    if (IoStatus status = PutInPlace(temporary, temporaryPath, guard, attributes, *target); !status.ok()) return status;
    // The new content is in place by now, so a failure from here on concerns only the report of
    // its identity. A name that is empty again by then yields a default FileIdentity.
    if (written) {
        std::optional<FileIdentity> now;
        if (IoStatus status = Identify(In(file.folder, target->name), &now); !status.ok()) return status;
        *written = now.value_or(FileIdentity{});
    }
    return IoStatus::Ok();
}

IoStatus Win32FileSystem::WriteFile(const FilePath& file, std::span<const std::uint8_t> data) {
    return Replace(file, data, nullptr, nullptr);
}

IoStatus Win32FileSystem::WriteFileIfSame(const FilePath& file, std::span<const std::uint8_t> data,
                                          const std::optional<FileIdentity>& expected, FileIdentity* written) {
    return Replace(file, data, &expected, written);
}

// One copy, made durable before it takes its name (see Win32CopyBatch::Finish).
CopyResult Win32FileSystem::CopyFile(const FilePath& source, const FilePath& target) {
    Win32CopyBatch one(*this, Win32CopyBatch::Flush::EachCopy);
    CopyResult result = one.Copy(source, target);
    if (result.outcome != CopyOutcome::Copied) return result;
    // A copy that cannot take its name counts as Failed, though its data was copied.
    if (const IoStatus named = one.Finish(); !named.ok()) return {CopyOutcome::Failed, named};
    // The batch is finished here, so the caller has no later Finish to wait for.
    result.namedAtFinish = false;
    return result;
}

std::unique_ptr<CopyBatch> Win32FileSystem::StartCopyBatch() {
    return std::make_unique<Win32CopyBatch>(*this, Win32CopyBatch::Flush::Together);
}

std::unique_ptr<CopyBatch> Win32FileSystem::StartCopyBackBatch() {
    return std::make_unique<Win32CopyBatch>(*this, Win32CopyBatch::Flush::Together,
                                            Win32CopyBatch::Failure::LeavesItOut);
}

// The batch keeps a reference to this file system and must not outlive it.
std::unique_ptr<WriteBatch> Win32FileSystem::StartWriteBatch() { return std::make_unique<Win32WriteBatch>(*this); }

// The link is made under a temporary name and then moved, because CreateHardLinkW cannot replace a
// name in use. Where links are refused, CopyFile does the work and its status is the result.
IoStatus Win32FileSystem::LinkFile(const FilePath& existing, const FilePath& link) {
    IoStatus failure;
    const std::optional<Target> from = Locate(existing, &failure);
    if (!from) return IoStatus::Failed(IoCondition::NotFound);
    // The file linked is the one held: checked to be it once it bears the new name.
    Handle held;
    if (IoStatus status = OpenDenyingSharing(*from, GENERIC_READ, &held); !status.ok()) return status;
    FileIdentity identity;
    if (!win32::IdentityOf(held.get(), from->folder->volume, &identity)) return win32::LastStatus();

    Folder* folder = FolderOf(link.folder, &failure);
    if (!folder) return failure;
    std::string leaf = link.leaf;
    if (std::optional<std::string> actual = ActualName(*folder, leaf)) leaf = *actual;
    const std::optional<Target> to = Locate(In(link.folder, leaf), &failure);
    if (!to) return IoStatus::NameRefused();
    Handle guard;
    std::optional<FileIdentity> found;
    DWORD attributes = 0;
    if (IoStatus status = GuardTarget(*to, &guard, &found, &attributes); !status.ok()) return status;

    std::wstring temporaryPath;
    for (int attempt = 0; attempt < 100 && temporaryPath.empty(); ++attempt) {
        const std::wstring candidate = win32::Joined(folder->path, *win32::Wide(TemporaryName(random_())));
        // This goes by path, not by the handle in `held`; the identity check below settles which
        // file was really linked.
        if (CreateHardLinkW(candidate.c_str(), from->path.c_str(), nullptr)) {
            temporaryPath = candidate;
            break;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) continue;
        // CopyFile has to open the files itself, and these handles deny sharing.
        held.Close();
        guard.Close();
        if (LinksRefused(error)) return CopyFile(existing, link).status;
        return win32::StatusOf(error);
    }
    if (temporaryPath.empty()) return IoStatus::NameTaken();
    // An opening for FILE_READ_ATTRIBUTES alone is not held to share modes, so it succeeds
    // although `held` has the same file open and shares nothing.
    Handle linked(CreateFileW(temporaryPath.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    FileIdentity linkedIdentity;
    // The new name must lead to the file open in `held`. If it does not, the link is dropped and
    // the target stays untouched.
    if (!linked.valid() || !win32::IdentityOf(linked.get(), folder->volume, &linkedIdentity) || !win32::SameFile(linkedIdentity, identity)) {
        linked.Close();
        DeleteFileW(temporaryPath.c_str());
        return IoStatus::Failed(IoCondition::Changed);
    }
    linked.Close();
    // The link is a further name of the file open here, so this handle too would stand in the way
    // of the move.
    held.Close();
    guard.Close();
    if (!MoveFileExW(temporaryPath.c_str(), to->path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const IoStatus status = win32::LastStatus();
        DeleteFileW(temporaryPath.c_str());
        return status;
    }
    NoteCreated(*folder, to->name, FolderListing::Type::Regular);
    return IoStatus::Ok();
}

IoStatus Win32FileSystem::HeldForDeletion(const Target& target, const FileIdentity* expected, Compare compare,
                                          bool takeHeld, Handle* held) {
    // A file held since its backup is deleted through the handle that holds it.
    if (takeHeld) *held = TakeHeld(target);
    if (!held->valid()) {
        if (IoStatus status = OpenDenyingSharing(target, DELETE | GENERIC_READ, held); !status.ok()) {
            // A file that can be deleted but not read is still deleted.
            if (!status.Is(IoCondition::AccessDenied)) return status;
            // Attribute access is enough for IdentityOf, so the comparison below still takes
            // place.
            if (IoStatus again = OpenDenyingSharing(target, DELETE | FILE_READ_ATTRIBUTES, held); !again.ok())
                return again;
        }
    }
    // A null `expected` deletes whatever file is there. Otherwise the identity is read through the
    // handle that will delete, so the file compared is the file deleted.
    if (expected) {
        FileIdentity now;
        if (!win32::IdentityOf(held->get(), target.folder->volume, &now)) return win32::LastStatus();
        const bool same = compare == Compare::SameFile ? win32::SameFile(now, *expected) : now == *expected;
        if (!same) return IoStatus::Failed(IoCondition::Changed);
    }
    return IoStatus::Ok();
}

IoStatus Win32FileSystem::Delete(const FilePath& file, const FileIdentity* expected, Compare compare) {
    IoStatus failure;
    const std::optional<Target> target = Locate(file, &failure);
    if (!target) return IoStatus::Failed(IoCondition::NotFound);
    // Compared and deleted through one handle that no other process shares:
    // nothing can take the name between the look and the deletion.
    Handle held;
    if (IoStatus status = HeldForDeletion(*target, expected, compare, true, &held); !status.ok()) return status;
    // Its one member, DeleteFile, is renamed by <windows.h>'s macro of that name.
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!SetFileInformationByHandle(held.get(), FileDispositionInfo, &disposition, sizeof disposition))
        return win32::LastStatus();
    // The disposition only marks the file; it goes once its last handle is closed. Closing here
    // makes that happen before NoteRemoved is told.
    held.Close();
    NoteRemoved(*target->folder, ActualName(*target->folder, file.leaf).value_or(file.leaf));
    return IoStatus::Ok();
}

IoStatus Win32FileSystem::DeleteFile(const FilePath& file) { return Delete(file, nullptr); }

IoStatus Win32FileSystem::DeleteFileIfSame(const FilePath& file, const FileIdentity& expected) {
    return Delete(file, &expected);
}

}  // namespace vardeck
