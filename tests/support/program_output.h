#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vardeck::test {

// What a program the tests started wrote to a file, whole.
std::string ReadOutput(const std::filesystem::path& file);

// The text split into its lines, without their line ends.
std::vector<std::string> LinesOf(const std::string& text);

}  // namespace vardeck::test
