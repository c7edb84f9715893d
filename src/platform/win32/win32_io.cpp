/*
 * Turns Win32 handles, error codes, names and file contents into the forms the file system code
 * works with. ReadAt, IdentityOf and AttributesOf report failure as false and leave the reason in
 * the thread's last error, so LastStatus must be read before another Win32 call replaces it.
 * WriteAll and CopyContent have already turned it into an IoStatus through StatusOf. The functions
 * keep no state between calls, and the handles passed to them stay the caller's to close.
 */
#include "platform/win32/win32_io.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/file_path.h"
#include "platform/text_case.h"

namespace vardeck::win32 {
namespace {

// 100-nanosecond intervals since 1601, as nanoseconds since 1970 (as on
// Linux): nanoseconds since 1601 would not fit in 64 bits past 1893.
constexpr std::int64_t kIntervalsFrom1601To1970 = 116'444'736'000'000'000;
// An interval count 10,000,000 above the constant is one second after the start of 1970 and gives
// 1,000,000,000.
std::int64_t Nanoseconds(LARGE_INTEGER time) { return (time.QuadPart - kIntervalsFrom1601To1970) * 100; }

bool IsDeviceName(std::string_view leaf) {
    // The part before the first dot names the device ("NUL.txt" is NUL).
    const std::string stem = FoldCase(std::string(leaf.substr(0, leaf.find('.'))));
    static constexpr std::array<std::string_view, 6> kDevices = {"con", "prn", "aux", "nul", "conin$", "conout$"};
    if (std::find(kDevices.begin(), kDevices.end(), stem) != kDevices.end()) return true;
    // "com1.txt" is caught through its stem "com1"; "com10" has five characters and is an ordinary
    // name.
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '0' && stem[3] <= '9';
}

}  // namespace

Handle& Handle::operator=(Handle&& other) noexcept {
    // Moved onto itself, the handle would be closed here and then lost.
    if (this != &other) {
        Close();
        handle_ = other.Release();
    }
    return *this;
}

// The caller now owns the handle; this object's destructor will find nothing to close.
HANDLE Handle::Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

void Handle::Close() {
    if (valid()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}

// Callers act on the condition, while the exact code is kept for the message. A malformed name or
// an unreachable share counts as NotFound, just as a missing file does.
IoStatus StatusOf(DWORD error) {
    const int code = static_cast<int>(error);
    switch (error) {
        case ERROR_SUCCESS: return IoStatus::Ok();
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return {IoCondition::NotFound, code};
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return {IoCondition::Locked, code};
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return {IoCondition::NoRoom, code};
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT: return {IoCondition::AccessDenied, code};
        case ERROR_DIRECTORY: return {IoCondition::NotFolder, code};
        default: return {IoCondition::Other, code};
    }
}

std::optional<std::wstring> Wide(std::string_view ansi) {
    if (ansi.empty()) return std::wstring();
    const int size = static_cast<int>(ansi.size());
    // The first call only measures. The flag makes it return 0 for invalid bytes instead of
    // putting a substitute character in the name.
    const int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), size, nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), size, wide.data(), length);
    return wide;
}

std::optional<std::string> Ansi(std::wstring_view wide) {
    if (wide.empty()) return std::string();
    const int size = static_cast<int>(wide.size());
    BOOL lossy = FALSE;
    // Without the flag a character could become a similar one with lossy still FALSE, and the
    // result would name another file.
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr, &lossy);
    if (length <= 0 || lossy) return std::nullopt;
    std::string ansi(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, ansi.data(), length, nullptr, &lossy);
    return ansi;
}

bool NamesNoFile(std::string_view leaf) {
    if (IsUnsafeComponent(leaf)) return true;
    for (char c : leaf)
        if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos)
            return true;
    if (leaf.back() == '.' || leaf.back() == ' ') return true;
    return IsDeviceName(leaf);
}

std::wstring LongPath(const std::wstring& absolute) {
    // Tested first, because this prefix also begins with the two backslashes of a network path.
    // Below, \\server\share\x becomes \\?\UNC\server\share\x, and C:\x becomes \\?\C:\x.
    if (absolute.starts_with(L"\\\\?\\")) return absolute;
    if (absolute.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + absolute.substr(2);
    return L"\\\\?\\" + absolute;
}

std::wstring Joined(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && folder.back() == L'\\') return folder + name;
    return folder + L"\\" + name;
}

bool ReadAt(HANDLE file, std::uint64_t offset, void* buffer, DWORD count, DWORD* read) {
    OVERLAPPED at{};
    // The offset goes in as two halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    *read = 0;
    if (ReadFile(file, buffer, count, read, &at)) return true;
    // At or past the end of the file: nothing more to read.
    if (GetLastError() == ERROR_HANDLE_EOF) {
        *read = 0;
        return true;
    }
    return false;
}

bool IdentityOf(HANDLE file, std::uint64_t volume, FileIdentity* identity) {
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) return false;
    if (!GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)) return false;
    // The file's index, which kernel32 gives only with the volume's serial number.
    struct {
        LARGE_INTEGER IndexNumber;
    } internal{};
    IO_STATUS_BLOCK io{};
    constexpr auto kFileInternalInformation = static_cast<FILE_INFORMATION_CLASS>(6);
    if (const NTSTATUS status = NtQueryInformationFile(file, &io, &internal, sizeof internal, kFileInternalInformation);
        status != 0) {
        // The native call returns its error and does not set the last error, so LastStatus would
        // otherwise report a stale code.
        SetLastError(RtlNtStatusToDosError(status));
        return false;
    }
    // Filled in only after all three queries succeed; a failure leaves the caller's identity
    // untouched.
    identity->device = volume;
    identity->inode = static_cast<std::uint64_t>(internal.IndexNumber.QuadPart);
    identity->size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
    identity->modifiedNs = Nanoseconds(basic.LastWriteTime);
    identity->changedNs = Nanoseconds(basic.ChangeTime);
    return true;
}

bool AttributesOf(HANDLE file, DWORD* attributes) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag)) return false;
    *attributes = tag.FileAttributes;
    return true;
}

IoStatus WriteAll(HANDLE file, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        // WriteFile counts in a DWORD, so large data goes in pieces of at most 1 GiB: 2.5 GiB
        // takes at least three calls.
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, data, ask, &written, nullptr)) return LastStatus();
        data += written;
        size -= written;
    }
    return IoStatus::Ok();
}

IoStatus CopyContent(HANDLE from, HANDLE to) {
    // The program's files are small: a buffer much larger costs more to make than to fill.
    std::uint8_t buffer[1 << 16];
    // At its own offset: a second handle of a held file shares the position of the handle that holds it.
    for (std::uint64_t offset = 0;;) {
        DWORD read = 0;
        if (!ReadAt(from, offset, buffer, sizeof buffer, &read)) return LastStatus();
        if (read == 0) return IoStatus::Ok();
        offset += read;
        // A failure midway leaves what was already written in `to`.
        if (IoStatus status = WriteAll(to, buffer, read); !status.ok()) return status;
    }
}

bool IsOrdinaryFile(DWORD attributes) {
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace vardeck::win32
