/*
 * Reads and sets a file's modification time as nanoseconds since 1970, on a symbolic link itself
 * rather than its target.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include "support/file_times.h"

namespace vardeck::test {

std::optional<std::int64_t> ModifiedNs(const std::filesystem::path& file) {
    struct stat st {};
    if (lstat(file.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

void SetModifiedNs(const std::filesystem::path& file, std::int64_t ns) {
    // 1'500'000'000 ns becomes 1 s and 500'000'000 ns; access and modification time both get it.
    const timespec time{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    const timespec times[2] = {time, time};
    utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace vardeck::test
