/*
 * Writes a small fixed database whose files agree with each other.
 */
#include "support/consistent_database.h"

namespace vardeck::test {

void WriteConsistentDatabase(const ScratchFolder& folder) {
    // The numbers must match across calls: cfg00003.dta lists section 7, and the history pairs
    // slot 0x04 with configuration 0x03.
    DatabaseBuilder(folder.data())
        .units({{"0012", "0001"}, {"0013", "0001"}})
        .structs({"0012", "0013"})
        .dets({1, 2})
        .detector(1, "0012")
        .detector(2, "0013")
        .links({5})
        .link(5, "0013")
        .section("0007", {"0012", "0013"})
        .numberList("scp00007.val", {10, 20})
        .numberList("cfg00003.dta", {7})
        .history({{0x04, 0x03}})
        .todh(Bytes(672, 0x04))
        .route("div00001.rte", 7);
}

}  // namespace vardeck::test
