// LoadUnits, LoadStruct and LoadHistory: the record directory files, whose
// loaders replace any underlying failure by a fixed text of their own.

#include <algorithm>
#include <new>
#include <optional>

#include "db/counted_file.h"
#include "db/failure.h"
#include "db/loaders.h"
#include "db/names.h"

namespace vardeck {
namespace {

struct RecordRead {
    bool missing = false;
    std::optional<FileIdentity> identity;
    std::optional<std::vector<Record>> records;  // absent when the file could not be read whole
};

RecordRead ReadRecordDirectory(FileSystem& fs, const FilePath& file) {
    RecordRead result;
    try {
        CountedRead read = ReadCountedFile(fs, file, OpenMode::ReadExclusive, sizeof(Record));
        result.identity = read.identity;
        if (!read.ok()) {
            result.missing = read.fault == ReadFault::CannotOpen && read.status.Is(IoCondition::NotFound);
            return result;
        }
        std::vector<Record> records(read.count);
        for (std::size_t i = 0; i < read.count; ++i)
            std::copy_n(read.entries.begin() + static_cast<std::ptrdiff_t>(i * sizeof(Record)), sizeof(Record),
                        records[i].begin());
        result.records = std::move(records);
    } catch (const std::bad_alloc&) {
        // Too many records to hold: the same failure as a negative count.
    }
    return result;
}

}  // namespace

void LoadUnits(const DatabaseFolder& db, DatabaseModel& model) {
    RecordRead read = ReadRecordDirectory(db.fs(), names::UnitsDir(db));
    if (!read.records) throw Failure("Units.dir");
    StringList active;
    for (const Record& record : *read.records)
        if (record[7] == '1') active.Add(UnitCodeOf(record.data()));
    model.UnitRecords = std::move(*read.records);
    model.ActiveUnits = std::move(active);
    model.Sources.unitsDir = read.identity;
}

void LoadStruct(const DatabaseFolder& db, DatabaseModel& model) {
    RecordRead read = ReadRecordDirectory(db.fs(), names::StructDir(db));
    if (!read.records) throw Failure("Struct.dir");
    model.StructRecords = std::move(*read.records);
    model.Sources.structDir = read.identity;
}

void LoadHistory(const DatabaseFolder& db, DatabaseModel& model) {
    RecordRead read = ReadRecordDirectory(db.fs(), names::HistDir(db));
    // A missing hist.dir is an empty history: the clean-up deletes it when it removes the last record.
    if (read.missing) read.records.emplace();
    // A hist.dir shorter than its byte count fails too: its rewrite would otherwise lose records.
    if (!read.records) throw Failure("rdhist");
    model.HistCount = static_cast<std::int32_t>(read.records->size());
    model.HistRecords = std::move(*read.records);
}

}  // namespace vardeck
