#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vardeck {

// The path as bytes in the encoding the system writes names with, the one
// the traffic system's data names are in: on Linux the path's own bytes, on
// Windows the ANSI code page (a character that code page cannot write comes
// as its UTF-8 bytes).
std::string PathBytes(const std::filesystem::path& path);

// The reverse, for a path given as bytes (an argument of the command line,
// which Windows hands over in its ANSI code page): the path those bytes name.
std::filesystem::path PathFromBytes(std::string_view bytes);

}  // namespace vardeck
