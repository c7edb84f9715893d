/*
 * Reads files that begin with a 4-byte size, or just the first bytes of a file, and encodes files
 * of the first kind. The public overloads of each reader differ in the Opener they pass: one opens
 * the path at once, the other takes the next of the files opened ahead. Both readers go through
 * OpenAndIdentify() and ReadEntries() and report a failure in the result's fault.
 */
#include "db/counted_file.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "db/numbers.h"

namespace vardeck {
namespace {

// Reads count bytes into out; TooShort when the file ends first.
ReadFault ReadExactly(ReadableFile& file, std::uint8_t* out, std::size_t count, IoStatus* failure) {
    std::size_t got = 0;
    if (const IoStatus status = file.Read(out, count, &got); !status.ok()) {
        *failure = status;
        return ReadFault::ReadError;
    }
    return got == count ? ReadFault::None : ReadFault::TooShort;
}

// Opens the file, now or as the next of those opened ahead.
using Opener = std::function<IoStatus(std::unique_ptr<ReadableFile>*)>;

// The lambda holds fs and path by reference, so it must be used while both still exist; the
// callers here pass it on within one expression.
Opener OpenNow(FileSystem& fs, const FilePath& path, OpenMode mode) {
    return [&fs, &path, mode](std::unique_ptr<ReadableFile>* file) { return fs.Open(path, mode, file); };
}

// Next() is given no path, so callers must read the files in the order they were opened ahead.
Opener NextOf(FilesAhead& ahead) {
    return [&ahead](std::unique_ptr<ReadableFile>* file) { return ahead.Next(file); };
}

// Opens the file and notes which file it is. A file that exists but cannot be
// opened (locked, unreadable) is still identified, so that a later change to it shows.
std::unique_ptr<ReadableFile> OpenAndIdentify(FileSystem& fs, const FilePath& path, const Opener& open,
                                              CountedRead& result) {
    std::unique_ptr<ReadableFile> file;
    if (IoStatus status = open(&file); !status.ok()) {
        result.fault = ReadFault::CannotOpen;
        result.status = status;
        // The result of Identify() is dropped because the failed open is already the fault to
        // report.
        if (!status.Is(IoCondition::NotFound)) (void)fs.Identify(path, &result.identity);
        return nullptr;
    }
    result.identity = file->Identity();
    return file;
}

// Reads `bytes` bytes, `count` entries, that follow the `offset` bytes read
// already: TooShort, before anything is allocated, when the file's size says
// they are not all there.
void ReadEntries(ReadableFile& file, std::uint64_t offset, std::size_t bytes, std::size_t count, CountedRead& result) {
    if (file.Size() < offset + bytes) {
        result.fault = ReadFault::TooShort;
        return;
    }
    result.entries.resize(bytes);
    if ((result.fault = ReadExactly(file, result.entries.data(), bytes, &result.status)) != ReadFault::None) {
        // Drops the partly filled buffer, so that its zeroed remainder cannot be taken for
        // entries.
        result.entries.clear();
        return;
    }
    result.count = count;
}

CountedRead ReadCounted(FileSystem& fs, const FilePath& path, const Opener& open, std::size_t entrySize,
                        bool negativeIsEmpty) {
    CountedRead result;
    std::unique_ptr<ReadableFile> file = OpenAndIdentify(fs, path, open, result);
    if (!file) return result;
    std::uint8_t head[4];
    if ((result.fault = ReadExactly(*file, head, 4, &result.status)) != ReadFault::None) return result;
    // The head holds a size in bytes, not a number of entries. With entrySize 8, a head of 20
    // gives 2 entries, so 16 bytes are read and the other 4 are ignored. Division rounds toward
    // zero, so a head of -3 counts as 0 entries, while -8 gives -1 and takes the negative branch.
    const std::int64_t quotient = ReadInt32(head) / static_cast<std::int64_t>(entrySize);
    if (quotient < 0) {
        if (!negativeIsEmpty) result.fault = ReadFault::NegativeCount;
        return result;
    }
    const std::uint64_t bytes = static_cast<std::uint64_t>(quotient) * entrySize;
    // A size above the cap is refused before anything is allocated, and is reported like a file
    // that ends too early.
    if (bytes > kMaxCountedBytes) {
        result.fault = ReadFault::TooShort;
        return result;
    }
    ReadEntries(*file, 4, static_cast<std::size_t>(bytes), static_cast<std::size_t>(quotient), result);
    return result;
}

CountedRead ReadHead(FileSystem& fs, const FilePath& path, const Opener& open, std::size_t count) {
    CountedRead result;
    std::unique_ptr<ReadableFile> file = OpenAndIdentify(fs, path, open, result);
    if (!file) return result;
    ReadEntries(*file, 0, count, count, result);
    return result;
}

}  // namespace

CountedRead ReadCountedFile(FileSystem& fs, const FilePath& path, OpenMode mode, std::size_t entrySize,
                            bool negativeIsEmpty) {
    return ReadCounted(fs, path, OpenNow(fs, path, mode), entrySize, negativeIsEmpty);
}

CountedRead ReadFileHead(FileSystem& fs, const FilePath& path, OpenMode mode, std::size_t count) {
    return ReadHead(fs, path, OpenNow(fs, path, mode), count);
}

CountedRead ReadCountedFile(FileSystem& fs, FilesAhead& ahead, const FilePath& path, std::size_t entrySize,
                            bool negativeIsEmpty) {
    return ReadCounted(fs, path, NextOf(ahead), entrySize, negativeIsEmpty);
}

CountedRead ReadFileHead(FileSystem& fs, FilesAhead& ahead, const FilePath& path, std::size_t count) {
    return ReadHead(fs, path, NextOf(ahead), count);
}

std::vector<std::uint8_t> EncodeCountedFile(std::span<const std::uint8_t> entries) {
    std::vector<std::uint8_t> bytes(4 + entries.size());
    // The size written leaves out its own 4 bytes, as ReadCounted() expects: 16 bytes of entries
    // give a head of 16 and a file of 20. It has to fit a signed 32-bit number.
    WriteInt32(bytes.data(), static_cast<std::int32_t>(entries.size()));
    std::copy(entries.begin(), entries.end(), bytes.begin() + 4);
    return bytes;
}

}  // namespace vardeck
