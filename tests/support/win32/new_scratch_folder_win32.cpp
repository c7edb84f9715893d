#include <windows.h>

#include <random>
#include <stdexcept>
#include <string>

#include "support/new_scratch_folder.h"

namespace vardeck::test {

// Windows has no tmpfs: every scratch folder is in the temporary folder.
std::filesystem::path NewScratchFolder(bool) {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::mt19937_64 random(std::random_device{}() ^ GetCurrentProcessId());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder = base / ("vardeck-test-" + std::to_string(random() % 1000000000u));
        if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    }
    throw std::runtime_error("cannot create a scratch folder in " + base.string());
}

}  // namespace vardeck::test
