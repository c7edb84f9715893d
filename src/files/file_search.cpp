/*
 * Lists a folder's files by mask and deletes one file or each match, both deletions going through
 * DeleteCopied with the run's copies, if any.
 */
#include "db/folder_search.h"
#include "files/list_helpers.h"

namespace vardeck {
StringList ListFiles(FileSystem& fs, const FileMask& mask) { return StringList(SearchFolder(fs, mask)); }

void DeleteOne(FileSystem& fs, const FilePath& file, CopiedFiles* copies) { DeleteCopied(fs, copies, file); }

void DeleteMatching(FileSystem& fs, const FileMask& mask, CopiedFiles* copies) {
    for (const std::string& name : SearchFolder(fs, mask)) DeleteCopied(fs, copies, In(mask.folder, name));
}

}  // namespace vardeck
