#include "db/counted_file.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "db/numbers.h"

namespace vardeck {
namespace {

// Reads count bytes into out; TooShort when the file ends first.
ReadFault ReadExactly(ReadableFile& file, std::uint8_t* out, std::size_t count, int* error) {
    long got = file.Read(out, count);
    if (got < 0) {
        *error = static_cast<int>(-got);
        return ReadFault::ReadError;
    }
    return static_cast<std::size_t>(got) == count ? ReadFault::None : ReadFault::TooShort;
}

// Opens the file and notes which file it is. A file that exists but cannot be
// opened (locked, unreadable) is still identified, so that a later change to it shows.
std::unique_ptr<ReadableFile> OpenAndIdentify(FileSystem& fs, const FilePath& path, OpenMode mode, CountedRead& result) {
    std::unique_ptr<ReadableFile> file;
    if (IoStatus status = fs.Open(path, mode, &file); !status.ok()) {
        result.fault = ReadFault::CannotOpen;
        result.error = status.error;
        if (status.error != ENOENT) (void)fs.Identify(path, &result.identity);
        return nullptr;
    }
    result.identity = file->Identity();
    return file;
}

}  // namespace

CountedRead ReadCountedFile(FileSystem& fs, const FilePath& path, OpenMode mode, std::size_t entrySize,
                            bool negativeIsEmpty) {
    CountedRead result;
    std::unique_ptr<ReadableFile> file = OpenAndIdentify(fs, path, mode, result);
    if (!file) return result;
    std::uint8_t head[4];
    if ((result.fault = ReadExactly(*file, head, 4, &result.error)) != ReadFault::None) return result;
    const std::int64_t quotient = ReadInt32(head) / static_cast<std::int64_t>(entrySize);
    if (quotient < 0) {
        if (!negativeIsEmpty) result.fault = ReadFault::NegativeCount;
        return result;
    }
    const std::uint64_t bytes = static_cast<std::uint64_t>(quotient) * entrySize;
    if (bytes > kMaxCountedBytes || file->Size() < 4 + bytes) {
        result.fault = ReadFault::TooShort;
        return result;
    }
    result.entries.resize(bytes);
    if ((result.fault = ReadExactly(*file, result.entries.data(), bytes, &result.error)) != ReadFault::None) {
        result.entries.clear();
        return result;
    }
    result.count = static_cast<std::size_t>(quotient);
    return result;
}

CountedRead ReadFileHead(FileSystem& fs, const FilePath& path, OpenMode mode, std::size_t count) {
    CountedRead result;
    std::unique_ptr<ReadableFile> file = OpenAndIdentify(fs, path, mode, result);
    if (!file) return result;
    if (file->Size() < count) {
        result.fault = ReadFault::TooShort;
        return result;
    }
    result.entries.resize(count);
    if ((result.fault = ReadExactly(*file, result.entries.data(), count, &result.error)) != ReadFault::None) {
        result.entries.clear();
        return result;
    }
    result.count = count;
    return result;
}

std::vector<std::uint8_t> EncodeCountedFile(std::span<const std::uint8_t> entries) {
    std::vector<std::uint8_t> bytes(4 + entries.size());
    WriteInt32(bytes.data(), static_cast<std::int32_t>(entries.size()));
    std::copy(entries.begin(), entries.end(), bytes.begin() + 4);
    return bytes;
}

}  // namespace vardeck
