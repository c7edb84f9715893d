#include "db/folder_search.h"

#include <cstring>

#include "db/failure.h"

namespace vardeck {

std::string UnreadableFolderText(const FolderPath& folder, int error) {
    return "Cannot read the folder " + folder.Name() + " (" + std::strerror(error) + ")";
}

std::vector<std::string> SearchFolder(FileSystem& fs, const FileMask& mask) {
    std::vector<std::string> names;
    if (const IoStatus status = fs.List(mask.folder, mask.pattern, &names); !status.ok())
        throw Failure(UnreadableFolderText(mask.folder, status.error));
    return names;
}

}  // namespace vardeck
