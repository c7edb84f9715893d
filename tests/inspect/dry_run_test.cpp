// The prediction delete makes before a run leaves out the files the run only
// copies and deletes, but not the room their copies take: on a disk without
// the room to restore what the run deletes, it foretells the same stop as the
// whole plan, before any copy is made.

#include <gtest/gtest.h>

#include "db/loaders.h"
#include "inspect/dry_run.h"
#include "platform/forwarding_file_system.h"
#include "sample/sample_database.h"
#include "support/database_builder.h"
#include "support/native_file_system.h"
#include "support/recording_sink.h"

namespace vardeck::test {
namespace {

// The real file system, with as much room left as given.
class DiskWithRoom : public NativeFileSystem {
public:
    explicit DiskWithRoom(std::uint64_t room) : room_(room) {}
    IoStatus FreeSpace(const FolderPath&, std::uint64_t* bytes, std::uint64_t* blockSize) override {
        *bytes = room_;
        *blockSize = 4096;
        return IoStatus::Ok();
    }

private:
    std::uint64_t room_;
};

TEST(PredictRun, ForeseesTheRoomOfTheFilesItLeavesOut) {
    ScratchFolder sample;
    std::filesystem::remove_all(sample.data());
    WriteSampleDatabase(sample.root(), SampleOptions{60, 5, false});
    auto predict = [&](FileSystem& fs, PlanDetail detail) {
        RecordingSink messages;
        Workspace ws(fs, messages, sample.data());
        LoadDatabase(ws.database, messages, ws.model);
        NoProgress progress;
        return PredictRun(ws, fs, *ws.model.ActiveUnits, progress, detail);
    };
    DiskWithRoom plenty(std::uint64_t{1} << 40);
    const Plan whole = predict(plenty, PlanDetail::Whole);
    ASSERT_FALSE(whole.stopsWith) << *whole.stopsWith;
    ASSERT_TRUE(whole.roomToUndo);
    const std::uint64_t needed = whole.roomToUndo->needed;
    EXPECT_FALSE(predict(plenty, PlanDetail::WhereItStops).stopsWith);

    DiskWithRoom tight(needed - 4096);
    const Plan stops = predict(tight, PlanDetail::Whole);
    ASSERT_TRUE(stops.stopsWith);
    EXPECT_TRUE(stops.stopsWith->starts_with("Not enough free space on the disk")) << *stops.stopsWith;
    EXPECT_EQ(predict(tight, PlanDetail::WhereItStops).stopsWith, stops.stopsWith);
}

}  // namespace
}  // namespace vardeck::test
