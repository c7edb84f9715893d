#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

// Flushes the program's own new files, not the whole file system: a
// neighbour's pending writes on the same disk must not be the run's cost.
namespace vardeck::posix {

// Flushes under way at once: enough for the journal to commit them together;
// they wait on the disk, not on the cores.
constexpr std::size_t kFlushesInFlight = 16;

// A file by its name in a folder opened by the caller.
struct NamedFile {
    int folder;
    std::string name;
};

// Makes the data of each file durable (fdatasync), several at a time, so that
// the file system commits them together instead of one journal commit after
// another. 0 or the errno for each file, in the order given.
std::vector<int> FlushFiles(std::span<const NamedFile> files);

// Makes the entries of each folder durable (fsync of the folder), several at
// a time, once for each folder given however often it is named. 0 or the
// errno for each, in order.
std::vector<int> FlushFolders(std::span<const int> folders);

}  // namespace vardeck::posix
