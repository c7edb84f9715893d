#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vardeck::test {

// A file's modification time, to the system's full precision, and setting it
// back: for a test that puts a tree back exactly as it was, since the program
// records the times of the files it copies. Nothing is followed.
std::optional<std::int64_t> ModifiedNs(const std::filesystem::path& file);
void SetModifiedNs(const std::filesystem::path& file, std::int64_t ns);

}  // namespace vardeck::test
