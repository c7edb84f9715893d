#pragma once

#include "platform/folder_session.h"

namespace vardeck::test {

// The file system opens its folders afresh from the next call on, as after
// one command and before the next: for files a test made behind its back.
inline void OpenFoldersAfresh(FileSystem& fs) { const FolderSession command(fs); }

}  // namespace vardeck::test
