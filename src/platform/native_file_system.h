#pragma once

#include <memory>

#include "platform/file_system.h"

namespace vardeck {

// The file system of the platform the program runs on.
std::unique_ptr<FileSystem> MakeNativeFileSystem();

}  // namespace vardeck
