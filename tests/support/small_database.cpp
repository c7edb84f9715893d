/*
 * Builds the small fixed database that tests share, and strips the backup from a snapshot so that
 * tests can compare the remaining files alone.
 */
#include "support/small_database.h"

#include "support/bytes.h"

namespace vardeck::test {

void WriteSmallDatabase(const std::filesystem::path& data) {
    DatabaseBuilder(data)
        .units({{"0012", "0001"}, {"ab7C", "0001"}, {"0040", "0000"}, {"0003", "0001"}})
        .structs({"0012", "ab7C", "0040", "0003"})
        .dets({12, 7})
        .detector(12, "0012")
        .detector(7, "ab7C")
        .links({5})
        .link(5, "0012")
        .file("units/int00012.unt", Text("unit 12"));
}

TreeSnapshot WithoutBackup(TreeSnapshot snapshot) {
    // The slash keeps a top-level file named "restore" in the snapshot.
    std::erase_if(snapshot, [](const auto& entry) { return entry.first.starts_with("restore/"); });
    return snapshot;
}

}  // namespace vardeck::test
