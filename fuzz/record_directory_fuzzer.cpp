// The input is the whole of units.dir, and then of struct.dir.

#include <cstddef>
#include <cstdint>

#include "db/loaders.h"
#include "fuzz_input.h"

namespace {

using namespace vardeck;
using namespace vardeck::fuzz;

// The records a record directory of these bytes holds, or none when it cannot be read.
std::optional<std::vector<Record>> ExpectedRecords(const Bytes& file) {
    const auto byteCount = Int32At(file, 0);
    // A record takes 8 bytes, and the division drops the remainder: -7 gives 0 and an empty
    // directory, -8 gives -1 and none, and 20 gives two records.
    if (!byteCount || *byteCount / 8 < 0) return std::nullopt;
    const auto count = static_cast<std::size_t>(*byteCount / 8);
    // The byte count was read, so at least four bytes are there and the subtraction cannot wrap.
    // Extra bytes after the last record do no harm.
    if (file.size() - 4 < count * 8) return std::nullopt;
    std::vector<Record> records(count);
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t b = 0; b < 8; ++b) records[i][b] = file[4 + 8 * i + b];
    return records;
}

StringList ActiveCodes(const std::vector<Record>& records) {
    StringList codes;
    // Byte 7 is compared with the character '1', not the number 1; a record with any other value
    // there is left out. Duplicate codes are kept.
    for (const auto& record : records)
        if (record[7] == '1') codes.Add(CodeAt(Bytes(record.begin(), record.end()), 0));
    return codes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes file(data, data + size);
    const auto expected = ExpectedRecords(file);

    MemoryFileSystem fs;
    DatabaseFolder db(fs, "/fuzz/data");
    fs.Put(db.Root(), "units.dir", file);
    fs.Put(db.Root(), "struct.dir", file);
    DatabaseModel model;
    // An earlier value is planted so that a failed LoadUnits can be seen to keep it instead of
    // clearing it.
    const StringList earlierActive{"0001"};
    model.ActiveUnits = earlierActive;

    const auto unitsFailure = FailureOf([&] { LoadUnits(db, model); });
    Require(fs.OpenFiles() == 0, "LoadUnits closes units.dir");
    if (expected) {
        Require(!unitsFailure, "a units.dir that holds its records loads");
        Require(model.UnitRecords == *expected, "UnitRecords are the file's records, byte for byte, in file order");
        Require(model.ActiveUnits == ActiveCodes(*expected),
                "ActiveUnits holds the code of every record whose byte 7 is \"1\", in file order");
    } else {
        Require(unitsFailure == "Units.dir", "a units.dir that cannot be read fails with \"Units.dir\"");
        Require(model.ActiveUnits == earlierActive, "a failed LoadUnits leaves ActiveUnits as it was");
    }

    // The struct load runs on the same model whether or not the units loaded, so its outcome must
    // depend on struct.dir alone.
    const auto structFailure = FailureOf([&] { LoadStruct(db, model); });
    Require(fs.OpenFiles() == 0, "LoadStruct closes struct.dir");
    if (expected) {
        Require(!structFailure, "a struct.dir that holds its records loads");
        Require(model.StructRecords == *expected, "StructRecords are the file's records, byte for byte");
    } else {
        Require(structFailure == "Struct.dir", "a struct.dir that cannot be read fails with \"Struct.dir\"");
    }
    return 0;
}
