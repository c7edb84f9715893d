/*
 * Makes a uniquely named folder under /dev/shm if asked and writable, else under the temporary
 * folder; removing it is left to the caller.
 */
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "support/new_scratch_folder.h"

namespace vardeck::test {

std::filesystem::path NewScratchFolder(bool inMemory) {
    const std::filesystem::path memory = "/dev/shm";
    std::error_code error;
    inMemory = inMemory && std::filesystem::is_directory(memory, error) && access(memory.c_str(), W_OK) == 0;
    const std::filesystem::path base = inMemory ? memory : std::filesystem::temp_directory_path();
    std::string pattern = (base / "vardeck-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder in " + base.string());
    return pattern;
}

}  // namespace vardeck::test
