/*
 * Lists the names matching a mask through the given file system and, when the listing reports
 * failure, throws a Failure whose text gives folder and status.
 */
#include "db/folder_search.h"

#include "db/failure.h"

namespace vardeck {

std::string UnreadableFolderText(const FolderPath& folder, const IoStatus& status) {
    return "Cannot read the folder " + folder.Name() + " (" + status.Text() + ")";
}

std::vector<std::string> SearchFolder(FileSystem& fs, const FileMask& mask) {
    std::vector<std::string> names;
    if (const IoStatus status = fs.List(mask.folder, mask.pattern, &names); !status.ok())
        throw Failure(UnreadableFolderText(mask.folder, status));
    return names;
}

}  // namespace vardeck
