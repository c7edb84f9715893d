#include "deletion_fixture.h"

namespace vardeck::test {
namespace {

class ResolveDependentsTest : public DeletionTest {
protected:
    ResolveDependentsTest() {
        DatabaseModel& model = ws.model;
        model.DetTexts = {"0007", "0003", "0005", "0003", "12345"};
        model.DetOwners = {"ab12", "0000", "AB12", "ab12", "cd34"};
        model.LinkTexts = {"0001", "0002", "0003"};
        model.LinkOwners = {"cd34", "0000", "ef56"};
        model.Sections = {"0001", "0002", "0003", "0004", "0005"};
        model.SectionMembers = {StringList{"ab12", "cd34"}, StringList{"ef56"}, std::nullopt,
                                StringList{"zz99", "CD34"}, StringList{}};
    }
};

TEST_F(ResolveDependentsTest, FollowsTheOrderOfEachListIgnoringLetterCase) {
    struct Case {
        StringList selection;
        StringList dets, links, sections;
    };
    const Case cases[] = {
        // Directory order, not selection order; a number listed twice stands twice.
        {{"CD34", "AB12"}, {"0007", "0005", "0003", "12345"}, {"0001"}, {"0001", "0004"}},
        // Two selected members of one section touch it once; its last member counts too.
        {{"ab12", "cd34"}, {"0007", "0005", "0003", "12345"}, {"0001"}, {"0001", "0004"}},
        // The owner recorded for a missing data file is a code like any other.
        {{"0000"}, {"0003"}, {"0002"}, {}},
        {{"ef56"}, {}, {"0003"}, {"0002"}},
        // A unit that owns nothing and belongs nowhere.
        {{"9999"}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const RunFootprint run = ResolveDependents(c.selection, ws.model);
        EXPECT_EQ(run.DoomedDets, c.dets) << c.selection.Get(0);
        EXPECT_EQ(run.DoomedLinks, c.links) << c.selection.Get(0);
        EXPECT_EQ(run.TouchedSections, c.sections) << c.selection.Get(0);
    }
}

// The backup copies the configuration lists and route files only for a run
// that removes a section, so the prediction must match the clean-up's walk.
TEST_F(ResolveDependentsTest, PredictsTheSectionsTheCleanUpRemoves) {
    struct Case {
        StringList selection;
        StringList removed;
    };
    const Case cases[] = {
        {{"AB12", "cd34"}, {"0001"}},
        {{"ef56"}, {"0002"}},
        {{"cd34"}, {}},  // touches two sections, empties none
        {{"zz99", "cd34", "ab12", "ef56"}, {"0001", "0002", "0004"}},
        {{"9999"}, {}},  // the section without members is not touched
    };
    for (const Case& c : cases) {
        const RunFootprint run = ResolveDependents(c.selection, ws.model);
        EXPECT_EQ(run.sectionsToRemove, c.removed) << c.selection.Get(0);
        EXPECT_EQ(run.RemovesSections(), !c.removed.Empty());
        EXPECT_EQ(run.Touches(ws.database, ws.database.File("CFG00003.DTA")), !c.removed.Empty());
    }
}

// A number listed twice is edited through its first slot, which the second visit finds emptied already.
TEST_F(ResolveDependentsTest, ASectionListedTwiceIsRemovedOnce) {
    ws.model.Sections = {"0001", "0001"};
    ws.model.SectionMembers = {StringList{"ab12"}, StringList{"ab12", "cd34"}};
    const RunFootprint run = ResolveDependents({"ab12"}, ws.model);
    EXPECT_EQ(run.TouchedSections, (StringList{"0001", "0001"}));
    EXPECT_EQ(run.sectionsToRemove, StringList{"0001"});
}

TEST_F(ResolveDependentsTest, ASectionWithoutAMemberListIsPassedOver) {
    ws.model.SectionMembers = {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_TRUE(ResolveDependents({"ab12", "cd34", "ef56"}, ws.model).TouchedSections.Empty());
}

}  // namespace
}  // namespace vardeck::test
