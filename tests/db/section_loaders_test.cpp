// ListSections and LoadSections.

#include <algorithm>
#include "loader_fixture.h"

namespace vardeck::test {
namespace {

using namespace std::string_literals;
using Texts = std::vector<std::string>;

using SectionLoaderTest = LoaderTest;

// The members of the section at the first index holding that number, or nullopt for no list.
std::optional<Texts> MembersOf(const DatabaseModel& model, const std::string& section) {
    // With duplicate section numbers this finds the first slot only, so a test that cares about
    // the others must walk the slots itself.
    const int k = model.Sections.IndexOf(section);
    // A section that was not listed must not look like one without a list, so it ends the test
    // instead of returning nullopt.
    if (k < 0) throw std::runtime_error("no section " + section);
    const auto& slot = model.SectionMembers[static_cast<std::size_t>(k)];
    // nullopt means that no member file was read; a section whose file has no members gives an
    // empty list instead.
    if (!slot) return std::nullopt;
    return slot->Items();
}

TEST_F(SectionLoaderTest, NoSectionFilesGiveNoSections) {
    // One name has the wrong extension and the other a letter in front of the prefix, so neither
    // counts as a section file.
    build.file("scf.txt", Text("x")).file("xscf00012.cfg", Text("x"));
    LoadSections(db, messages, model);
    EXPECT_TRUE(model.Sections.Empty());
    EXPECT_TRUE(model.SectionMembers.empty());
}

TEST_F(SectionLoaderTest, MembersAreReadInFileOrder) {
    // The repeated 0003 and the code with zero bytes must both come back unchanged, in the order
    // of the file.
    build.section("0012", {"0003", "0001", "0003", "12\0\0"s});
    build.file("scf00020.cfg", CountedFile(0, Text("0001")));
    build.file("scf00021.cfg", CountedFile(-4, Text("0001")));
    // 7 / 4 gives one whole member. The body holds eight bytes, so the second code is left out
    // because of the count and not because the file is short.
    build.file("scf00022.cfg", CountedFile(7, Text("00010002")));
    LoadSections(db, messages, model);

    ASSERT_EQ(model.Sections.Count(), 4);
    EXPECT_EQ(model.SectionMembers.size(), 4u);
    EXPECT_EQ(MembersOf(model, "0012"), (Texts{"0003", "0001", "0003", "12\0\0"s}));
    EXPECT_EQ(MembersOf(model, "0020"), Texts{}) << "a byte count of 0 is a section without members";
    EXPECT_EQ(MembersOf(model, "0021"), Texts{}) << "so is a negative byte count";
    EXPECT_EQ(MembersOf(model, "0022"), (Texts{"0001"}));
    EXPECT_TRUE(messages.messages.empty());
}

// The section number is characters 5 to 8 of the found name, and the member
// file is named from it: only "scf0" + four characters + ".cfg" finds itself.
TEST_F(SectionLoaderTest, SectionNumberIsTakenFromTheFoundName) {
    // Characters 5 to 8 of this name are "2.cf", which leads to the member file scf02.cf.cfg, and
    // that does not exist.
    build.file("scf12.cfg", CodeListFile({"0001"}));
    // Also gives section 0012, whose members come from scf00012.cfg, so the 0002 stored here must
    // never appear. The next name gives 0013 in the same way, but there is no scf00013.cfg.
    build.file("scf10012.cfg", CodeListFile({"0002"}));
    build.file("scf30013.cfg", CodeListFile({"0003"}));
    build.section("0012", {"0004"});
    LoadSections(db, messages, model);

    Texts sections = model.Sections.Items();
    // Sorted because the order in which the folder lists its files is not part of what is tested.
    std::sort(sections.begin(), sections.end());
    EXPECT_EQ(sections, (Texts{"0012", "0012", "0013", "2.cf"}));
    for (int k = 0; k < model.Sections.Count(); ++k) {
        const auto& slot = model.SectionMembers[static_cast<std::size_t>(k)];
        if (model.Sections.Get(k) == "0012") {
            ASSERT_TRUE(slot) << "both 0012 slots read scf00012.cfg";
            EXPECT_EQ(slot->Items(), (Texts{"0004"}));
        } else {
            EXPECT_FALSE(slot) << model.Sections.Get(k) << ": its member file does not exist";
        }
    }
    EXPECT_TRUE(messages.messages.empty()) << "a missing member file is no failure";
}

TEST_F(SectionLoaderTest, UnreadableMemberFileIsReportedAndHasNoList) {
    struct Case {
        const char* what;
        Bytes content;
        bool locked;
        int openError;
        int readError;
        const char* message;
    };
    const Case cases[] = {
        {"held open", CodeListFile({"0001"}), true, 0, 0, "rdsects.Cannot open file scf00012.cfg"},
        {"access denied", CodeListFile({"0001"}), false, kDenied, 0, "rdsects.Cannot open file scf00012.cfg"},
        {"read error", CodeListFile({"0001"}), false, 0, kDeviceError, "rdsects.I/O error 5"},
        {"shorter than its byte count", CountedFile(8, Text("0001")), false, 0, 0, "rdsects.Read beyond end of file"},
        {"under four bytes", Bytes{4, 0}, false, 0, 0, "rdsects.Read beyond end of file"},
    };
    for (const auto& c : cases) {
        // The readable sections 0011 and 0013 stand beside the broken one, to show that its
        // failure costs neither of them its members.
        build.section("0011", {"0002"}).section("0013", {"0003"}).file("scf00012.cfg", c.content);
        // Files, faults, lock and messages are set afresh for each case, but the model is not: the
        // nullopt expected for 0012 also shows that no list is left from an earlier load.
        fs.openErrors = {};
        fs.readErrors = {};
        if (c.openError) fs.openErrors["scf00012.cfg"] = c.openError;
        if (c.readError) fs.readErrors["scf00012.cfg"] = c.readError;
        std::optional<HeldLock> lock;
        if (c.locked) lock.emplace(Path("scf00012.cfg"));
        messages.messages.clear();

        LoadSections(db, messages, model);
        EXPECT_EQ(messages.messages, (Texts{c.message})) << c.what;
        // The section stays listed, but without a list, so it can be told apart from a section
        // whose file is merely empty.
        EXPECT_EQ(MembersOf(model, "0012"), std::nullopt) << c.what;
        EXPECT_EQ(MembersOf(model, "0011"), (Texts{"0002"})) << c.what;
        EXPECT_EQ(MembersOf(model, "0013"), (Texts{"0003"})) << c.what;
    }
}

TEST_F(SectionLoaderTest, ListSectionsSizesTheSlotsWithoutReadingMembers) {
    build.section("0012", {"0001"}).section("0013", {});
    // A leftover slot with a list in it. Merely growing the vector to two slots would keep it, so
    // ListSections has to replace what was there.
    model.SectionMembers.emplace_back(StringList{"9999"});
    ListSections(db, model);
    EXPECT_EQ(model.Sections.Count(), 2);
    EXPECT_EQ(model.SectionMembers, (std::vector<std::optional<StringList>>(2)));
    // The section numbers come from the file names alone, so listing must not open a single file.
    EXPECT_EQ(fs.opens, 0);
}

}  // namespace
}  // namespace vardeck::test
