#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "db/database_folder.h"

namespace vardeck {

// Bytes in the megabytes (of a million bytes) a user reads, rounded up: "3 MB".
std::string Megabytes(std::uint64_t bytes);

// "3 MB needed, 2 MB free": the need rounded up and the room down, so that a
// need larger than the room never reads as one that fits.
std::string RoomFigures(std::uint64_t needed, std::uint64_t free);

// The room files of these sizes take on a file system of that block size.
std::uint64_t RoomFor(std::span<const std::uint64_t> sizes, std::uint64_t blockSize);

// Before a restore's first copy: a Failure with the figures when the database
// folder's disk has not the room to copy back files of these sizes. Where the
// file system cannot tell, the restore goes on.
void EnsureRoomToCopyBack(FileSystem& fs, const DatabaseFolder& db, std::span<const std::uint64_t> sizes);

}  // namespace vardeck
