#include <vector>

#include "platform/temporary_name.h"
#include "platform/text_case.h"
#include "platform/win32/win32_file_system.h"

namespace vardeck {
namespace {

using win32::Handle;

IoStatus WriteAll(HANDLE file, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, data, ask, &written, nullptr)) return win32::LastStatus();
        data += written;
        size -= written;
    }
    return IoStatus::Ok();
}

IoStatus CopyContent(HANDLE from, HANDLE to) {
    std::vector<std::uint8_t> buffer(1 << 20);
    for (std::uint64_t offset = 0;;) {
        DWORD read = 0;
        if (!win32::ReadAt(from, offset, buffer.data(), static_cast<DWORD>(buffer.size()), &read))
            return win32::LastStatus();
        if (read == 0) return IoStatus::Ok();
        offset += read;
        if (IoStatus status = WriteAll(to, buffer.data(), read); !status.ok()) return status;
    }
}

// A refused hard link that a copy stands in for: the volume has none (FAT, a
// share), or they are not allowed there.
bool LinksRefused(DWORD error) {
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_NOT_SAME_DEVICE || error == ERROR_TOO_MANY_LINKS || error == ERROR_INVALID_PARAMETER;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) { return a.device == b.device && a.inode == b.inode; }

}  // namespace

IoStatus Win32FileSystem::GuardTarget(const Target& target, Handle* held, std::optional<FileIdentity>* found,
                                      DWORD* attributes) {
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
    // A file held since its backup is guarded by the handle that holds it.
    Handle file = TakeHeld(target);
    if (!file.valid())
        file = Handle(CreateFileW(target.path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) {
        const IoStatus status = win32::LastStatus();
        return status.Is(IoCondition::NotFound) ? IoStatus::Ok() : status;
    }
    FileIdentity identity;
    if (!win32::IdentityOf(file.get(), &identity)) return win32::LastStatus();
    *found = identity;
    *attributes = now & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (*attributes == 0) *attributes = FILE_ATTRIBUTE_NORMAL;
    *held = std::move(file);
    return IoStatus::Ok();
}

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
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return win32::LastStatus();
    }
    return IoStatus::NameTaken();
}

IoStatus Win32FileSystem::PutInPlace(Handle& temporary, const std::wstring& temporaryPath, Handle& guard,
                                     DWORD attributes, const Target& target) {
    auto dropped = [&](IoStatus status) {
        temporary.Close();
        DeleteFileW(temporaryPath.c_str());
        return status;
    };
    if (!FlushFileBuffers(temporary.get())) return dropped(win32::LastStatus());
    // The new file is an ordinary one once it bears its name.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes;
    if (!SetFileInformationByHandle(temporary.get(), FileBasicInfo, &basic, sizeof basic))
        return dropped(win32::LastStatus());
    temporary.Close();
    guard.Close();
    if (!MoveFileExW(temporaryPath.c_str(), target.path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const IoStatus status = win32::LastStatus();
        DeleteFileW(temporaryPath.c_str());
        return status;
    }
    NoteCreated(*target.folder, target.name, FolderListing::Type::Regular);
    return IoStatus::Ok();
}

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
    if (IoStatus status = GuardTarget(*target, &guard, &found, &attributes); !status.ok()) return status;
    if (expected && found != *expected) return IoStatus::Failed(IoCondition::Changed);
    Handle temporary;
    std::wstring temporaryPath;
    if (IoStatus status = CreateTemporary(*folder, &temporary, &temporaryPath); !status.ok()) return status;
    if (IoStatus status = WriteAll(temporary.get(), data.data(), data.size()); !status.ok()) {
        temporary.Close();
        DeleteFileW(temporaryPath.c_str());
        return status;
    }
    if (IoStatus status = PutInPlace(temporary, temporaryPath, guard, attributes, *target); !status.ok()) return status;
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

CopyResult Win32FileSystem::CopyFile(const FilePath& source, const FilePath& target) {
    IoStatus failure;
    const std::optional<Target> from = Locate(source, &failure);
    if (!from) return {CopyOutcome::SourceMissing, IoStatus::Failed(IoCondition::NotFound)};
    Handle in;
    if (IoStatus status = OpenDenyingSharing(*from, GENERIC_READ, &in); !status.ok())
        return {status.Is(IoCondition::NotFound) ? CopyOutcome::SourceMissing : CopyOutcome::Failed, status};
    CopyResult result{CopyOutcome::Copied, IoStatus::Ok()};
    if (!win32::IdentityOf(in.get(), &result.identity)) return {CopyOutcome::Failed, win32::LastStatus()};
    result.actualName = ActualName(*from->folder, source.leaf).value_or(source.leaf);

    Folder* folder = FolderOf(target.folder, &failure);
    if (!folder) return {CopyOutcome::Failed, failure};
    // A copy under the source's own name bears the letter case the source bears;
    // a name that exists in another letter case keeps that case.
    std::string leaf = SameTextIgnoringCase(target.leaf, source.leaf) ? result.actualName : target.leaf;
    if (std::optional<std::string> actual = ActualName(*folder, leaf)) leaf = *actual;
    const std::optional<Target> to = Locate(In(target.folder, leaf), &failure);
    if (!to) return {CopyOutcome::Failed, IoStatus::NameRefused()};
    Handle guard;
    std::optional<FileIdentity> found;
    DWORD attributes = 0;
    if (IoStatus status = GuardTarget(*to, &guard, &found, &attributes); !status.ok())
        return {CopyOutcome::Failed, status};
    Handle temporary;
    std::wstring temporaryPath;
    if (IoStatus status = CreateTemporary(*folder, &temporary, &temporaryPath); !status.ok())
        return {CopyOutcome::Failed, status};
    if (IoStatus status = CopyContent(in.get(), temporary.get()); !status.ok()) {
        temporary.Close();
        DeleteFileW(temporaryPath.c_str());
        return {CopyOutcome::Failed, status};
    }
    if (IoStatus status = PutInPlace(temporary, temporaryPath, guard, FILE_ATTRIBUTE_ARCHIVE, *to); !status.ok())
        return {CopyOutcome::Failed, status};
    return result;
}

IoStatus Win32FileSystem::LinkFile(const FilePath& existing, const FilePath& link) {
    IoStatus failure;
    const std::optional<Target> from = Locate(existing, &failure);
    if (!from) return IoStatus::Failed(IoCondition::NotFound);
    // The file linked is the one held: checked to be it once it bears the new name.
    Handle held;
    if (IoStatus status = OpenDenyingSharing(*from, GENERIC_READ, &held); !status.ok()) return status;
    FileIdentity identity;
    if (!win32::IdentityOf(held.get(), &identity)) return win32::LastStatus();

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
        if (CreateHardLinkW(candidate.c_str(), from->path.c_str(), nullptr)) {
            temporaryPath = candidate;
            break;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) continue;
        held.Close();
        guard.Close();
        if (LinksRefused(error)) return CopyFile(existing, link).status;
        return win32::StatusOf(error);
    }
    if (temporaryPath.empty()) return IoStatus::NameTaken();
    Handle linked(CreateFileW(temporaryPath.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    FileIdentity linkedIdentity;
    if (!linked.valid() || !win32::IdentityOf(linked.get(), &linkedIdentity) || !SameFile(linkedIdentity, identity)) {
        linked.Close();
        DeleteFileW(temporaryPath.c_str());
        return IoStatus::Failed(IoCondition::Changed);
    }
    linked.Close();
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

IoStatus Win32FileSystem::Delete(const FilePath& file, const FileIdentity* expected) {
    IoStatus failure;
    const std::optional<Target> target = Locate(file, &failure);
    if (!target) return IoStatus::Failed(IoCondition::NotFound);
    // Compared and deleted through one handle that no other process shares:
    // nothing can take the name between the look and the deletion.
    // A file held since its backup is deleted through the handle that holds it.
    Handle held = TakeHeld(*target);
    if (!held.valid()) {
        if (IoStatus status = OpenDenyingSharing(*target, DELETE | GENERIC_READ, &held); !status.ok()) {
            // A file that can be deleted but not read is still deleted.
            if (!status.Is(IoCondition::AccessDenied)) return status;
            if (IoStatus again = OpenDenyingSharing(*target, DELETE | FILE_READ_ATTRIBUTES, &held); !again.ok())
                return again;
        }
    }
    if (expected) {
        FileIdentity now;
        if (!win32::IdentityOf(held.get(), &now)) return win32::LastStatus();
        if (now != *expected) return IoStatus::Failed(IoCondition::Changed);
    }
    // Its one member, DeleteFile, is renamed by <windows.h>'s macro of that name.
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!SetFileInformationByHandle(held.get(), FileDispositionInfo, &disposition, sizeof disposition))
        return win32::LastStatus();
    held.Close();
    NoteRemoved(*target->folder, ActualName(*target->folder, file.leaf).value_or(file.leaf));
    return IoStatus::Ok();
}

IoStatus Win32FileSystem::DeleteFile(const FilePath& file) { return Delete(file, nullptr); }

IoStatus Win32FileSystem::DeleteFileIfSame(const FilePath& file, const FileIdentity& expected) {
    return Delete(file, &expected);
}

}  // namespace vardeck
