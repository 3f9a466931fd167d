/*
 * Checks trees of parameter groups and the plain setup folders beneath them. Groups attach to a
 * parent through their constructor or a later Add, and parameters are listed by address, so the
 * objects stay locals or members of the test that uses them. A value set deep in the tree travels
 * by notification to the group that was the root when the parameter was added, and raises mChanged
 * there. The tests clear that flag by hand before the step they judge. Folders work the other way
 * round: HasChanged looks down through the subfolders for parameters whose set flag is up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NIntParam.h"
#include "NParamGroup.h"
#include "NSetupGroup.h"
#include "NStringParam.h"
#include "NUIBoolParam.h"
#include "NWException.h"

using NUtils::NParamGroup;

namespace
{
// A settings group as the machine builds them: parameters as members, added in
// the constructor after the group attached itself to its parent.
class SpeedGroup : public NParamGroup
{
public:
    // The base constructor attaches the group to its parent before mSpeed and mLabel exist, so
    // they can be added only in the body. Init comes first and gives the defaults 10 and "fast"
    // that a later reset returns to.
    SpeedGroup(const std::string& name, NParamGroup* parent) : NParamGroup(name, parent, 0)
    {
        mSpeed.Init(10, 0, 100, "Speed");
        mLabel.Init("fast", "Label");
        Add(&mSpeed);
        Add(&mLabel);
    }

    NIntParam mSpeed;
    NStringParam mLabel;
};

// Whether the group hears a plain value notification of the parameter.
bool Observes(NParam& param, NParamGroup* group)
{
    // Cleared first, since an earlier set may have left it up; whatever is found afterwards comes
    // from this one notification.
    group->mChanged = false;
    param.SetChanged(nullptr);
    param.NotifyObservers();
    return group->mChanged;
}
} // namespace

TEST(ParamGroupTest, ChildIndexesCountSameNamedSiblings)
{
    NParamGroup root("root", nullptr, 0);
    NParamGroup m0("Material", &root, 0);
    NParamGroup m1("Material", &root, 0);
    NParamGroup m2("Material", &root, 0);
    NParamGroup tool("Tool", &root, 0);
    NParamGroup unnamed("", &root, 0);
    EXPECT_EQ(m0.GetIndex(), 0u);
    EXPECT_EQ(m1.GetIndex(), 1u);
    EXPECT_EQ(m2.GetIndex(), 2u);
    EXPECT_EQ(tool.GetIndex(), 0u);
    // An empty name is not counted among equal names: the index is the number of siblings already
    // there, three times "Material" and one "Tool", so 4.
    EXPECT_EQ(unnamed.GetIndex(), 4u);
    EXPECT_EQ(root.GetNumberOfGroup("Material"), 3u);
    EXPECT_EQ(root.GetNumberOfGroup("material"), 0u);

    // A repeat leaves one entry and the index as it was.
    root.Add(&m1);
    // The cast picks the overload for groups. A null group is ignored and leaves no entry.
    root.Add(static_cast<NParamGroup*>(nullptr));
    // The group keeps its children in two lists, its own mChildGroups and the folder's mGroups,
    // and a repeated Add may lengthen neither.
    EXPECT_EQ(root.mChildGroups.size(), 5u);
    EXPECT_EQ(root.mGroups.size(), 5u);
    EXPECT_EQ(m1.GetIndex(), 1u);
    EXPECT_EQ(m1.GetParent(), &root);
}

TEST(ParamGroupTest, ChildIndexesStayCountsAfterRenamesAndChangesOfTheList)
{
    NParamGroup root("root", nullptr, 0);
    NParamGroup m0("Material", &root, 0);
    NParamGroup m1("Material", &root, 0);
    // A renamed sibling no longer counts, the last one added as well as an earlier one.
    m1.Rename("Tool");
    NParamGroup m2("Material", &root, 0);
    // Only m0 still bears the name when m2 arrives, so its index is 1; counting m1 under its old
    // name would give 2.
    EXPECT_EQ(m2.GetIndex(), 1u);
    m0.Rename("Tool");
    NParamGroup m3("Material", &root, 0);
    EXPECT_EQ(m3.GetIndex(), 1u);
    // Groups taken out of the list in place (as the setup store drops one) no longer count.
    root.mChildGroups.pop_back();
    // The list now holds m0 and m1, both named "Tool", and m2. One "Material" is left, so m4 gets
    // 1.
    NParamGroup m4("Material", &root, 0);
    EXPECT_EQ(m4.GetIndex(), 1u);
    // Position 2 is m2. With it gone only m4 counts before m5, and these two make up the final
    // count of 2.
    root.mChildGroups.erase(root.mChildGroups.begin() + 2);
    NParamGroup m5("Material", &root, 0);
    EXPECT_EQ(m5.GetIndex(), 1u);
    EXPECT_EQ(root.GetNumberOfGroup("Material"), 2u);
}

TEST(ParamGroupTest, PathsNamesAndLabels)
{
    NParamGroup root("root", nullptr, 0);
    NParamGroup finishing("Finishing", &root, 0);
    NParamGroup deeper("Deeper", &finishing, 0);
    EXPECT_EQ(root.GetPath(), "/root/");
    EXPECT_EQ(finishing.GetPath(), "/root/Finishing/");
    EXPECT_EQ(deeper.GetPath(), "/root/Finishing/Deeper/");

    finishing.Rename("Polishing");
    EXPECT_EQ(finishing.GetName(), "Polishing");
    // Rename changes the group's own name alone. The label and the folder name, which the
    // qualified call below reaches, stay as they were constructed.
    EXPECT_EQ(finishing.mDisplayLabel, "Finishing");
    EXPECT_EQ(finishing.NSetupGroup::GetName(), "Finishing");
    // The path is put together from the current names up to the root, so a child follows the
    // renaming of its parent.
    EXPECT_EQ(deeper.GetPath(), "/root/Polishing/Deeper/");
}

TEST(ParamGroupTest, RootObservesTheTreeAndRaisesOnlyItsOwnFlag)
{
    NParamGroup root("root", nullptr, 0);
    NParamGroup child("child", &root, 0);
    NParamGroup grandChild("grandChild", &child, 0);
    NIntParam deep;
    deep.Init(1, 0, 10, "deep");
    grandChild.Add(&deep);
    root.mChanged = false;

    // The parameter sits two levels down, yet only the topmost group's flag goes up; the groups
    // between stay clear.
    deep.SetValue(2);
    EXPECT_TRUE(root.mChanged);
    EXPECT_FALSE(child.mChanged);
    EXPECT_FALSE(grandChild.mChanged);

    // Listed twice in the group, once in its folder, observed once by the root.
    NIntParam twice;
    twice.Init(1, 0, 10, "twice");
    child.Add(&twice);
    child.Add(&twice);
    EXPECT_EQ(child.mParameters.size(), 2u);
    EXPECT_EQ(child.mParams.size(), 1u);
    EXPECT_TRUE(Observes(twice, &root));
}

TEST(ParamGroupTest, GroupFilledAloneAndAttachedLaterReportsDirectParamsToNewRoot)
{
    NParamGroup lone("lone", nullptr, 0);
    NParamGroup loneChild("loneChild", &lone, 0);
    NIntParam direct;
    direct.Init(1, 0, 10, "direct");
    NIntParam below;
    below.Init(1, 0, 10, "below");
    // At this point lone is itself the root, so it becomes the observer of both parameters, the
    // one in its child included.
    lone.Add(&direct);
    loneChild.Add(&below);

    NParamGroup root("root", nullptr, 0);
    root.Add(&lone);
    root.mChanged = false;
    lone.mChanged = false;

    // Attaching lone handed only its direct parameters to the new root. This one, a level further
    // down, still reports to lone alone.
    below.SetValue(3);
    EXPECT_FALSE(root.mChanged);
    EXPECT_TRUE(lone.mChanged);
    direct.SetValue(3);
    EXPECT_TRUE(root.mChanged);
}

TEST(ParamGroupTest, PanelAttributeChangeLeavesChangedFlagClear)
{
    NParamGroup root("root", nullptr, 0);
    NUIBoolParam flag;
    flag.Init(false, "flag");
    root.Add(&flag);
    root.mChanged = false;
    // The group's flag decides whether its file is written, so showing, hiding or relabelling a
    // control must not raise it.
    flag.SetVisible(false);
    flag.SetUILabel("Flag");
    EXPECT_FALSE(root.mChanged);
    flag.SetValue(true);
    EXPECT_TRUE(root.mChanged);
}

TEST(ParamGroupTest, GetParamFindsOwnParametersOnly)
{
    NParamGroup root("root", nullptr, 0);
    SpeedGroup child("child", &root);
    EXPECT_EQ(child.GetParam("Speed"), &child.mSpeed);
    // The search does not descend: "Speed" belongs to the child, so the root throws instead of
    // returning null.
    EXPECT_THROW(root.GetParam("Speed"), NUtils::NWException);
    try
    {
        // Names are compared with their case, so "speed" misses "Speed". The FAIL below is reached
        // only if nothing was thrown.
        child.GetParam("speed");
        FAIL() << "no exception";
    }
    catch (const NUtils::NWException& e)
    {
        EXPECT_NE(std::string(e.what()).find("Unable to find param by named in NParamGroup"), std::string::npos);
    }
}

TEST(ParamGroupTest, ResetToDefaultResetsTheWholeTree)
{
    NParamGroup root("root", nullptr, 0);
    SpeedGroup child("child", &root);
    SpeedGroup grandChild("grandChild", &child);
    // The values are moved off the defaults first. The root has no parameters of its own, so the
    // reset must reach both levels below it.
    child.mSpeed.SetValue(50);
    grandChild.mSpeed.SetValue(60);
    grandChild.mLabel.SetValue("slow");
    root.ResetToDefault();
    EXPECT_EQ(child.mSpeed.GetValue(), 10);
    EXPECT_EQ(grandChild.mSpeed.GetValue(), 10);
    EXPECT_EQ(grandChild.mLabel.GetValue(), "fast");
}

TEST(ParamGroupTest, CopyDefaultsFromGroup)
{
    NParamGroup sourceRoot("source", nullptr, 0);
    SpeedGroup sourceA("A", &sourceRoot);
    SpeedGroup sourceB("B", &sourceRoot);
    NIntParam onlyInSource;
    onlyInSource.Init(7, 0, 10, "onlyInSource");
    sourceRoot.Add(&onlyInSource);
    sourceA.mSpeed.SetDefaultValueAsString("42");
    sourceA.mLabel.SetDefaultValueAsString("copied");
    // A default of its own for the second child: a wrong pairing would show as 43 in the target
    // instead of 42.
    sourceB.mSpeed.SetDefaultValueAsString("43");

    NParamGroup targetRoot("target", nullptr, 0);
    SpeedGroup target("differentName", &targetRoot);

    // Children pair by position; the surplus source child is ignored, and the
    // parameter missing here is skipped without error.
    targetRoot.CopyDefaultsFromGroup(&sourceRoot, {});
    EXPECT_EQ(target.mSpeed.GetDefaultValue(), 42);
    EXPECT_EQ(target.mLabel.GetDefaultValue(), "copied");

    sourceA.mSpeed.SetDefaultValueAsString("77");
    sourceA.mLabel.SetDefaultValueAsString("again");
    // The list names parameters of the target that are left alone: mSpeed keeps 42 although the
    // source now says 77, while mLabel still follows.
    targetRoot.CopyDefaultsFromGroup(&sourceRoot, {&target.mSpeed});
    EXPECT_EQ(target.mSpeed.GetDefaultValue(), 42);
    EXPECT_EQ(target.mLabel.GetDefaultValue(), "again");

    // A null source is accepted and copies nothing.
    targetRoot.CopyDefaultsFromGroup(nullptr, {});
}

TEST(ParamGroupTest, CopyConstructorSharesListsWithoutObserving)
{
    NParamGroup root("root", nullptr, 0);
    SpeedGroup child("child", &root);
    child.mDisplayLabel = "Child";
    child.mChanged = true;
    // The copy takes over the parent pointer and the lists of addresses, but the parent does not
    // list it as a child. Its entries still point into child, which must outlive any use of them.
    NParamGroup copy(child);
    EXPECT_EQ(copy.GetName(), "child");
    EXPECT_EQ(copy.mDisplayLabel, "Child");
    EXPECT_EQ(copy.GetParent(), &root);
    EXPECT_TRUE(copy.mChanged);
    EXPECT_EQ(copy.mParameters, child.mParameters);
    EXPECT_EQ(copy.mParams, child.mParams);
    EXPECT_EQ(root.mChildGroups.size(), 1u);
    EXPECT_FALSE(Observes(child.mSpeed, &copy));
}

TEST(SetupGroupTest, FoldersFindRemoveAndReportChanges)
{
    NSetupGroup top("top");
    NSetupGroup first("same");
    NSetupGroup second("same");
    NSetupGroup other("other");
    top.mGroups = {&first, &other, &second};
    EXPECT_EQ(top.GetGroup("same"), &first);
    EXPECT_EQ(top.GetGroup("Same"), nullptr);
    // Only the first folder of that name goes; the second one stays, and the order of the rest is
    // kept.
    top.RemoveGroup("same");
    // The extra parentheses keep the macro from splitting the list at its comma.
    EXPECT_EQ((std::vector<NSetupGroup*>{&other, &second}), top.mGroups);
    top.RemoveGroup("absent");
    EXPECT_EQ(top.mGroups.size(), 2u);
    second.SetName("renamed");
    EXPECT_EQ(top.GetGroup("renamed"), &second);

    // A set flag in a great-grandchild folder reaches the top; clearing it (as a
    // save does) clears the report.
    NSetupGroup level2("level2");
    NSetupGroup level3("level3");
    second.mGroups.push_back(&level2);
    level2.mGroups.push_back(&level3);
    NIntParam param;
    param.Init(1, 0, 10, "param");
    param.ClearSetFlag();
    level3.AddParam(&param);
    level3.AddParam(&param);
    EXPECT_EQ(level3.mParams.size(), 1u);
    EXPECT_FALSE(top.HasChanged());
    // The value was 1 already: the flag records that a set took place, not that the value differs.
    param.SetValue(1);
    EXPECT_TRUE(top.HasChanged());
    param.ClearSetFlag();
    EXPECT_FALSE(top.HasChanged());
}
