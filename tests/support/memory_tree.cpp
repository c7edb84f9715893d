/*
 * Copies a disk folder's snapshot into the memory file system file by file, and throws at the
 * first file that cannot be put.
 */
#include "support/memory_tree.h"

#include <stdexcept>

namespace vardeck::test {

void PutTree(MemoryFileSystem& fs, const std::filesystem::path& disk, const FolderPath& into) {
    (void)fs.CreateFolder(into);
    for (const auto& [name, bytes] : Snapshot(disk)) {
        FilePath file{into, name};
        // Each round moves one leading folder from leaf to folder: "a/b/c" ends as leaf "c" in
        // sub-folder b of a.
        for (std::size_t slash; (slash = file.leaf.find('/')) != std::string::npos; file.leaf.erase(0, slash + 1))
            file.folder = file.folder.Sub(file.leaf.substr(0, slash));
        if (!fs.Put(file.folder, file.leaf, bytes)) throw std::runtime_error("cannot put " + name + " in memory");
    }
}

}  // namespace vardeck::test
