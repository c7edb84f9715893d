/*
 * Supplies the UTC time, account name and computer name as text; a name that cannot be read or
 * converted becomes "?".
 */
#include <cstdio>

#include "platform/who_and_when.h"
#include "platform/win32/win32_io.h"

namespace vardeck {

std::string UtcNow() {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    // The usual result takes twenty characters and a terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    return text;
}

std::string UserName() {
    wchar_t name[256 + 1] = {};
    // Counted in characters, not bytes, with the terminator included.
    DWORD size = 256 + 1;
    if (!GetUserNameW(name, &size)) return "?";
    return win32::Ansi(name).value_or("?");
}

std::string HostName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size)) return "?";
    return win32::Ansi(name).value_or("?");
}

}  // namespace vardeck
