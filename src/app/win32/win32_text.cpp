/*
 * Converts between UTF-16 and bytes in a code page by calling the system twice: once without a
 * buffer to learn the length, then again to fill a string of that length.
 */
#include "app/win32/win32_text.h"

#include <windows.h>

namespace vardeck {
namespace {

std::wstring Widened(UINT codePage, std::string_view bytes) {
    // The system call fails on a length of zero, so empty text is answered here.
    if (bytes.empty()) return {};
    const int size = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), size);
    return wide;
}

std::string Narrowed(UINT codePage, std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) { return Widened(CP_UTF8, utf8); }

std::string Utf8FromWide(std::wstring_view wide) { return Narrowed(CP_UTF8, wide); }

std::wstring ShownCode(std::string_view code) {
    std::wstring shown = Widened(CP_ACP, code);
    for (wchar_t& c : shown) {
        // A tab, 0x09, becomes U+2409; 0x7f lies outside that run and gets its own picture.
        if (c < 0x20) c = static_cast<wchar_t>(0x2400 + c);
        else if (c == 0x7f) c = 0x2421;
    }
    return shown;
}

std::string AnsiFromWide(std::wstring_view wide) { return Narrowed(CP_ACP, wide); }

}  // namespace vardeck
