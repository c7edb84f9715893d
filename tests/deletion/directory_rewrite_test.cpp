/*
 * Calls the directory rewrites one at a time, outside a whole deletion run, and compares the files
 * they leave byte for byte. Each test builds the directories, loads them into the model, sets by
 * hand which codes and numbers are to go, and then runs the steps on a fresh context. A rewrite
 * first filters the lists in the model and then writes the file from them, so some tests check the
 * model as well as the disk.
 */
#include <optional>

#include "deletion_fixture.h"
#include "support/step_run.h"

namespace vardeck::test {
namespace {

// The two texts together must fit into a Record, as the copy checks no length; callers pass four
// characters and four more.
Record RecordOf(const std::string& code, const std::string& tail) {
    Record record;
    const std::string bytes = code + tail;
    std::copy(bytes.begin(), bytes.end(), record.begin());
    return record;
}

class DirectoryRewriteTest : public DeletionTest {
protected:
    // Fills the footprint directly instead of resolving it, so a test can doom numbers that no
    // selected unit owns.
    void LoadWith(const StringList& selection, const StringList& doomedDets, const StringList& doomedLinks) {
        Load();
        run.Selection = selection;
        run.DoomedDets = doomedDets;
        run.DoomedLinks = doomedLinks;
    }

    // The step's context, made anew for each call: the files as they are then were copied.
    RunContext& Step() { return step.emplace(ws, run, posix).context; }

    RunFootprint run;
    // Emplacing destroys the previous StepRun first, so a context from Step() is good only until
    // the next call.
    std::optional<StepRun> step;
};

TEST_F(DirectoryRewriteTest, DropsSelectedRecordsStablyAndLeavesTheTailAsShiftingWould) {
    build.units({{"AAAA", "0001"}, {"BBBB", "0000"}, {"aaaa", "1111"}, {"CCCC", "0001"}});
    build.structs({"AAAA", "BBBB", "AAAA", "CCCC"}).dets({}).links({});
    const Bytes structs = Read("struct.dir");
    LoadWith({"aaaa"}, {}, {});

    RewriteUnitsDir(Step());
    RewriteStructDir(Step());

    EXPECT_EQ(Read("units.dir"), RecordFile({Text("BBBB0000"), Text("CCCC0001")}));
    // Dropping slot 0 of A, B, a, C by shifting gives B, a, C, C, and dropping the "aaaa" gives B,
    // C, C, C. The model keeps its four slots, while the file gets only the first two.
    EXPECT_EQ(ws.model.UnitRecords, (std::vector<Record>{RecordOf("BBBB", "0000"), RecordOf("CCCC", "0001"),
                                                         RecordOf("CCCC", "0001"), RecordOf("CCCC", "0001")}));
    // Records of 8 bytes follow a 4-byte length, so the kept second and fourth start at 12 and 28,
    // and the new length is 2 * 8 = 16.
    EXPECT_EQ(Read("struct.dir"), Concat({Int32(16), Bytes(structs.begin() + 12, structs.begin() + 20),
                               Bytes(structs.begin() + 28, structs.end())}));
}

TEST_F(DirectoryRewriteTest, NumberDirectoriesMatchByNumberTextAndWriteTheStoredValuesBack) {
    build.units({}).structs({}).dets({-1, 12, 12345, 12, 7}).links({12, 12345, -1});
    LoadWith({}, {"0012", "0007"}, {"12345"});

    RewriteDetsDir(Step());
    RewriteLinksDir(Step());

    // Doomed "0012" takes both entries of 12, and -1 comes back as the number it was.
    EXPECT_EQ(Read("dets.dir"), NumberListFile({-1, 12345}));
    EXPECT_EQ(Read("links.dir"), NumberListFile({12, -1}));
}

TEST_F(DirectoryRewriteTest, ADirectoryLeftEmptyIsFourZeroBytes) {
    build.units({{"0012", "0001"}, {"0012", "0000"}}).structs({"0012"}).dets({12}).links({13});
    LoadWith({"0012"}, {"0012"}, {"0013"});

    RewriteUnitsDir(Step());
    RewriteDetsDir(Step());
    RewriteLinksDir(Step());
    RewriteStructDir(Step());

    for (const char* name : {"units.dir", "dets.dir", "links.dir", "struct.dir"})
        EXPECT_EQ(Read(name), Bytes(4, 0)) << name;
}

TEST_F(DirectoryRewriteTest, BytesAfterTheLastWholeRecordAreNotWrittenAgain) {
    // The length of 20 covers two whole records of 8 bytes and half of another. No unit matches
    // CCCC, yet the file is still rewritten, without the rest.
    build.file("units.dir", CountedFile(20, Concat({Text("AAAA0001BBBB0001"), Text("tail-and-more")})));
    build.structs({}).dets({}).links({});
    LoadWith({"CCCC"}, {}, {});

    RewriteUnitsDir(Step());
    EXPECT_EQ(Read("units.dir"), RecordFile({Text("AAAA0001"), Text("BBBB0001")}));
}

TEST_F(DirectoryRewriteTest, AFailedWriteGivesOnlyItsTextAndLeavesTheOldFile) {
    struct Case {
        const char* file;
        void (*rewrite)(RunContext&);
        const char* text;
    };
    const Case cases[] = {
        {"units.dir", RewriteUnitsDir, "Units.dir"},
        {"dets.dir", RewriteDetsDir, "Dets.dir"},
        {"links.dir", RewriteLinksDir, "Links.dir"},
        {"struct.dir", RewriteStructDir, "EStruct.dir"},
    };
    build.units({{"0012", "0001"}, {"0013", "0001"}}).structs({"0012", "0013"}).dets({12, 13}).links({12, 13});
    const TreeSnapshot before = Database();
    LoadWith({"0012"}, {"0012"}, {"0012"});

    for (const Case& c : cases) {
        // The first attempt already filters the model. The later ones find nothing more to drop
        // but must still reach the write and fail with the same text.
        for (Fault fault : {Fault::DiskFull, Fault::WriteError, Fault::RenameFails}) {
            fs.FailEvery(CallKind::WriteFile, c.file, fault);
            EXPECT_EQ(FailureText([&] { c.rewrite(Step()); }), c.text) << c.file << " " << NameOf(fault);
            fs.Disarm();
        }
    }
    EXPECT_EQ(Database(), before);
    // The filtering, done before the write, stays done.
    EXPECT_EQ(ws.model.UnitRecords.front(), RecordOf("0013", "0001"));
    EXPECT_EQ(ws.model.DetIds.front(), 13);
}

}  // namespace
}  // namespace vardeck::test
