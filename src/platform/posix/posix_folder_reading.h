#pragma once

#include <optional>

#include "platform/folder_listing.h"

namespace vardeck::posix {

// Reads the folder through a descriptor of it (which it leaves open);
// nullopt, with the errno in *error, when it cannot be read.
std::optional<FolderListing> ReadFolderListing(int folderFd, int* error);

// The type of an entry of the folder (a descriptor of it), as a listing
// counts it: a symlink, device or one that cannot be looked at is Other.
FolderListing::TypeLookup TypesIn(int folderFd);

}  // namespace vardeck::posix
