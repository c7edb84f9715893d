/*
 * Holds a file by keeping it open with sharing denied, so the hold ends when the handle is closed.
 */
#include <windows.h>

#include <stdexcept>

#include "support/held_lock.h"

namespace vardeck::test {

HeldLock::HeldLock(const std::filesystem::path& file, bool shared) {
    held_ = CreateFileW(file.c_str(), GENERIC_READ, shared ? FILE_SHARE_READ : 0, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot hold " + file.string());
}

HeldLock::~HeldLock() { CloseHandle(held_); }

bool CanHold(const std::filesystem::path& file) {
    // Sharing only reading makes this fail while another handle has write access, or while a
    // holder shares nothing; a shared HeldLock does not stop it.
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
}

}  // namespace vardeck::test
