/*
 * Moves byte blocks between a file and the caller's buffer, turning a failed read or write into a
 * Failure.
 */
#include <algorithm>

#include "db/counted_file.h"
#include "db/failure.h"
#include "files/list_helpers.h"

namespace vardeck {

void ReadBlock(FileSystem& fs, const FilePath& file, std::span<std::uint8_t> block) {
    const CountedRead read = ReadFileHead(fs, file, OpenMode::ReadExclusive, block.size());
    if (!read.ok()) throw Failure("rdtab");
    std::copy(read.entries.begin(), read.entries.end(), block.begin());
}

void WriteBlock(FileSystem& fs, const FilePath& file, std::span<const std::uint8_t> block, CopiedFiles* copies) {
    // Given a run's record, a file changed since its copy raises WriteCopied's own Failure
    // instead.
    if (!WriteCopied(fs, copies, file, block).ok()) throw Failure("wrttab");
}

}  // namespace vardeck
