// The synthetic sample database: the same bytes for the same options, existing
// files never touched, and a database that loads and deletes without a hitch.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "db/failure.h"
#include "db/loaders.h"
#include "deletion/deletion.h"
#include "deletion/workspace.h"
#include "support/native_file_system.h"
#include "platform/text_case.h"
#include "sample/sample_database.h"
#include "support/database_builder.h"
#include "support/recording_sink.h"

namespace vardeck::test {
namespace {

// Generates sample databases in scratch folders and compares them as snapshots, maps from relative
// file name to bytes, so equality covers both which files exist and what they hold. The plain
// tests call the generator directly. The parameterised fixture writes a sample, loads it into the
// workspace, and leaves each test to inspect the model or pass a unit selection to the deletion.
// One recording sink serves both loading and deleting, so a message from either fails the test.
// Checks after a deletion look mainly at the files on disk.
TreeSnapshot SampleTree(const SampleOptions& options) {
    ScratchFolder scratch;
    WriteSampleDatabase(scratch.root(), options);
    return Snapshot(scratch.root());
}

// Changes only ASCII letters, whatever the locale; digits, dots and slashes stay, so a relative
// path keeps its structure.
std::string UpperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// FNV-1a over every name and byte, in name order.
std::uint64_t Digest(const TreeSnapshot& tree) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    // The product wraps modulo 2^64, as unsigned arithmetic does. The snapshot is an ordered map,
    // so the order in which the system lists files has no influence.
    auto add = [&](std::uint8_t byte) { hash = (hash ^ byte) * 0x100000001b3ULL; };
    for (const auto& [name, bytes] : tree) {
        for (char c : name) add(static_cast<std::uint8_t>(c));
        // The zero byte ends the name; without it, name "ab" with content "c" would hash like name
        // "a" with content "bc".
        add(0);
        for (std::uint8_t byte : bytes) add(byte);
    }
    return hash;
}

TEST(SampleDatabase, SameOptionsGiveTheSameBytes) {
    const TreeSnapshot first = SampleTree({.units = 30, .seed = 7});
    // The second tree comes from a different scratch folder, so a folder path leaking into the
    // bytes would show up here as well.
    EXPECT_EQ(first, SampleTree({.units = 30, .seed = 7}));
    EXPECT_NE(first, SampleTree({.units = 30, .seed = 8}));
    // Pinned so that another machine or compiler cannot drift unnoticed; change
    // it only together with a deliberate change of what the sample holds.
    EXPECT_EQ(Digest(SampleTree({.units = 40, .seed = 1})), 0xcedcd07be2e5c9d2ULL);
}

TEST(SampleDatabase, UpperCaseNamesHoldTheSameBytes) {
    ScratchFolder plain, upper;
    WriteSampleDatabase(plain.root(), {.units = 30, .seed = 3});
    WriteSampleDatabase(upper.root(), {.units = 30, .seed = 3, .upperCaseNames = true});
    // Each folder is compared on its own because "data" and "divr" keep their lower case in both
    // trees; only the names below them are raised.
    for (const char* folder : {"data", "divr"}) {
        TreeSnapshot expected;
        for (const auto& [name, bytes] : Snapshot(plain.root() / folder)) expected[UpperCase(name)] = bytes;
        EXPECT_EQ(Snapshot(upper.root() / folder), expected) << folder;
    }
}

TEST(SampleDatabase, RefusesBadOptionsAndFoldersThatHoldFiles) {
    struct Case {
        const char* what;
        const char* existingFile;  // relative to the root, or null
        int units;
    };
    // The count cases start without any file, and the file cases use a count between the two
    // refused ones, so each case has a single cause for the failure.
    const Case cases[] = {
        {"a file in data", "data/units.dir", 10},
        {"a file in divr", "divr/keep.rte", 10},
        {"negative units", nullptr, -1},
        {"too many units", nullptr, kMaxSampleUnits + 1},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        if (c.existingFile) WriteBytes(scratch.root() / c.existingFile, Text("mine"));
        const TreeSnapshot before = Snapshot(scratch.root());
        EXPECT_THROW(WriteSampleDatabase(scratch.root(), {.units = c.units}), Failure) << c.what;
        if (c.existingFile) {
            EXPECT_EQ(ReadBytes(scratch.root() / c.existingFile), Text("mine")) << c.what;
        }
        // Catches files written before the throw. A snapshot lists regular files only, so an empty
        // folder makes no difference to it.
        EXPECT_EQ(Snapshot(scratch.root()), before) << c.what;
    }
}

// Looks at the folder's own entries, not at sub-folders. Ignoring case lets one lower-case name
// serve the upper-case sample too. A missing folder throws.
bool HasFile(const std::filesystem::path& folder, const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (SameTextIgnoringCase(entry.path().filename().string(), name)) return true;
    return false;
}

// Counts files in sub-folders too, and gives 0 for a missing folder.
std::size_t CountFiles(const std::filesystem::path& folder) { return Snapshot(folder).size(); }

// Loads a generated sample and runs a deletion on it: nothing may fail or show
// a message, and the run must reach every step of the section clean-up.
class SampleRunTest : public ::testing::TestWithParam<SampleOptions> {
protected:
    void SetUp() override {
        WriteSampleDatabase(scratch.root(), GetParam());
        LoadDatabase(ws.database, messages, ws.model);
        // A fatal failure in SetUp keeps the test body from running on a half-loaded model. The
        // streamed front() is evaluated only when the assertion fails, so it is not called on an
        // empty list.
        ASSERT_TRUE(messages.messages.empty()) << messages.messages.front();
    }

    void Delete(const StringList& selection) {
        DeleteUnits(selection, ws);
        // SetUp has already required an empty sink, so anything found here comes from the
        // deletion.
        EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
    }

    // A fixed file of the database folder, in the letter case it was written in.
    std::filesystem::path DataFile(const std::string& name) const {
        return scratch.data() / (GetParam().upperCaseNames ? UpperCase(name) : name);
    }

    // The order of these members matters: ws is built from the three above it, and since
    // destruction runs backwards, it is gone before the scratch folder is removed.
    ScratchFolder scratch;
    test::NativeFileSystem fs;
    RecordingSink messages;
    Workspace ws{fs, messages, scratch.data()};
};

TEST_P(SampleRunTest, LoadsEveryKindOfObject) {
    const DatabaseModel& model = ws.model;
    const auto units = static_cast<std::size_t>(GetParam().units);
    ASSERT_TRUE(model.ActiveUnits);
    EXPECT_EQ(model.UnitRecords.size(), units);
    EXPECT_LT(static_cast<std::size_t>(model.ActiveUnits->Count()), units) << "some units are out of service";
    EXPECT_EQ(model.StructRecords.size(), units);
    // At least eight detectors for each unit: the 50-unit sample needs 400 or more.
    EXPECT_GE(model.DetIds.size(), 8 * units);
    EXPECT_GE(model.LinkIds.size(), units);
    EXPECT_EQ(model.DetOwners.IndexOf("0000"), -1) << "every detector has its data file";
    EXPECT_EQ(model.LinkOwners.IndexOf("0000"), -1) << "every link has its data file";
    // The partial deletion test indexes sections 0 and 1 and expects the second to outlive the
    // loss of a member, so it relies on these minimums.
    ASSERT_GE(model.Sections.Count(), 2);
    for (const auto& members : model.SectionMembers) ASSERT_TRUE(members && members->Count() >= 3);
}

TEST_P(SampleRunTest, DeletesOneSectionWholeAndAnotherInPart) {
    StringList selection(ws.model.SectionMembers[0]->Items());
    // Held as a string of its own, so the check after the run does not depend on what the deletion
    // does to this entry of the model.
    const std::string removed = ws.model.Sections.Get(0);
    selection.Add(ws.model.SectionMembers[1]->Get(0));
    const std::size_t routesBefore = CountFiles(scratch.divr());

    Delete(selection);

    EXPECT_FALSE(HasFile(scratch.data(), "scf0" + removed + ".cfg"));
    EXPECT_TRUE(HasFile(scratch.data(), "scf0" + ws.model.Sections.Get(1) + ".cfg"));
    const std::size_t routesAfter = CountFiles(scratch.divr());
    EXPECT_LT(routesAfter, routesBefore) << "the routes naming the removed section go";
    // Together with the check above: some routes go, but not all of them.
    EXPECT_GT(routesAfter, 0u);
}

TEST_P(SampleRunTest, DeletesEverything) {
    StringList selection;
    // Takes the codes from the unit records rather than from ActiveUnits, which leaves out the
    // units that are out of service.
    for (const Record& record : ws.model.UnitRecords) selection.Add(UnitCodeOf(record.data()));

    Delete(selection);

    // An emptied directory file stays in place as four zero bytes: a byte count of 0 and no body.
    for (const char* directory : {"units.dir", "struct.dir", "dets.dir", "links.dir"})
        EXPECT_EQ(ReadBytes(DataFile(directory)), Int32(0)) << directory;
    EXPECT_EQ(ReadBytes(DataFile("todh.tab")), Bytes(672, 0)) << "every slot value's configuration was dropped";
    for (const auto& [name, bytes] : Snapshot(scratch.data())) {
        // Folding the name lets the lower-case patterns match the upper-case sample as well.
        // Snapshot names use forward slashes on every platform, so the "restore/" prefix works
        // everywhere.
        const std::string folded = FoldCase(name);
        EXPECT_TRUE(folded.starts_with("restore/") || folded.ends_with(".dir") || folded == "todh.tab")
            << name << " is left";
    }
    // The loop above accepts any name ending in ".dir", so the absence of this file needs a check
    // of its own.
    EXPECT_FALSE(HasFile(scratch.data(), "hist.dir"));
    EXPECT_EQ(CountFiles(scratch.divr()), 0u);
}

// Small samples: a run's every copy and rewrite is synced to disk.
INSTANTIATE_TEST_SUITE_P(Seeds, SampleRunTest,
                         ::testing::Values(SampleOptions{.units = 50, .seed = 1}, SampleOptions{.units = 16, .seed = 2},
                                           SampleOptions{.units = 16, .seed = 3, .upperCaseNames = true}),
                         [](const auto& info) {
                             // GoogleTest needs distinct suffixes made of letters, digits and
                             // underscores; here Seed1, Seed2 and Seed3UpperCase. A new sample
                             // needs a seed or case setting that keeps them distinct.
                             return "Seed" + std::to_string(info.param.seed) + (info.param.upperCaseNames ? "UpperCase" : "");
                         });

}  // namespace
}  // namespace vardeck::test
