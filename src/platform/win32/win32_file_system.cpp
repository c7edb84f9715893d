/*
 * Opens, finds and identifies files, and keeps some of them held with sharing denied between their
 * backup and their replacement. A call on a file first has Locate turn its path into a Target,
 * whose folder stays open in folders_ for the session, and then works on that Target's path.
 * HoldUntilReplaced puts handles into held_, OpenDenyingSharing reads through them, and TakeHeld
 * hands them over. The outermost folder session empties both maps at its start and end, so a
 * Target must not be kept beyond its session.
 */
#include "platform/win32/win32_file_system.h"

#include <utility>

#include "platform/native_file_system.h"
#include "platform/temporary_name.h"
#include "platform/text_case.h"
#include "platform/win32/win32_readable_file.h"

namespace vardeck {
namespace {

using win32::Handle;

// Refuses other programs nothing, renaming and deletion included. An open with it still fails
// where another handle denies sharing.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

Win32FileSystem::Win32FileSystem() : random_(std::random_device{}()) {}

Win32FileSystem::~Win32FileSystem() = default;

// Folding the name gives one file one key in whatever letter case it is asked for: "Plan.txt" and
// "PLAN.TXT" in one folder share an entry. No Windows file name contains a newline, so the last
// one marks where the folder's key ends.
std::string Win32FileSystem::HeldKey(const Target& target) const {
    return target.folder->key + '\n' + FoldCase(target.name);
}

// The entry goes with the handle: from here the caller's handle alone keeps the file held, and a
// second call for the same file gets an empty one.
Handle Win32FileSystem::TakeHeld(const Target& target) {
    const auto found = held_.find(HeldKey(target));
    if (found == held_.end()) return Handle();
    Handle held = std::move(found->second);
    held_.erase(found);
    return held;
}

IoStatus Win32FileSystem::OpenDenyingSharing(const Target& target, DWORD access, Handle* opened) {
    // A second CreateFileW would be refused by the share mode 0 of the handle in held_, even
    // within this process, so that handle is duplicated. The duplicate has the access of the first
    // and ignores the access asked for; it also shares its file position. The file stays denied to
    // others until both are closed.
    if (const auto held = held_.find(HeldKey(target)); held != held_.end()) {
        HANDLE second = INVALID_HANDLE_VALUE;
        if (!DuplicateHandle(GetCurrentProcess(), held->second.get(), GetCurrentProcess(), &second, 0, FALSE,
                             DUPLICATE_SAME_ACCESS))
            return win32::LastStatus();
        *opened = Handle(second);
        return IoStatus::Ok();
    }
    const std::wstring& path = target.path;
    Handle file(CreateFileW(path.c_str(), access, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) {
        // Kept before the attributes are asked for, as that call may set an error of its own.
        const DWORD error = GetLastError();
        // A folder of that name refuses the open as access denied: it is no file.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            !win32::IsOrdinaryFile(attributes))
            return IoStatus::Failed(IoCondition::NotFound);
        return win32::StatusOf(error);
    }
    DWORD attributes = 0;
    if (!win32::AttributesOf(file.get(), &attributes)) return win32::LastStatus();
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of what it leads to, so a link gets
    // this far and is turned away by its attributes.
    if (!win32::IsOrdinaryFile(attributes)) return IoStatus::Failed(IoCondition::NotFound);
    *opened = std::move(file);
    return IoStatus::Ok();
}

IoStatus Win32FileSystem::Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) {
    IoStatus failure;
    const std::optional<Target> target = Locate(file, &failure);
    if (!target) return failure;
    Handle handle;
    // A file the run holds is read through the handle that holds it, whatever the mode.
    if (mode == OpenMode::ReadExclusive || held_.contains(HeldKey(*target))) {
        if (IoStatus status = OpenDenyingSharing(*target, GENERIC_READ, &handle); !status.ok()) return status;
    } else {
        handle = Handle(CreateFileW(target->path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!handle.valid()) {
            const DWORD attributes = GetFileAttributesW(target->path.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && !win32::IsOrdinaryFile(attributes))
                return IoStatus::Failed(IoCondition::NotFound);
            return win32::LastStatus();
        }
    }
    DWORD attributes = 0;
    if (!win32::AttributesOf(handle.get(), &attributes)) return win32::LastStatus();
    if (!win32::IsOrdinaryFile(attributes)) return IoStatus::Failed(IoCondition::NotFound);
    FileIdentity identity;
    // Taken from the open handle, not from the path, so it describes the very file that will be
    // read.
    if (!win32::IdentityOf(handle.get(), target->folder->volume, &identity)) return win32::LastStatus();
    *opened = std::make_unique<Win32ReadableFile>(std::move(handle), identity);
    return IoStatus::Ok();
}

IoStatus Win32FileSystem::LookForFile(const FilePath& file, bool* exists) {
    *exists = false;
    IoStatus failure;
    const std::optional<Target> target = Locate(file, &failure);
    // A missing folder answers the question as a missing file does: Ok with exists left false.
    // Other failures are passed on, so that "could not look" is not taken for "not there".
    if (!target) return failure.Is(IoCondition::NotFound) ? IoStatus::Ok() : failure;
    const DWORD attributes = GetFileAttributesW(target->path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const IoStatus status = win32::LastStatus();
        return status.Is(IoCondition::NotFound) ? IoStatus::Ok() : status;
    }
    *exists = win32::IsOrdinaryFile(attributes);
    return IoStatus::Ok();
}

IoStatus Win32FileSystem::Identify(const FilePath& file, std::optional<FileIdentity>* identity) {
    identity->reset();
    IoStatus failure;
    const std::optional<Target> target = Locate(file, &failure);
    if (!target) return failure.Is(IoCondition::NotFound) ? IoStatus::Ok() : failure;
    return IdentifyLocated(*target, identity);
}

IoStatus Win32FileSystem::IdentifyLocated(const Target& target, std::optional<FileIdentity>* identity) {
    identity->reset();
    // No access to the content: neither taken from nor refused by another process.
    Handle handle(CreateFileW(target.path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    // FILE_FLAG_BACKUP_SEMANTICS lets the open succeed on a folder too, which the attributes below
    // then tell from a file. Without it a folder of that name would come back as access denied,
    // not as Ok with no identity.
    if (!handle.valid()) {
        const IoStatus status = win32::LastStatus();
        return status.Is(IoCondition::NotFound) ? IoStatus::Ok() : status;
    }
    DWORD attributes = 0;
    if (!win32::AttributesOf(handle.get(), &attributes)) return win32::LastStatus();
    if (!win32::IsOrdinaryFile(attributes)) return IoStatus::Ok();
    FileIdentity found;
    if (!win32::IdentityOf(handle.get(), target.folder->volume, &found)) return win32::LastStatus();
    *identity = found;
    return IoStatus::Ok();
}

IoStatus Win32FileSystem::LookForFolder(const FolderPath& folder, bool* exists) {
    IoStatus failure;
    *exists = FolderOf(folder, &failure) != nullptr;
    return *exists || failure.Is(IoCondition::NotFound) ? IoStatus::Ok() : failure;
}

// Sessions nest. A run goes from 0 to 1 and clears held_; a load inside it goes from 1 to 2 and
// clears the folders alone. Folder pointers taken before the call are no longer valid after it.
void Win32FileSystem::BeginFolderSession() {
    // A command inside a run (a load) opens the folders again; the run's holds are still the run's.
    if (sessions_ == 0) held_.clear();
    folders_.clear();
    ++sessions_;
}

void Win32FileSystem::EndFolderSession() {
    // Leaving an inner session (2 to 1) keeps the folders and the holds for the run around it; the
    // last one (1 to 0) closes them. An end without a beginning changes nothing.
    if (sessions_ > 0 && --sessions_ == 0) {
        held_.clear();
        folders_.clear();
    }
}

IoStatus Win32FileSystem::HoldUntilReplaced(const FilePath& file, const FileIdentity& identity) {
    IoStatus failure;
    const std::optional<Target> target = Locate(file, &failure);
    if (!target) return failure;
    // A file already held is not compared with identity again: sharing has been denied since it
    // was first held.
    if (held_.contains(HeldKey(*target))) return IoStatus::Ok();
    Handle held;
    // With the access its replacement or deletion takes. Where that is denied, its change would
    // fail however it is held: it is not held, and that change fails as it would have.
    const IoStatus status = OpenDenyingSharing(*target, GENERIC_READ | DELETE, &held);
    if (status.Is(IoCondition::AccessDenied)) return IoStatus::Ok();
    if (!status.ok()) return status;
    // Compared after the file is held, so it cannot be written to between this check and its
    // replacement. On a mismatch the local handle closes on return and the file is free again.
    FileIdentity now;
    if (!win32::IdentityOf(held.get(), target->folder->volume, &now)) return win32::LastStatus();
    // The change time moves when the backup gives the file a second name; the file is the same.
    if (now.device != identity.device || now.inode != identity.inode || now.size != identity.size ||
        now.modifiedNs != identity.modifiedNs)
        return IoStatus::Failed(IoCondition::Changed);
    held_.insert_or_assign(HeldKey(*target), std::move(held));
    return IoStatus::Ok();
}

// Nothing is held ahead: a file another process holds is refused at its own
// deletion, which then passes it over.
void Win32FileSystem::DeletionsToCome(std::span<const FilePath>) {}

std::unique_ptr<FileSystem> MakeNativeFileSystem() { return std::make_unique<Win32FileSystem>(); }

}  // namespace vardeck
