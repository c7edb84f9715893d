#include "db/folder_search.h"
#include "files/list_helpers.h"

namespace vardeck {
namespace {

void DeleteEachMatch(FileSystem& fs, const FileMask& mask, CopiedFiles* copies) {
    for (const std::string& name : SearchFolder(fs, mask)) DeleteCopied(fs, copies, In(mask.folder, name));
}

}  // namespace

StringList ListFiles(FileSystem& fs, const FileMask& mask) { return StringList(SearchFolder(fs, mask)); }

void DeleteOne(FileSystem& fs, const FilePath& file, CopiedFiles* copies) { DeleteCopied(fs, copies, file); }

// Each match is deleted in the folder the mask searched, so the two differ
// only in where their callers point them.
void DeleteMatching(FileSystem& fs, const FileMask& mask, CopiedFiles* copies) { DeleteEachMatch(fs, mask, copies); }
void DeleteUnitFiles(FileSystem& fs, const FileMask& mask, CopiedFiles* copies) { DeleteEachMatch(fs, mask, copies); }

}  // namespace vardeck
