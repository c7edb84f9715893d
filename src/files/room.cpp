/*
 * Works out whether a restore fits on the disk: sizes are rounded up to whole blocks, summed and
 * compared with the free space, and a shortfall throws.
 */
#include "files/room.h"

#include <algorithm>

#include "db/failure.h"

namespace vardeck {

std::string Megabytes(std::uint64_t bytes) { return std::to_string((bytes + 999'999) / 1'000'000) + " MB"; }

std::string RoomFigures(std::uint64_t needed, std::uint64_t free) {
    return Megabytes(needed) + " needed, " + std::to_string(free / 1'000'000) + " MB free";
}

std::uint64_t RoomFor(std::span<const std::uint64_t> sizes, std::uint64_t blockSize) {
    // A block size of 0 becomes 1, as it divides below. With blocks of 4096, sizes 1 and 5000 take
    // 4096 + 8192 = 12288.
    blockSize = std::max<std::uint64_t>(blockSize, 1);
    std::uint64_t room = 0;
    for (const std::uint64_t size : sizes) room += (size + blockSize - 1) / blockSize * blockSize;
    return room;
}

void EnsureRoomToCopyBack(FileSystem& fs, const DatabaseFolder& db, std::span<const std::uint64_t> sizes) {
    std::uint64_t free = 0, blockSize = 1;
    if (sizes.empty() || !fs.FreeSpace(db.Root(), &free, &blockSize).ok()) return;
    // The files to be replaced free nothing in this sum, because BringBack writes every copy to a
    // temporary before the renames.
    const std::uint64_t needed = RoomFor(sizes, blockSize);
    if (needed <= free) return;
    throw Failure("Not enough free space on the disk to restore (" + RoomFigures(needed, free) +
                  "). Nothing was restored; make room and start it again.");
}

}  // namespace vardeck
