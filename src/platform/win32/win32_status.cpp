/*
 * Supplies the Windows error codes for failures the program detects itself, and turns a status's
 * code into readable text. Text looks only at the code, so the code chosen here decides the
 * wording shown.
 */
#include <string>

#include "platform/win32/win32_io.h"

namespace vardeck {

// StatusOf would turn these codes back into the same condition, except that of Changed, which it
// reads as Other.
IoStatus IoStatus::Failed(IoCondition which) {
    switch (which) {
        case IoCondition::None: return Ok();
        case IoCondition::NotFound: return {which, ERROR_FILE_NOT_FOUND};
        case IoCondition::Locked: return {which, ERROR_SHARING_VIOLATION};
        // The file at the name is another than the one looked at.
        case IoCondition::Changed: return {which, ERROR_FILE_INVALID};
        case IoCondition::NoRoom: return {which, ERROR_DISK_FULL};
        case IoCondition::AccessDenied: return {which, ERROR_ACCESS_DENIED};
        case IoCondition::NotFolder: return {which, ERROR_DIRECTORY};
        case IoCondition::Other: break;
    }
    return {IoCondition::Other, ERROR_GEN_FAILURE};
}

// Other, although StatusOf reads this code as NotFound: a refused name must not pass for a missing
// file.
IoStatus IoStatus::NameRefused() { return {IoCondition::Other, ERROR_INVALID_NAME}; }
IoStatus IoStatus::FolderInTheWay() { return {IoCondition::Other, ERROR_ACCESS_DENIED}; }
IoStatus IoStatus::NameTaken() { return {IoCondition::Other, ERROR_ALREADY_EXISTS}; }

std::string IoStatus::Text() const {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system stores its own buffer's address through the cast pointer. On
    // failure the pointer stays null and the length is 0, which leads to the numbered text below.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0,
        nullptr);
    std::wstring text(buffer ? buffer : L"", length);
    if (buffer) LocalFree(buffer);
    // The system's texts end in a full stop and a line break; a message adds its own.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.' || text.back() == L' '))
        text.pop_back();
    if (text.empty()) return "Windows error " + std::to_string(code);
    // A message the ANSI code page cannot write falls back to the number too.
    return win32::Ansi(text).value_or("Windows error " + std::to_string(code));
}

}  // namespace vardeck
