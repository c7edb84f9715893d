#pragma once

#include <filesystem>

namespace vardeck::test {

// A new empty folder of the test's own, in memory (a tmpfs) where asked and
// the system has one, else in the temporary folder.
std::filesystem::path NewScratchFolder(bool inMemory);

}  // namespace vardeck::test
