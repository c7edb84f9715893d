/*
 * Turns raw bytes into plain ASCII text and back. Escaped serves both printing functions, which
 * differ in the one character they keep; DecodeCodeArgument reads the same \xNN form.
 */
#include "db/printable_text.h"

#include <cstdio>
#include <optional>

#include "platform/path_bytes.h"

namespace vardeck {
namespace {

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

std::string Escaped(std::string_view bytes, char kept) {
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Escaping the backslash itself keeps the text reversible: a literal \x41 in the data
        // prints as \x5Cx41 and decodes to the same four characters.
        if (byte >= 0x20 && byte <= 0x7E && (c != '\\' || c == kept)) {
            text += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text;
}

}  // namespace

std::string Printable(std::string_view bytes) { return Escaped(bytes, '\0'); }

std::string PrintablePath(const std::filesystem::path& path) {
    return Escaped(PathBytes(path), static_cast<char>(std::filesystem::path::preferred_separator));
}

std::string DecodeCodeArgument(std::string_view argument) {
    std::string code;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        // All four characters must be present, so a cut-off \x4 at the end is copied as typed.
        if (argument[i] == '\\' && i + 3 < argument.size() && argument[i + 1] == 'x') {
            const auto high = HexDigit(argument[i + 2]);
            const auto low = HexDigit(argument[i + 3]);
            if (high && low) {
                code += static_cast<char>(*high * 16 + *low);
                i += 3;
                continue;
            }
        }
        code += argument[i];
    }
    return code;
}

std::string ErrorBoxText(std::string_view failure) {
    std::string text(failure);
    // Compared as unsigned, so bytes from 0x80 up also get the full stop; an ending such as "!" or
    // ")" sorts lower and gets none.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
    return text;
}

}  // namespace vardeck
