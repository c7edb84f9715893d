#pragma once

#include <filesystem>
#include <string>

namespace vardeck {

// The path as bytes in the encoding the system writes names with, the one
// the traffic system's data names are in: on Linux the path's own bytes, on
// Windows the ANSI code page (a character that code page cannot write comes
// as its UTF-8 bytes).
std::string PathBytes(const std::filesystem::path& path);

}  // namespace vardeck
