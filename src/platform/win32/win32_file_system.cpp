#include "platform/win32/win32_file_system.h"

#include <utility>

#include "platform/native_file_system.h"
#include "platform/temporary_name.h"
#include "platform/text_case.h"

namespace vardeck {
namespace {

using win32::Handle;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Win32ReadableFile : public ReadableFile {
public:
    Win32ReadableFile(Handle file, const FileIdentity& identity) : file_(std::move(file)), identity_(identity) {}
    std::uint64_t Size() const override { return identity_.size; }
    FileIdentity Identity() const override { return identity_; }
    IoStatus Read(void* buffer, std::size_t count, std::size_t* got) override {
        *got = 0;
        auto* out = static_cast<std::uint8_t*>(buffer);
        while (*got < count) {
            const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(count - *got, 1u << 30));
            DWORD read = 0;
            if (!ReadFile(file_.get(), out + *got, ask, &read, nullptr)) return win32::LastStatus();
            if (read == 0) break;
            *got += read;
        }
        return IoStatus::Ok();
    }

private:
    Handle file_;
    FileIdentity identity_;
};

}  // namespace

Win32FileSystem::Win32FileSystem() : random_(std::random_device{}()) {}

Win32FileSystem::~Win32FileSystem() = default;

IoStatus Win32FileSystem::OpenDenyingSharing(const std::wstring& path, DWORD access, Handle* opened) {
    Handle file(CreateFileW(path.c_str(), access, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        // A folder of that name refuses the open as access denied: it is no file.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            !win32::IsOrdinaryFile(attributes))
            return IoStatus::Failed(IoCondition::NotFound);
        return win32::StatusOf(error);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info)) return win32::LastStatus();
    if (!win32::IsOrdinaryFile(info.dwFileAttributes)) return IoStatus::Failed(IoCondition::NotFound);
    *opened = std::move(file);
    return IoStatus::Ok();
}

IoStatus Win32FileSystem::Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) {
    IoStatus failure;
    const std::optional<Target> target = Locate(file, &failure);
    if (!target) return failure;
    Handle handle;
    if (mode == OpenMode::ReadExclusive) {
        if (IoStatus status = OpenDenyingSharing(target->path, GENERIC_READ, &handle); !status.ok()) return status;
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
    FileIdentity identity;
    if (!win32::IdentityOf(handle.get(), &identity)) return win32::LastStatus();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle.get(), &info)) return win32::LastStatus();
    if (!win32::IsOrdinaryFile(info.dwFileAttributes)) return IoStatus::Failed(IoCondition::NotFound);
    *opened = std::make_unique<Win32ReadableFile>(std::move(handle), identity);
    return IoStatus::Ok();
}

IoStatus Win32FileSystem::LookForFile(const FilePath& file, bool* exists) {
    *exists = false;
    IoStatus failure;
    const std::optional<Target> target = Locate(file, &failure);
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
    // No access to the content: neither taken from nor refused by another process.
    Handle handle(CreateFileW(target->path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid()) {
        const IoStatus status = win32::LastStatus();
        return status.Is(IoCondition::NotFound) ? IoStatus::Ok() : status;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle.get(), &info)) return win32::LastStatus();
    if (!win32::IsOrdinaryFile(info.dwFileAttributes)) return IoStatus::Ok();
    FileIdentity found;
    if (!win32::IdentityOf(handle.get(), &found)) return win32::LastStatus();
    *identity = found;
    return IoStatus::Ok();
}

IoStatus Win32FileSystem::LookForFolder(const FolderPath& folder, bool* exists) {
    IoStatus failure;
    *exists = FolderOf(folder, &failure) != nullptr;
    return *exists || failure.Is(IoCondition::NotFound) ? IoStatus::Ok() : failure;
}

void Win32FileSystem::BeginFolderSession() {
    folders_.clear();
    ++sessions_;
}

void Win32FileSystem::EndFolderSession() {
    if (sessions_ > 0 && --sessions_ == 0) folders_.clear();
}

// Nothing is held ahead: a file another process holds is refused at its own
// deletion, which then passes it over.
void Win32FileSystem::DeletionsToCome(std::span<const FilePath>) {}

std::unique_ptr<FileSystem> MakeNativeFileSystem() { return std::make_unique<Win32FileSystem>(); }

}  // namespace vardeck
