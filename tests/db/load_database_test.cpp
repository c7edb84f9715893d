// LoadDatabase: the five loaders in order, the first failure ending the load.

#include "loader_fixture.h"

namespace vardeck::test {
namespace {

using Texts = std::vector<std::string>;

// The fixture keeps the expected result next to the builder, so lower-case and upper-case folders
// can be held to the same check.
class LoadDatabaseTest : public LoaderTest {
protected:
    // Units 0012 (active) and 0013, detector 5 and link 7 owned by 0012, section 0001 of both units.
    void BuildSmallDatabase() {
        // The second text is the unit's status: "0001" ends in 1 and makes 0012 active, while
        // "0000" leaves 0013 a stored record that is missing from ActiveUnits.
        build.units({{"0012", "0001"}, {"0013", "0000"}}).structs({"0012", "0013"});
        build.dets({5}).detector(5, "0012").links({7}).link(7, "0012").section("0001", {"0012", "0013"});
    }

    // A folder built in any other way must describe the same data as BuildSmallDatabase to pass
    // here. Numbers come back as four-digit texts, so detector 5 is expected as "0005".
    void ExpectSmallDatabaseLoaded() const {
        // Stops this helper before the next line dereferences a list that does not exist. It
        // returns from the helper only, so the calling test goes on.
        ASSERT_TRUE(model.ActiveUnits);
        EXPECT_EQ(model.ActiveUnits->Items(), (Texts{"0012"}));
        EXPECT_EQ(model.UnitRecords.size(), 2u);
        EXPECT_EQ(model.StructRecords.size(), 2u);
        EXPECT_EQ(model.DetTexts.Items(), (Texts{"0005"}));
        EXPECT_EQ(model.DetOwners.Items(), (Texts{"0012"}));
        EXPECT_EQ(model.LinkTexts.Items(), (Texts{"0007"}));
        EXPECT_EQ(model.LinkOwners.Items(), (Texts{"0012"}));
        EXPECT_EQ(model.Sections.Items(), (Texts{"0001"}));
        EXPECT_EQ(model.SectionMembers, (std::vector<std::optional<StringList>>{StringList{"0012", "0013"}}));
    }
};

TEST_F(LoadDatabaseTest, LoadsEverythingButTheHistory) {
    BuildSmallDatabase();
    // The history file is there and holds one record, so a HistCount of 0 shows that LoadDatabase
    // left it alone, not that there was nothing to read.
    build.history({{0x12, 0x01}});
    LoadDatabase(db, messages, model);
    ExpectSmallDatabaseLoaded();
    EXPECT_EQ(model.HistCount, 0);
    EXPECT_TRUE(messages.messages.empty());
}

// A folder copied from Windows may carry its names in upper case.
TEST_F(LoadDatabaseTest, FindsUpperCaseNames) {
    build.file("UNITS.DIR", RecordFile({Text("00120001"), Text("00130000")}));
    build.file("STRUCT.DIR", RecordFile({Text("0012abcd"), Text("0013abcd")}));
    build.file("DETS.DIR", NumberListFile({5})).file("DET00005.DTA", Text("0012"));
    // In a link file the owner follows four other bytes, whereas a detector file starts with it.
    build.file("Links.Dir", NumberListFile({7})).file("LINK0007.DTA", Text("....0012"));
    build.file("SCF00001.CFG", CodeListFile({"0012", "0013"}));
    LoadDatabase(db, messages, model);
    ExpectSmallDatabaseLoaded();
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(LoadDatabaseTest, FirstFailingLoaderEndsTheLoad) {
    BuildSmallDatabase();
    // Detectors load after the units and before links, sections and structs, so the model must end
    // up with the units alone.
    std::filesystem::remove(Path("dets.dir"));
    EXPECT_EQ(FailureOf([&] { LoadDatabase(db, messages, model); }), "File not found");
    ASSERT_TRUE(model.ActiveUnits);
    EXPECT_EQ(model.ActiveUnits->Items(), (Texts{"0012"}));
    EXPECT_TRUE(model.LinkIds.empty() && model.Sections.Empty() && model.StructRecords.empty())
        << "the loaders after a failing one do not run";

    std::filesystem::remove(Path("units.dir"));
    // The first model already holds units from the first half, so only a new one can show that a
    // failed units.dir creates no list.
    DatabaseModel fresh;
    EXPECT_EQ(FailureOf([&] { LoadDatabase(db, messages, fresh); }), "Units.dir");
    EXPECT_FALSE(fresh.ActiveUnits);
    EXPECT_TRUE(messages.messages.empty());
}

// The messages of the per-file loops are all shown before the failure of struct.dir arrives.
TEST_F(LoadDatabaseTest, MissingStructDirFailsAfterEveryOtherLoaderRan) {
    BuildSmallDatabase();
    // Adds a second detector and a second section whose files can be locked, while detector 5 and
    // section 0001 stay readable beside them.
    build.dets({5, 6}).detector(6, "0013").section("0002", {"0013"});
    std::filesystem::remove(Path("struct.dir"));
    // Both locks last until the end of the test, so they are still held when the load reaches
    // these files.
    HeldLock detectorLock(Path("det00006.dta")), sectionLock(Path("scf00002.cfg"));

    EXPECT_EQ(FailureOf([&] { LoadDatabase(db, messages, model); }), "Struct.dir");
    EXPECT_EQ(messages.messages, (Texts{"Cannot open file det00006.dta", "rdsects.Cannot open file scf00002.cfg"}));
    // The unreadable detector 6 keeps its place with the owner "0000", so owners stay aligned with
    // DetTexts.
    EXPECT_EQ(model.DetOwners.Items(), (Texts{"0012", "0000"}));
    EXPECT_EQ(model.LinkOwners.Items(), (Texts{"0012"}));
    EXPECT_EQ(model.Sections.Count(), 2);
    EXPECT_EQ(model.ActiveUnits->Items(), (Texts{"0012"}));
}

TEST_F(LoadDatabaseTest, SeesTheFolderAsItIsNowNotAsAnEarlierCommandListedIt) {
    BuildSmallDatabase();
    LoadDatabase(db, messages, model);
    // Added after the first load through the same db object, so a folder listing kept from that
    // load would miss section 0002.
    build.section("0002", {"0013"});

    LoadDatabase(db, messages, model);
    EXPECT_EQ(model.Sections.Count(), 2);
    EXPECT_GE(model.Sections.IndexOf("0002"), 0);
}

}  // namespace
}  // namespace vardeck::test
