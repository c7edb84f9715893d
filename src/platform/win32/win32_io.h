#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/win32/windows_api.h"

// Small Win32 building blocks shared by the file system and its helpers.
namespace vardeck::win32 {

// Closes a handle when it goes out of scope (and with it the sharing it denies).
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : handle_(other.Release()) {}
    Handle& operator=(Handle&& other) noexcept;
    ~Handle() { Close(); }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE Release();
    void Close();

private:
    HANDLE handle_;
};

// The status of a Win32 error code (ERROR_SUCCESS is Ok).
IoStatus StatusOf(DWORD error);
inline IoStatus LastStatus() { return StatusOf(GetLastError()); }

// Text from the data files and the program's own names are bytes in the
// system's ANSI code page, as the traffic system's own programs write them.
// Nullopt where the bytes are no text of that code page, or (back) where a
// name has a character the code page cannot write.
std::optional<std::wstring> Wide(std::string_view ansi);
std::optional<std::string> Ansi(std::wstring_view wide);

// A leaf that Windows would read as something else than a file of that
// name: besides what IsUnsafeComponent refuses, a ":" (a stream of another
// file), a character no name may hold, a device name (CON, NUL, COM1, ...,
// also with an extension), or a trailing dot or space (dropped by the system,
// naming another file).
bool NamesNoFile(std::string_view leaf);

// An absolute path in the \\?\ form, so that no part of it is read again
// (no device names, no trailing dots dropped) and deep folders work.
std::wstring LongPath(const std::wstring& absolute);
// The path joined with one more name.
std::wstring Joined(const std::wstring& folder, const std::wstring& name);

// ReadFile at the offset, whatever the handle's own position.
bool ReadAt(HANDLE file, std::uint64_t offset, void* buffer, DWORD count, DWORD* read);

// What tells one version of an opened file from another: the serial number
// of its volume (that of the folder it is in, asked once per folder: wine asks
// the volume anew each time), the file's index on it, its size and its times.
bool IdentityOf(HANDLE file, std::uint64_t volume, FileIdentity* identity);
// The file's attributes, as cheaply as the system gives them.
bool AttributesOf(HANDLE file, DWORD* attributes);

// Two identities of the same file of a volume, whatever became of its times.
inline bool SameFile(const FileIdentity& a, const FileIdentity& b) { return a.device == b.device && a.inode == b.inode; }

// Writes all of data at the file's position; copies the rest of `from` to `to`.
IoStatus WriteAll(HANDLE file, const std::uint8_t* data, std::size_t size);
IoStatus CopyContent(HANDLE from, HANDLE to);

// Attributes of a file that the program passes over: a folder, a reparse
// point (a link of any kind, never followed), or a device.
bool IsOrdinaryFile(DWORD attributes);

}  // namespace vardeck::win32
