/*
 * Rewrites the four directory files without the entries a run deletes. One routine handles 8-byte
 * records keyed by unit code, the other 32-bit numbers keyed by their text; both compact the
 * model's array, encode the kept front part and hand it to WriteCopied. The array changes before
 * the write, so after a failed write the model is already compacted.
 */
#include <cstdint>
#include <span>
#include <vector>

#include "db/counted_file.h"
#include "db/failure.h"
#include "db/names.h"
#include "db/numbers.h"
#include "deletion/deletion.h"
#include "deletion/directory_rewrites.h"
#include "deletion/stable_compaction.h"

namespace vardeck {

// Padding inside a record would end up in the byte span taken over the array below.
static_assert(sizeof(Record) == 8, "records are written straight from the array");

void RewriteRecordDirectory(FileSystem& fs, const FilePath& file, std::vector<Record>& records,
                            const FoldedTextSet& keys, const char* errorText, CopiedFiles* copies) {
    // Entries from kept onward are leftovers and must stay out of the file: five records with two
    // dropped give kept = 3 and 24 bytes.
    const std::size_t kept =
        CompactInPlace(records, [&](const Record& record) { return keys.Contains(UnitCodeOf(record.data())); });
    // front() needs a non-empty vector, so an empty array gives an empty span instead.
    const std::span<const std::uint8_t> entries(records.empty() ? nullptr : records.front().data(), kept * sizeof(Record));
    if (!WriteCopied(fs, copies, file, EncodeCountedFile(entries)).ok()) throw Failure(errorText);
}

void RewriteNumberDirectory(FileSystem& fs, const FilePath& file, std::vector<std::int32_t>& numbers,
                            const FoldedTextSet& keys, const char* errorText, CopiedFiles* copies) {
    // The keys are texts, so the number is formatted first: 7 matches the key "0007", not "7".
    const std::size_t kept =
        CompactInPlace(numbers, [&](std::int32_t number) { return keys.Contains(NumberText(number)); });
    std::vector<std::uint8_t> entries(kept * 4);
    // Writing byte by byte fixes the order in the file whatever the host's own byte order.
    for (std::size_t i = 0; i < kept; ++i) WriteInt32(&entries[i * 4], numbers[i]);
    if (!WriteCopied(fs, copies, file, EncodeCountedFile(entries)).ok()) throw Failure(errorText);
}

// Each drops the records of what the run deletes, only while the file is
// the one the run copied.
void RewriteUnitsDir(RunContext& run) {
    RewriteRecordDirectory(run.fs(), names::UnitsDir(run.database), run.model.UnitRecords, FoldedTextSet(run.plan.Selection),
                           kUnitsDirText, &run.copies);
}

void RewriteDetsDir(RunContext& run) {
    RewriteNumberDirectory(run.fs(), names::DetsDir(run.database), run.model.DetIds, FoldedTextSet(run.plan.DoomedDets),
                           kDetsDirText, &run.copies);
}

void RewriteLinksDir(RunContext& run) {
    RewriteNumberDirectory(run.fs(), names::LinksDir(run.database), run.model.LinkIds, FoldedTextSet(run.plan.DoomedLinks),
                           kLinksDirText, &run.copies);
}

void RewriteStructDir(RunContext& run) {
    // These records are keyed by unit code too, so the selection serves here as it does for the
    // units.
    RewriteRecordDirectory(run.fs(), names::StructDir(run.database), run.model.StructRecords, FoldedTextSet(run.plan.Selection),
                           kStructDirText, &run.copies);
}

}  // namespace vardeck
