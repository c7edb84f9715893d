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
void ClearSlots(Workspace& ws, int slotValue) {
    FileSystem& fs = ws.fs();
    const FilePath table = names::TodhTab(ws.database);
    std::array<std::uint8_t, kTimeOfDaySlots> slots;
    ReadBlock(fs, table, slots);
    std::vector<int> cleared;
    for (std::size_t k = 0; k < slots.size(); ++k) {
        if (slots[k] != slotValue || slotValue == 0) continue;
        slots[k] = 0;
        cleared.push_back(static_cast<int>(k));
    }
    WriteBlock(fs, table, slots, ws.copies);
    if (ws.outcome) ws.outcome->clearedSlots.insert(ws.outcome->clearedSlots.end(), cleared.begin(), cleared.end());
}

void SaveHistory(Workspace& ws) {
    const DatabaseModel& model = ws.model;
    const FilePath file = names::HistDir(ws.database);
    if (model.HistCount <= 0) return DeleteOne(ws.fs(), file, ws.copies);
    const std::size_t count = std::min(static_cast<std::size_t>(model.HistCount), model.HistRecords.size());
    const std::span<const std::uint8_t> records(model.HistRecords.front().data(), count * sizeof(Record));
    if (!WriteCopied(ws.fs(), ws.copies, file, EncodeCountedFile(records)).ok()) throw Failure("edhist");
}

}  // namespace

void DropConfig(Workspace& ws, std::int32_t configuration) {
    DatabaseModel& model = ws.model;
    // Backward, so that a removal never moves a record still to be visited;
    // the table is cleared once for each record removed, as it is removed.
    const auto loaded = static_cast<std::int64_t>(model.HistRecords.size());
    std::vector<DroppedHistoryRecord> dropped;
    for (std::int64_t i = std::min<std::int64_t>(model.HistCount, loaded) - 1; i >= 0; --i) {
        const Record record = model.HistRecords[static_cast<std::size_t>(i)];
        if (DecodeBcd(record[4]) != configuration) continue;
        model.HistRecords.erase(model.HistRecords.begin() + i);
        if (ws.outcome) dropped.push_back(ws.outcome->DropHistoryRecord(static_cast<std::size_t>(i), record));
        --model.HistCount;
        ClearSlots(ws, DecodeBcd(record[0]));
    }
    SaveHistory(ws);
    // Told once hist.dir holds the change.
    if (ws.outcome) ws.outcome->droppedHistory.insert(ws.outcome->droppedHistory.end(), dropped.begin(), dropped.end());
}

}  // namespace vardeck
