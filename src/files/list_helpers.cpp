#include "files/list_helpers.h"

#include <vector>

#include "db/counted_file.h"
#include "db/failure.h"
#include "db/numbers.h"

namespace vardeck {
namespace {

constexpr std::size_t kEntrySize = 4;

void WriteList(FileSystem& fs, const FilePath& file, const std::vector<std::uint8_t>& entries, CopiedFiles* copies) {
    if (!WriteCopied(fs, copies, file, EncodeCountedFile(entries)).ok()) throw Failure("SavList");
}

}  // namespace

void SaveCodeList(FileSystem& fs, const FilePath& file, const StringList& codes, CopiedFiles* copies) {
    if (codes.Empty()) return DeleteOne(fs, file, copies);
    // Zero-initialised cells: an entry shorter than four characters is padded
    // with zero bytes; characters after the fourth are dropped.
    std::vector<std::uint8_t> entries(codes.Items().size() * kEntrySize);
    std::uint8_t* cell = entries.data();
    for (const std::string& code : codes) {
        for (std::size_t i = 0; i < kEntrySize && i < code.size(); ++i) cell[i] = static_cast<std::uint8_t>(code[i]);
        cell += kEntrySize;
    }
    WriteList(fs, file, entries, copies);
}

void SaveNumberList(FileSystem& fs, const FilePath& file, const StringList& numbers, CopiedFiles* copies) {
    if (numbers.Empty()) return DeleteOne(fs, file, copies);
    // Every entry converts before the file is touched, so a bad one leaves it as it was.
    std::vector<std::uint8_t> entries(numbers.Items().size() * kEntrySize);
    std::uint8_t* cell = entries.data();
    for (const std::string& number : numbers) {
        WriteInt32(cell, StrToInt(number));
        cell += kEntrySize;
    }
    WriteList(fs, file, entries, copies);
}

StringList LoadNumberList(FileSystem& fs, const FilePath& file) {
    const CountedRead read = ReadCountedFile(fs, file, OpenMode::ReadExclusive, kEntrySize);
    if (!read.ok()) throw Failure("ldList");
    StringList numbers;
    for (std::size_t i = 0; i < read.count; ++i) numbers.Add(NumberText(ReadInt32(&read.entries[i * kEntrySize])));
    return numbers;
}

}  // namespace vardeck
