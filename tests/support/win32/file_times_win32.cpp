/*
 * Reads and sets a file's modification time through a short-lived handle, converting between
 * FILETIME intervals and nanoseconds since 1970.
 */
#include <windows.h>

#include "support/file_times.h"

namespace vardeck::test {
namespace {

// FILETIME counts 100 nanoseconds since 1601; the times here are nanoseconds
// since 1970, as the program's own identities give them.
constexpr std::int64_t kIntervalsFrom1601To1970 = 116'444'736'000'000'000;

// Backup semantics are what lets CreateFileW open a folder, and the reparse flag opens a link
// itself, not its target. Sharing everything avoids denying access to others while the handle is
// open.
HANDLE OpenAttributes(const std::filesystem::path& file, DWORD access) {
    return CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

std::optional<std::int64_t> ModifiedNs(const std::filesystem::path& file) {
    const HANDLE handle = OpenAttributes(file, FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    FILETIME written{};
    const bool got = GetFileTime(handle, nullptr, nullptr, &written);
    CloseHandle(handle);
    if (!got) return std::nullopt;
    const auto intervals = static_cast<std::int64_t>((static_cast<std::uint64_t>(written.dwHighDateTime) << 32) |
                                                     written.dwLowDateTime);
    return (intervals - kIntervalsFrom1601To1970) * 100;
}

void SetModifiedNs(const std::filesystem::path& file, std::int64_t ns) {
    const HANDLE handle = OpenAttributes(file, FILE_WRITE_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE) return;
    // One second, 1'000'000'000 ns, is 10'000'000 intervals, giving 116'444'736'010'000'000; what
    // is below 100 ns is lost.
    const auto intervals = static_cast<std::uint64_t>(ns / 100 + kIntervalsFrom1601To1970);
    const FILETIME time{static_cast<DWORD>(intervals), static_cast<DWORD>(intervals >> 32)};
    // The creation time is left alone; last access and last write both get the time.
    SetFileTime(handle, nullptr, &time, &time);
    CloseHandle(handle);
}

}  // namespace vardeck::test
