/*
 * Removes a configuration's history records and empties the time-of-day slots that refer to them.
 * DropConfig erases each matching record from the model and has ClearSlots rewrite the slot table
 * at once; SaveHistory writes the remaining records after the loop. The slot table therefore
 * changes on disk before the history file does.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "db/counted_file.h"
#include "db/failure.h"
#include "db/formats.h"
#include "db/names.h"
#include "db/numbers.h"
#include "deletion/deletion.h"
#include "files/list_helpers.h"

namespace vardeck {
namespace {

// Empties every time-of-day slot that holds the slot value.
void ClearSlots(RunContext& run, int slotValue) {
    FileSystem& fs = run.fs();
    const FilePath table = names::TodhTab(run.database);
    std::array<std::uint8_t, kTimeOfDaySlots> slots;
    ReadBlock(fs, table, slots);
    std::vector<int> cleared;
    for (std::size_t k = 0; k < slots.size(); ++k) {
        // Zero marks an emptied slot, so a slot value of 0 must match nothing; otherwise slots
        // already empty would be reported as cleared.
        if (slots[k] != slotValue || slotValue == 0) continue;
        slots[k] = 0;
        cleared.push_back(static_cast<int>(k));
    }
    WriteBlock(fs, table, slots, &run.copies);
    run.outcome.clearedSlots.insert(run.outcome.clearedSlots.end(), cleared.begin(), cleared.end());
}

void SaveHistory(RunContext& run) {
    const DatabaseModel& model = run.model;
    const FilePath file = names::HistDir(run.database);
    // With no records left the file is deleted rather than written with an empty list.
    if (model.HistCount <= 0) return DeleteOne(run.fs(), file, &run.copies);
    const std::size_t count = std::min(static_cast<std::size_t>(model.HistCount), model.HistRecords.size());
    const std::span<const std::uint8_t> records(model.HistRecords.front().data(), count * sizeof(Record));
    if (!WriteCopied(run.fs(), &run.copies, file, EncodeCountedFile(records)).ok()) throw Failure("edhist");
}

}  // namespace

void DropConfig(RunContext& run, std::int32_t configuration) {
    DatabaseModel& model = run.model;
    // Backward, so that a removal never moves a record still to be visited;
    // the table is cleared once for each record removed, as it is removed.
    const auto loaded = static_cast<std::int64_t>(model.HistRecords.size());
    std::vector<DroppedHistoryRecord> dropped;
    // Starts from the smaller of the count and the records held: a count of 5 with 3 records
    // begins at index 2.
    for (std::int64_t i = std::min<std::int64_t>(model.HistCount, loaded) - 1; i >= 0; --i) {
        // A copy, because the record is still read after erase has removed its element.
        const Record record = model.HistRecords[static_cast<std::size_t>(i)];
        // Byte 4 holds the configuration as packed BCD, so 0x12 matches configuration 12.
        if (DecodeBcd(record[4]) != configuration) continue;
        model.HistRecords.erase(model.HistRecords.begin() + i);
        // Going backward, i is still the record's position from before this call removed anything.
        dropped.push_back(run.outcome.DropHistoryRecord(static_cast<std::size_t>(i), record));
        --model.HistCount;
        ClearSlots(run, DecodeBcd(record[0]));
    }
    SaveHistory(run);
    // Told once hist.dir holds the change.
    run.outcome.droppedHistory.insert(run.outcome.droppedHistory.end(), dropped.begin(), dropped.end());
}

}  // namespace vardeck
