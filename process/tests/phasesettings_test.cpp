/*
 * Checks the parameter trees that the phase settings classes build: the names and order of their
 * groups, start values and limits, and the choice of the class by phase name. The trees are walked
 * by name from the group of a settings object, and one level at a time is turned into a list of
 * names for comparison. The tests touch no files and therefore need no fixture; the settings
 * objects must outlive the group pointers taken from them.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NDrillMaterialSettings.h"
#include "NFinishMaterialSettings.h"
#include "NListItem.h"
#include "NParam.h"
#include "NParamGroup.h"
#include "NProcessPhase.h"
#include "NShelfMaterialSettings.h"
#include "NUIListParam.h"
#include "NWException.h"

namespace
{
// Looks at direct children only and returns the first of that name, or null when there is none.
NUtils::NParamGroup* Child(NUtils::NParamGroup* group, const std::string& name)
{
    for (NUtils::NParamGroup* child : group->mChildGroups)
    {
        if (child->GetName() == name)
            return child;
    }
    return nullptr;
}

// The group reached by the path of names below group.
NUtils::NParamGroup* At(NUtils::NParamGroup* group, const std::vector<std::string>& path)
{
    for (const std::string& name : path)
    {
        // Once a name is not found the group stays null for the rest of the path, so the result is
        // null and not a crash. An empty path gives the starting group.
        group = group == nullptr ? nullptr : Child(group, name);
    }
    return group;
}

// Lists parameters first and child groups after them, the latter with a trailing "/" to tell them
// apart. The order is kept as stored, so a changed order fails a comparison too. The group must
// not be null.
std::vector<std::string> Names(const NUtils::NParamGroup* group)
{
    std::vector<std::string> names;
    for (const NParam* param : group->mParameters)
        names.push_back(param->GetName());
    for (const NUtils::NParamGroup* child : group->mChildGroups)
        names.push_back(child->GetName() + "/");
    return names;
}
} // namespace

TEST(PhaseSettings, SpiralPhasesCarryTheZTakeOffOnlyWhenShelving)
{
    NShelfMaterialSettings shelf;
    NFinishMaterialSettings finish;
    EXPECT_EQ(Names(shelf.GetGroup()), (std::vector<std::string>{"name", "Spiral/", "SegmentedShelfSettings/"}));
    EXPECT_EQ(Names(At(shelf.GetGroup(), {"Spiral"})),
              (std::vector<std::string>{"GeneralSettings/", "SpiralInSettings/", "SpiralSettings/",
                                        "SpiralOutSettings/", "TwoPhaseSpiralSettings/"}));
    EXPECT_EQ(Names(At(shelf.GetGroup(), {"Spiral", "TwoPhaseSpiralSettings"})),
              (std::vector<std::string>{"firstCutFeed", "firstCutSpeed", "skimCutTakeOffX", "skimCutTakeOffZ",
                                        "skimCutFeed", "skimCutSpeed"}));
    // The same block as in shelving but without "skimCutTakeOffZ": five parameters here against
    // six there.
    EXPECT_EQ(
        Names(At(finish.GetGroup(), {"Spiral", "TwoPhaseSpiralSettings"})),
        (std::vector<std::string>{"firstCutFeed", "firstCutSpeed", "skimCutTakeOffX", "skimCutFeed", "skimCutSpeed"}));
}

TEST(PhaseSettings, DrillingNestsItsBlocksUnderShortNames)
{
    NDrillMaterialSettings drill;
    EXPECT_EQ(Names(drill.GetGroup()), (std::vector<std::string>{"name", "DrillToolMaterialSettings/"}));
    NUtils::NParamGroup* tool = At(drill.GetGroup(), {"DrillToolMaterialSettings"});
    // Entry, Exit, Drill and Widening sit beside General as groups of their own, so equal
    // parameter names such as "toolRpm" do not clash.
    EXPECT_EQ(Names(tool), (std::vector<std::string>{"General/", "Entry/", "Exit/", "Drill/", "Widening/"}));
    EXPECT_EQ(Names(At(tool, {"General"})), (std::vector<std::string>{"toolRpm", "takeOff", "fragments"}));
    // Two blocks of one kind under two names are the first of their names each.
    EXPECT_EQ(At(tool, {"Entry"})->GetIndex(), 0u);
    EXPECT_EQ(At(tool, {"Exit"})->GetIndex(), 0u);
}

TEST(PhaseSettings, SpiralMethodStartsOnTheHiddenUnknownItem)
{
    NFinishMaterialSettings finish;
    NUtils::NParamGroup* spiral = At(finish.GetGroup(), {"Spiral", "SpiralSettings"});
    NUIListParam* method = dynamic_cast<NUIListParam*>(spiral->GetParam("method"));
    // Stops the test when the parameter is missing or is no list, since the lines below use the
    // pointer.
    ASSERT_NE(method, nullptr);
    // The selected item has id 5 but is not among the visible ones collected below. As text the
    // list gives the id and not the label.
    EXPECT_EQ(method->GetId(), 5);
    EXPECT_EQ(method->ToString(), "5");
    std::vector<std::string> shown;
    for (int i = 0; i < method->GetNumberOfItems(); ++i)
    {
        if (method->GetListItem(i)->IsVisible())
            shown.push_back(method->GetListItem(i)->GetLabel());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Standard", "2 Phase"}));
}

TEST(PhaseSettings, LimitsOfTheBlocks)
{
    NShelfMaterialSettings shelf;
    NDrillMaterialSettings drill;
    // Pairs that differ in one point mark the limits: angle takes 3600 but not 3601, and toolRpm
    // 25 is too low in the general blocks yet allowed for Entry and Drill. The owners point into
    // the two objects above.
    const struct
    {
        NUtils::NParamGroup* owner;
        std::vector<std::string> path;
        const char* param;
        const char* value;
        bool valid;
    } cases[] = {
        {shelf.GetGroup(), {"SegmentedShelfSettings"}, "ccwFeed", "-20", true},
        {shelf.GetGroup(), {"SegmentedShelfSettings"}, "feedZOffset", "-5", true},
        {shelf.GetGroup(), {"SegmentedShelfSettings"}, "feedZOffset", "0.1", false},
        {shelf.GetGroup(), {"Spiral", "GeneralSettings"}, "toolRpm", "25", false},
        {drill.GetGroup(), {"DrillToolMaterialSettings", "General"}, "toolRpm", "25", false},
        {drill.GetGroup(), {"DrillToolMaterialSettings", "Entry"}, "toolRpm", "25", true},
        {drill.GetGroup(), {"DrillToolMaterialSettings", "Drill"}, "toolRpm", "25", true},
        {shelf.GetGroup(), {"Spiral", "SpiralInSettings"}, "angle", "3600", true},
        {shelf.GetGroup(), {"Spiral", "SpiralInSettings"}, "angle", "3601", false},
    };
    for (const auto& c : cases)
    {
        NParam* param = At(c.owner, c.path)->GetParam(c.param);
        // A value outside the limits does not throw; it only makes the parameter invalid, which is
        // what the table's last column states.
        param->SetValueAsString(c.value, false, nullptr, true);
        EXPECT_EQ(param->IsValid(), c.valid) << c.param << " = " << c.value;
    }
}

TEST(PhaseSettings, CreateNewGivesTheDefaultsOfTheClass)
{
    NShelfMaterialSettings shelf;
    NParam* feed = At(shelf.GetGroup(), {"SegmentedShelfSettings"})->GetParam("cwFeed");
    // Moves the value away from its default, so that a CreateNew that copied the object would be
    // noticed: the new one must show 0.001000 and not 7.
    feed->SetValueAsString("7", false, nullptr, true);
    // The caller owns the new object, hence the unique_ptr.
    std::unique_ptr<NPhaseSettings> fresh(shelf.CreateNew());
    ASSERT_NE(dynamic_cast<NShelfMaterialSettings*>(fresh.get()), nullptr);
    EXPECT_EQ(fresh->GetPhaseName(), "Shelving");
    EXPECT_EQ(At(fresh->GetGroup(), {"SegmentedShelfSettings"})->GetParam("cwFeed")->ToString(), "0.001000");
}

TEST(PhaseSettings, EveryPhaseNameHasItsClassAndNamesCompareExactly)
{
    for (const char* name : {"Roughing", "Finishing", "DryPolishing", "WetPolishing", "FrontSafetyBevelling",
                             "BackSafetyBevelling", "Grooving", "Shelving", "Drilling", "AdvancedRoughing"})
    {
        NProcessPhase phase(name);
        EXPECT_EQ(phase.GetSettings()->GetPhaseName(), name);
        // The factory holds exactly the ten names of this loop, and creating a phase must not add
        // or remove an entry.
        EXPECT_EQ(NProcessPhase::mPhaseSettingsFactory.size(), 10u);
    }
    // Caught by hand because both the message id and the text are checked. When the constructor
    // does not throw, FAIL ends the test.
    try
    {
        NProcessPhase phase("roughing");
        FAIL() << "a name that differs in case is unknown";
    }
    catch (const NUtils::NWException& error)
    {
        EXPECT_EQ(error.GetMessage().GetId().GetId(), "PHASE_TYPE_DOESNT_EXIST");
        EXPECT_NE(error.ToString().find("Phase type <roughing> doesn't exist."), std::string::npos);
    }
}
