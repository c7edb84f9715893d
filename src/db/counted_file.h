#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/file_system.h"

namespace vardeck {

// Why a directory or list file could not be read; each reader turns it into its own text.
enum class ReadFault { None, CannotOpen, TooShort, NegativeCount, ReadError };

struct CountedRead {
    ReadFault fault = ReadFault::None;
    IoStatus status;                      // the failure of CannotOpen and ReadError
    std::size_t count = 0;                // whole entries read
    std::vector<std::uint8_t> entries;    // count * entrySize bytes
    // The file that was read (or that could not be opened), as it was then;
    // nullopt when no file bore the name.
    std::optional<FileIdentity> identity;
    bool ok() const { return fault == ReadFault::None; }
};

// Reads a file that begins with an int32 byte count followed by entries of
// entrySize bytes: count / entrySize entries, truncated toward zero. A
// negative quotient is NegativeCount, or no entries when negativeIsEmpty. The
// file's size is checked before anything is allocated, so a count that
// promises more than the file holds fails at once, and so does one that asks
// for more than kMaxCountedBytes, which no real database comes near, so that a
// huge sparse file cannot make the program allocate its size.
inline constexpr std::uint64_t kMaxCountedBytes = 16u << 20;

CountedRead ReadCountedFile(FileSystem& fs, const FilePath& file, OpenMode mode, std::size_t entrySize,
                            bool negativeIsEmpty = false);

// Reads exactly the first count bytes (fewer only when the file is shorter: TooShort).
CountedRead ReadFileHead(FileSystem& fs, const FilePath& file, OpenMode mode, std::size_t count);

// The same, of the next file of those opened ahead, which is `file`.
CountedRead ReadCountedFile(FileSystem& fs, FilesAhead& ahead, const FilePath& file, std::size_t entrySize,
                            bool negativeIsEmpty = false);
CountedRead ReadFileHead(FileSystem& fs, FilesAhead& ahead, const FilePath& file, std::size_t count);

// The byte count (entries.size()) followed by the entries.
std::vector<std::uint8_t> EncodeCountedFile(std::span<const std::uint8_t> entries);

}  // namespace vardeck
