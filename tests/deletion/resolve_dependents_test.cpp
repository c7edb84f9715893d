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
        ResolveDependents(c.selection, ws);
        EXPECT_EQ(ws.DoomedDets, c.dets) << c.selection.Get(0);
        EXPECT_EQ(ws.DoomedLinks, c.links) << c.selection.Get(0);
        EXPECT_EQ(ws.TouchedSections, c.sections) << c.selection.Get(0);
    }
}

TEST_F(ResolveDependentsTest, ASectionWithoutAMemberListIsPassedOver) {
    ws.model.SectionMembers = {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    ResolveDependents({"ab12", "cd34", "ef56"}, ws);
    EXPECT_TRUE(ws.TouchedSections.Empty());
}

}  // namespace
}  // namespace vardeck::test
