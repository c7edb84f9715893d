#include "platform/path_bytes.h"

#include "platform/win32/win32_io.h"

namespace vardeck {
namespace {

std::string Utf8(std::wstring_view wide) {
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

}  // namespace

std::string PathBytes(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    if (std::optional<std::string> ansi = win32::Ansi(wide)) return *ansi;
    // One character at a time (a surrogate pair is one), so that only those
    // the code page cannot write come as UTF-8.
    std::string bytes;
    for (std::size_t i = 0; i < wide.size();) {
        const bool pair = i + 1 < wide.size() && IS_HIGH_SURROGATE(wide[i]) && IS_LOW_SURROGATE(wide[i + 1]);
        const std::wstring_view character(wide.data() + i, pair ? 2 : 1);
        bytes += win32::Ansi(character).value_or(Utf8(character));
        i += character.size();
    }
    return bytes;
}

// The standard library would read the bytes as Latin-1, which is the ANSI code
// page only for some of them ("\x80" is the euro sign in 1252, "\xB3" an
// "l" with a stroke in 1250).
std::filesystem::path PathFromBytes(std::string_view bytes) {
    if (std::optional<std::wstring> wide = win32::Wide(bytes)) return std::filesystem::path(*wide);
    return std::filesystem::path(std::string(bytes));
}

}  // namespace vardeck
