#pragma once

#include "platform/file_path.h"
#include "platform/name_pattern.h"

namespace vardeck {

// A search: the ordinary files of one folder whose names match the pattern.
struct FileMask {
    FolderPath folder;
    NamePattern pattern;
};

}  // namespace vardeck
