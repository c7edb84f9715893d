/*
 * Checks what deleting units does to their sections and to everything that refers to those
 * sections. When a section's last member goes, its own files go and its number is taken out of the
 * cfg lists. A list left empty goes too, and with it that configuration's records in hist.dir and
 * the bytes in todh.tab that hold those records' slot values. The tests build a small database,
 * call Delete and compare the result with expected bytes, while the last one calls DropConfig
 * directly and also counts its table writes.
 */
#include "deletion_fixture.h"
#include "support/step_run.h"

namespace vardeck::test {
namespace {

// Units that own nothing, so that only their sections change.
class SectionCleanupTest : public DeletionTest {
protected:
    SectionCleanupTest() {
        build.units({{"ab12", "0001"}, {"cd34", "0001"}, {"ef56", "0001"}, {"gh78", "0001"}});
        build.structs({}).dets({}).links({});
    }
};

TEST_F(SectionCleanupTest, ASectionThatKeepsMembersKeepsItsValueFilesInStep) {
    build.section("0001", {"cd34", "ab12", "ef56", "GH78"});
    build.numberList("scp00001.001", {1, 2, 3, 4}).numberList("SCP00001.abc", {10, 20, 30, 40, 50});
    build.section("0002", {"ab12", "ef56"}).section("0003", {"cd34"}).numberList("cfg00001.dta", {1, 2});
    const TreeSnapshot before = Database();

    // Case does not matter in the codes: these are places 1 and 3 of section 0001, counted from 0.
    // Its value files lose the same places, so {1, 2, 3, 4} becomes {1, 3}. The fifth value in
    // SCP00001.abc belongs to no member and stays.
    Delete({"AB12", "gh78"});

    TreeSnapshot expected = before;
    expected["units.dir"] = RecordFile({Text("cd340001"), Text("ef560001")});
    expected["scf00001.cfg"] = CodeListFile({"cd34", "ef56"});
    expected["scp00001.001"] = NumberListFile({1, 3});
    expected["SCP00001.abc"] = NumberListFile({10, 30, 50});
    expected["scf00002.cfg"] = CodeListFile({"ef56"});
    EXPECT_EQ(Database(), expected);
    // The model in memory must follow the files. SectionMembers runs parallel to Sections, so the
    // index of a section in one finds its members in the other.
    EXPECT_EQ(*ws.model.SectionMembers[static_cast<std::size_t>(ws.model.Sections.IndexOf("0001"))],
              (StringList{"cd34", "ef56"}));
}

TEST_F(SectionCleanupTest, ASectionThatEmptiesGoesWithEverythingThatNamesIt) {
    build.section("0005", {"ab12"}).section("0006", {"cd34"});
    build.file("hst00005.001", {1}).file("hst00005.002", {2}).numberList("scp00005.001", {7}).file("todp0005.tab", {3});
    build.file("todp0006.tab", {4});
    build.numberList("cfg00003.dta", {5});                                    // left empty: goes, with configuration 3
    build.numberList("cfg00004.dta", {6, 5, 5});                              // the first 5 goes
    // The data are six bytes, one whole 32-bit number and two left over. The rewrite keeps just
    // the number, so the file changes although 5 is not in it.
    build.file("cfg00007.dta", CountedFile(6, Concat({Int32(6), {9, 9}})));  // no 5: rewritten all the same
    build.file("cfg00008.dta", CountedFile(0, {}));                          // empty already: goes, with configuration 8
    // Configuration 3 marks slot value 12 (BCD 0x12) and 20 (BCD 0x1A); configuration 4 marks 5.
    build.history({{0x12, 0x03}, {0x05, 0x04}, {0x1A, 0x03}});
    // Table bytes are plain binary, unlike the BCD in the history: slot value 12 is 0x0C here.
    // Places 0, 2 and 671 are therefore cleared, while 0x12 (18) and 0x1A (26) stay.
    build.todh(TimeOfDay({{0, 0x0C}, {1, 0x12}, {2, 20}, {3, 0x1A}, {4, 5}, {671, 0x0C}}));
    // Of these three only div00001.rte goes. DIV00002.RTE names section 6, which keeps its member,
    // and other.rte stays although it names 5, since its file name does not fit.
    build.route("div00001.rte", 5).route("DIV00002.RTE", 6).route("other.rte", 5);
    WriteBytes(divr() / "div00003.rte", Concat({Bytes(20, 0), Text("0005")}));
    const TreeSnapshot before = Database();
    const TreeSnapshot routesBefore = Snapshot(divr());

    Delete({"ab12"});

    TreeSnapshot expected = before;
    for (const char* gone : {"scf00005.cfg", "hst00005.001", "hst00005.002", "scp00005.001", "todp0005.tab",
                             "cfg00003.dta", "cfg00008.dta"})
        expected.erase(gone);
    expected["units.dir"] = RecordFile({Text("cd340001"), Text("ef560001"), Text("gh780001")});
    expected["cfg00004.dta"] = NumberListFile({6, 5});
    expected["cfg00007.dta"] = NumberListFile({6});
    // Byte 0 of a record is the slot value and byte 4 the configuration. Configuration 4 keeps its
    // record because its list still has numbers.
    expected["hist.dir"] = RecordFile({Bytes{0x05, 0xA1, 0xA2, 0xA3, 0x04, 0xB1, 0xB2, 0xB3}});
    expected["todh.tab"] = TimeOfDay({{1, 0x12}, {3, 0x1A}, {4, 5}});
    EXPECT_EQ(Database(), expected);

    TreeSnapshot routes = routesBefore;
    routes.erase("div00001.rte");
    EXPECT_EQ(Snapshot(divr()), routes);

    // What goes for good without a copy made just before: the emptied lists and the route file.
    const TreeSnapshot copies = BackupCopies(restore());
    for (const char* name : {"cfg00003.dta", "cfg00004.dta", "cfg00007.dta", "cfg00008.dta", "hist.dir", "todh.tab"})
        EXPECT_EQ(copies.at(name), before.at(name)) << name;
    EXPECT_EQ(copies.at("divr/div00001.rte"), routesBefore.at("div00001.rte"));
}

TEST_F(SectionCleanupTest, AListChangedAtSeveralRemovalsIsBackedUpAsItWasBeforeTheRun) {
    build.section("0005", {"ab12"}).section("0006", {"cd34"});
    // Goes from {5, 6, 7} to {7} in two rewrites, one for each emptied section. A copy made again
    // at the second would hold a half-changed list in place of the original.
    build.numberList("cfg00001.dta", {5, 6, 7});
    build.numberList("cfg00002.dta", {6, 5});  // emptied only by the second removal
    build.history({{0x01, 0x02}}).todh(TimeOfDay({{9, 1}}));
    const TreeSnapshot before = Database();

    Delete({"ab12", "cd34"});

    EXPECT_EQ(Read("cfg00001.dta"), NumberListFile({7}));
    EXPECT_FALSE(Exists("cfg00002.dta"));
    EXPECT_FALSE(Exists("hist.dir"));  // its last record went with configuration 2
    // Slot value 1 was the only mark, and clearing it leaves the table at its full 672 bytes.
    EXPECT_EQ(Read("todh.tab"), Bytes(672, 0));
    for (const char* name : {"cfg00001.dta", "cfg00002.dta", "hist.dir", "todh.tab"})
        EXPECT_EQ(ReadBytes(restore() / name), before.at(name)) << name;
}

TEST_F(SectionCleanupTest, AnEmptyListGoesAtTheFirstRemovalAndIsNotTouchedAgain) {
    build.section("0005", {"ab12"}).section("0006", {"cd34"}).numberList("cfg00009.dta", {});
    // Configuration 9 has the empty list, so its record and slot value 1 go. Configuration 1 has
    // no list here, yet its record and slot value 2 stay.
    build.history({{0x01, 0x09}, {0x02, 0x01}}).todh(TimeOfDay({{0, 1}, {1, 2}}));

    Delete({"ab12", "cd34"});

    EXPECT_FALSE(Exists("cfg00009.dta"));
    EXPECT_EQ(Read("hist.dir"), RecordFile({Bytes{0x02, 0xA1, 0xA2, 0xA3, 0x01, 0xB1, 0xB2, 0xB3}}));
    EXPECT_EQ(Read("todh.tab"), TimeOfDay({{1, 2}}));
    EXPECT_EQ(ReadBytes(restore() / "cfg00009.dta"), CountedFile(0, {}));
}

TEST_F(SectionCleanupTest, TheCleanUpWorksInTheDatabaseFolderWhateverItsName) {
    const std::filesystem::path other = scratch.root() / "db2";
    DatabaseBuilder(other).units({{"ab12", "0001"}, {"cd34", "0001"}}).structs({}).dets({}).links({});
    DatabaseBuilder(other).section("0005", {"ab12"}).section("0006", {"cd34"}).file("todp0006.tab", {1});
    DatabaseBuilder(other).route("div00005.rte", 5).route("div00006.rte", 6);
    build.section("0006", {"cd34"}).file("todp0006.tab", {1});  // a folder named data beside it
    const TreeSnapshot dataBefore = Snapshot(data());
    // Must come before Delete, so that the run works in db2 and the section 0006 in the data
    // folder stays as it is.
    ws.database.MoveTo(other);

    Delete({"ab12", "cd34"});

    for (const char* gone : {"scf00005.cfg", "scf00006.cfg", "todp0006.tab"})
        EXPECT_FALSE(std::filesystem::exists(other / gone)) << gone;
    EXPECT_TRUE(Snapshot(divr()).empty());
    EXPECT_EQ(Snapshot(data()), dataBefore);
}

TEST_F(SectionCleanupTest, DropConfigRemovesTheRecordsOfItsConfigurationAndClearsTheirSlots) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint8_t, std::uint8_t>> history;  // slot value, configuration (BCD)
        std::int32_t configuration;
        std::optional<Bytes> historyAfter;  // nullopt: hist.dir deleted
        Bytes tableAfter;
        // One write for each record dropped, not one for the whole call.
        std::size_t tableWrites;
    };
    const Bytes table = TimeOfDay({{0, 0x0C}, {1, 0x12}, {2, 20}, {3, 7}});
    auto record = [](std::uint8_t slot, std::uint8_t config) { return Bytes{slot, 0xA1, 0xA2, 0xA3, config, 0xB1, 0xB2, 0xB3}; };
    // Configurations are read from BCD as tens * 10 + ones even when a digit is above 9, so 0x1A
    // is 20. The largest byte, 0xFF, gives 165, hence no record can match 166.
    const Case cases[] = {
        {"two records, table twice", {{0x12, 0x03}, {0x07, 0x04}, {0x1A, 0x03}}, 3,
         RecordFile({record(0x07, 0x04)}), TimeOfDay({{1, 0x12}, {3, 7}}), 2},
        {"BCD digits above 9", {{0x07, 0x1A}, {0x0C, 0x21}}, 20, RecordFile({record(0x0C, 0x21)}),
         TimeOfDay({{0, 0x0C}, {1, 0x12}, {2, 20}}), 1},
        {"no record: rewritten as it was", {{0x07, 0x04}}, 166, RecordFile({record(0x07, 0x04)}), table, 0},
        {"the last record", {{0x07, 0x04}}, 4, std::nullopt, TimeOfDay({{0, 0x0C}, {1, 0x12}, {2, 20}}), 1},
        {"no record from the start", {}, 4, std::nullopt, table, 0},
    };
    for (const Case& c : cases) {
        // Cases share one folder, and an earlier one may have deleted hist.dir or cleared slots,
        // so both files are written afresh. LoadHistory has to follow, or the model would still
        // hold the records of the case before.
        build.history(c.history).todh(table);
        LoadHistory(ws.database, ws.model);
        const std::size_t callsBefore = fs.CallCount();

        const RunFootprint plan;
        StepRun step(ws, plan, posix);
        DropConfig(step.context, c.configuration);

        // With no records left the file goes, even if it had none to begin with.
        EXPECT_EQ(Exists("hist.dir"), c.historyAfter.has_value()) << c.what;
        if (c.historyAfter) {
            EXPECT_EQ(Read("hist.dir"), *c.historyAfter) << c.what;
        }
        EXPECT_EQ(Read("todh.tab"), c.tableAfter) << c.what;
        std::size_t tableWrites = 0;
        // The call log runs on through all cases, so counting starts where this one began.
        for (std::size_t i = callsBefore; i < fs.CallCount(); ++i)
            tableWrites += fs.calls()[i].kind == CallKind::WriteFile && fs.calls()[i].path == "todh.tab";
        EXPECT_EQ(tableWrites, c.tableWrites) << c.what;
    }
}

}  // namespace
}  // namespace vardeck::test
