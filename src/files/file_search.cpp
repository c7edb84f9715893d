#include "files/list_helpers.h"

namespace vardeck {
namespace {

void DeleteEachMatch(FileSystem& fs, const FileMask& mask) {
    for (const std::string& name : fs.List(mask.folder, mask.pattern)) fs.DeleteFile(In(mask.folder, name));
}

}  // namespace

StringList ListFiles(FileSystem& fs, const FileMask& mask) { return StringList(fs.List(mask.folder, mask.pattern)); }

void DeleteOne(FileSystem& fs, const FilePath& file) { fs.DeleteFile(file); }

// Each match is deleted in the folder the mask searched, so the two differ
// only in where their callers point them.
void DeleteMatching(FileSystem& fs, const FileMask& mask) { DeleteEachMatch(fs, mask); }
void DeleteUnitFiles(FileSystem& fs, const FileMask& mask) { DeleteEachMatch(fs, mask); }

}  // namespace vardeck
