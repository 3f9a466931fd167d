// The production page's eye widget groups: which lens fields the left column
// shows for lens type and calculation side, and which eye's groups are visible.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LeftWidgetGroup.h"
#include "NBlockerCycleStatus.h"
#include "NTray.h"
#include "PageTestTray.h"
#include "PanelTest.h"
#include "RightWidgetGroup.h"

namespace
{
// Groups, status and tray live for the whole test program, as in the run.
struct Groups
{
    // The status gets its tray, and the tray its lens types, before a group is built, because the
    // groups are passed the status and not the tray. Each eye has a left and a right column, each
    // with a URI of its own.
    Groups() : status(nullptr)
    {
        status.mTray = &tray;
        pagetest::FillLensTypes(tray);
        rightLeft = new LeftWidgetGroup(nullptr, &status, 'R', "amqp://page_production_right_leftcol");
        rightRight = new RightWidgetGroup(nullptr, &status, 'R', "amqp://page_production_right_rightcol");
        leftLeft = new LeftWidgetGroup(nullptr, &status, 'L', "amqp://page_production_left_leftcol");
        leftRight = new RightWidgetGroup(nullptr, &status, 'L', "amqp://page_production_left_rightcol");
    }
    // The status holds the address of this tray and the groups are given the address of the
    // status, so a Groups object must stay where it was built; a copy would still point into the
    // first one.
    NJob::NTray tray;
    NBlockerCycleStatus status;
    LeftWidgetGroup* rightLeft;
    RightWidgetGroup* rightRight;
    LeftWidgetGroup* leftLeft;
    RightWidgetGroup* leftRight;
};

// Built on first use and never deleted. Both tests work on this one set, so the eye, lens and
// calculation side left by one are still there for the other, and each test sets the active eye
// itself.
Groups& TheGroups()
{
    static Groups* groups = new Groups();
    return *groups;
}

// The names of the left column's variable fields that are visible for a lens.
std::vector<std::string> Shown(NJob::NTray& tray, NJob::NLens& lens)
{
    // The result keeps the order of this list, so the expected names of each case must be written
    // in the same order. DBL belongs to the tray's frame and not to the lens, which is why both
    // are passed in.
    std::vector<std::pair<std::string, NUIParam*>> fields{{"DBL", &tray.mFrame.DBL},
                                                          {"PD", &lens.PD},
                                                          {"OCHT", &lens.OCHT},
                                                          {"SegType", &lens.SegType},
                                                          {"FittingCrossHeight", &lens.FittingCrossHeight},
                                                          {"SEGWIDTH", &lens.SEGWIDTH},
                                                          {"SEGHT", &lens.SEGHT},
                                                          {"IPD", &lens.IPD},
                                                          {"NPD", &lens.NPD},
                                                          {"InOut", &lens.Decentration.InOut},
                                                          {"UpDown", &lens.Decentration.UpDown}};
    std::vector<std::string> shown;
    for (const auto& [name, field] : fields)
    {
        if (field->mVisible)
            shown.push_back(name);
    }
    return shown;
}

using Names = std::vector<std::string>;
} // namespace

TEST(EyeGroupsTest, LeftColumnShowsTheFieldsOfLensTypeAndCalculationSide)
{
    Groups& groups = TheGroups();
    NJob::NTray& tray = groups.tray;
    NJob::NLens& lens = tray.RightLens;
    groups.status.ActiveEye.SetValue('R');
    struct Case
    {
        int type;
        // True for the host's calculation, false for the machine's own; it is the value
        // UseHostCalc ends on.
        bool host;
        // Can change the fields on its own: type 1 on the host shows InOut and UpDown with method
        // 1 but not with method 2.
        int method;
        int segment;
        Names shown;
    };
    // In these cases DBL appears only on the device side. InOut and UpDown appear only on the host
    // side, with methods 1, 3 and 7 but not with 2, 4 and 8. SEGWIDTH appears once, for type 2 on
    // the host with segment 0x4000.
    const std::vector<Case> cases{
        {1, false, 1, 0x4000, {"DBL", "PD", "OCHT"}},
        {1, true, 1, 0x4000, {"PD", "InOut", "UpDown"}},
        {1, true, 2, 0x4000, {"PD"}},
        {2, false, 3, 0x2000, {"DBL", "SegType", "SEGHT", "NPD"}},
        {2, true, 3, 0x4000, {"SegType", "SEGWIDTH", "NPD", "InOut", "UpDown"}},
        {2, true, 4, 0x2000, {"SegType", "NPD"}},
        {4, false, 7, 0x4000, {"DBL", "FittingCrossHeight", "SEGHT", "IPD"}},
        {4, true, 8, 0x4000, {"PD", "FittingCrossHeight"}},
        {4, true, 7, 0x4000, {"PD", "FittingCrossHeight", "InOut", "UpDown"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("type " + std::to_string(c.type) + (c.host ? " host" : " device") + " method " +
                     std::to_string(c.method));
        lens.Type.SetValue(c.type);
        lens.SegType.GoToID(c.segment, NListParam::CHANGE_SELECTED);
        lens.BlockMethodList.GoToID(c.method, NListParam::CHANGE_SELECTED);
        // Going to the opposite side first makes the next line a real change, even when the case
        // before used the same side, as the second and third cases do. The field choice is thus
        // made again after type, segment and method are set.
        groups.status.UseHostCalc.SetValue(!c.host);
        groups.status.UseHostCalc.SetValue(c.host);
        // The test sets only Type, and DCSLType has to follow it. If it did not, the field list
        // below would be that of another lens type, so the test stops here.
        ASSERT_EQ(lens.DCSLType.GetId(), c.type);
        EXPECT_EQ(Shown(tray, lens), c.shown);
        EXPECT_FALSE(lens.EdgeShape.A.mEnabled);
    }

    // A bifocal calculated by the machine: a segment change shows the width, the
    // next change of calculation side hides it again.
    lens.Type.SetValue(2);
    groups.status.UseHostCalc.SetValue(false);
    // The last case of the table chose 0x4000, so 0x2000 is chosen first to make the next line a
    // change of segment.
    lens.SegType.GoToID(0x2000, NListParam::CHANGE_SELECTED);
    lens.SegType.GoToID(0x4000, NListParam::CHANGE_SELECTED);
    EXPECT_TRUE(lens.SEGWIDTH.mVisible);
    // Two switches lead back to the machine's own calculation, so the change of side in between is
    // all that separates this check from the one above.
    groups.status.UseHostCalc.SetValue(true);
    groups.status.UseHostCalc.SetValue(false);
    EXPECT_FALSE(lens.SEGWIDTH.mVisible);
}

// Adds nothing to PanelTest, but the test below needs its Sent(), while the table test reads the
// fields directly. GoogleTest does not allow TEST and TEST_F under one suite name, hence the
// second name.
class EyeGroupsPanelTest : public PanelTest
{
};

TEST_F(EyeGroupsPanelTest, OnlyTheActiveEyesGroupsAreVisible)
{
    Groups& groups = TheGroups();
    groups.status.ActiveEye.SetValue('R');
    EXPECT_EQ(groups.rightLeft->groupVisible.value, true);
    EXPECT_EQ(groups.leftRight->groupVisible.value, false);
    // The eye's name stands on the right column; the left eye's left column has an empty label.
    EXPECT_EQ(groups.rightRight->groupLabel.value, "Right Eye");
    EXPECT_EQ(groups.leftRight->groupLabel.value, "Left Eye");
    EXPECT_EQ(groups.leftLeft->groupLabel.value, "");
    // Each group is enabled, named by its URI and placed in its column.
    const std::vector<std::pair<const UxWidgetGroup*, widgetGroupUseCol::type>> columns{
        {groups.rightLeft, widgetGroupUseCol::FIRST_COL},
        {groups.rightRight, widgetGroupUseCol::SECOND_COL},
        {groups.leftLeft, widgetGroupUseCol::FIRST_COL},
        {groups.leftRight, widgetGroupUseCol::SECOND_COL}};
    for (const auto& [group, column] : columns)
    {
        EXPECT_TRUE(group->groupEnabled.value) << group->groupUid;
        EXPECT_EQ(group->col, column) << group->groupUid;
        EXPECT_EQ(group->groupVisible.value_URI, group->groupUid + "_Visible_Value") << group->groupUid;
    }
    EXPECT_EQ(groups.leftRight->groupUid, "amqp://page_production_left_rightcol");
    // The widgets below are read by position, so a widget added or moved in a column means that
    // these counts and the indexes 10 and 3 must be looked at again.
    EXPECT_EQ(groups.rightRight->widgets.size(), 6u);
    EXPECT_EQ(groups.rightLeft->widgets.size(), 12u);
    EXPECT_EQ(groups.rightLeft->widgets[10].comboEntryWidget.label.value, "In/Out \u2194");
    EXPECT_TRUE(groups.rightRight->widgets[3].doubleWidget.readonly.value);

    // A change of eye must turn both columns of each eye, so all four groups are checked and not
    // just one per eye.
    groups.status.ActiveEye.SetValue('L');
    EXPECT_FALSE(groups.rightLeft->Visible.GetValue());
    EXPECT_FALSE(groups.rightRight->Visible.GetValue());
    EXPECT_TRUE(groups.leftLeft->Visible.GetValue());
    EXPECT_TRUE(groups.leftRight->Visible.GetValue());
    // The panel hears of it under each group's own URI.
    EXPECT_EQ(Sent("page_production_left_rightcol_Visible_Value").second, "true");
    // Switching back shows that hiding a group is sent to the panel as well as showing it, and
    // leaves the shared status on the right eye.
    groups.status.ActiveEye.SetValue('R');
    EXPECT_EQ(Sent("page_production_left_rightcol_Visible_Value").second, "false");
}
