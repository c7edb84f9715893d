/*
 * Reads a program's output file whole, byte for byte, and splits text into lines; a file that
 * cannot be opened reads as empty.
 */
#include "support/program_output.h"

#include <fstream>
#include <sstream>

namespace vardeck::test {

std::string ReadOutput(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // "a\nb\n" and "a\nb" both give two lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace vardeck::test
