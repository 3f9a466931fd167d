/*
 * Checks which tool NLensToolSelection picks for each step of the work, given the mounted
 * assemblies, the material, the frame type and requests of the host. A test mounts assemblies
 * through the store, selects frame type and material, has the lists rebuilt and reads the selected
 * id. That id is the uid of a tool or one of the fixed ids for "none" and "unknown". The data is
 * loaded once per test from files written beforehand.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NLensToolSelection.h"
#include "NListItem.h"
#include "NProcessData.h"
#include "NUIListParam.h"
#include "ProcessTestFolder.h"

namespace
{
// These must match the ids given to the frame type items in SetUp.
const int METAL = 2;
const int RIMLESS = 3;
const int GROOVE = 4;

// The uid becomes the item id in the selection lists. STANDARD is the uid of the tool type whose
// process data the tool uses.
std::string CylinderTool(const std::string& name, int uid)
{
    return "<tool><name>" + name + "</name><geometry>CYLINDER</geometry><uid>" + std::to_string(uid) +
           "</uid><processData>STANDARD</processData></tool>";
}

// The lists also contain tools of assemblies that are not mounted, as disabled items, so these are
// left out here.
std::vector<std::string> EnabledLabels(const NListParam& list)
{
    std::vector<std::string> labels;
    for (int i = 0; i < list.GetNumberOfItems(); ++i)
    {
        if (list.GetListItem(i)->IsEnabled())
            labels.push_back(list.GetListItem(i)->GetLabel());
    }
    return labels;
}
} // namespace

// The shipped factory set (assembly 90825 with the cylinder "Mill", uid 1, and
// the bevel wheel "Bevel", uid 2), an assembly "E" of the main-spindle kind with
// two cylinders (uids 11, 12) and one "D" of the four-axes kind with one (uid 21).
class ToolSelectionTest : public ProcessTestFolder
{
protected:
    void SetUp() override
    {
        ProcessTestFolder::SetUp();
        // The two assemblies have to be on disk before Load reads the tool store; 90825 is made by
        // Load itself.
        WriteSetupFile("setup/toolstore/E.xml", "<uid>E</uid><toolAssembly>" + CylinderTool("E1", 11) +
                                                    CylinderTool("E2", 12) + "</toolAssembly>");
        WriteSetupFile("setup/toolstore/D.xml", "<uid>D</uid><CanDoFourAxes>true</CanDoFourAxes><toolAssembly>" +
                                                    CylinderTool("D1", 21) + "</toolAssembly>");
        mData.reset(new NProcessData());
        mData->Load(&mLog);
        mStore = mData->GetToolStore();
        mData->GetMaterialLibrary()->UpdateMaterialList(&mMaterials);
        for (const auto& [label, id] : std::vector<std::pair<const char*, int>>{
                 {"?", 0}, {"PLASTIC", 1}, {"METAL", 2}, {"RIMLESS", 3}, {"GROOVE", 4}, {"Custom", 5}})
            mFrameType.AddItem(new NListItem(label, "", id, true, nullptr));
        mFrameType.GoToID(METAL, NListParam::CHANGE_SELECTED);
        // The selection works on the store and on both lists through pointers, so it is created
        // last, after they are filled.
        mSelection.reset(new NLensToolSelection(mStore, &mMaterials, &mFrameType));
    }

    void Mount(const std::string& uid, bool mounted = true)
    {
        for (const auto& assembly : mStore->GetListOfAssembly().GetAssemblies())
        {
            // The uid of the factory assembly is new in each test folder, so that one is found by
            // its id; "E" and "D" have fixed uids.
            if (assembly->uid.GetValue() == uid || (uid == "90825" && assembly->id.GetValue() == uid))
                assembly->IsInstalled.SetValue(mounted);
        }
    }

    void Update(int frameType, int material = 1)
    {
        mFrameType.GoToID(frameType, NListParam::CHANGE_SELECTED);
        mMaterials.GoToID(material, NListParam::CHANGE_SELECTED);
        // Called directly because the selection does not observe the two lists unless a test
        // registers it.
        mSelection->UpdateLists();
    }

    NLogSource mLog{"Machine"};
    std::unique_ptr<NProcessData> mData;
    NToolStore* mStore = nullptr;
    NUIListParam mMaterials;
    NUIListParam mFrameType;
    // Declared last and so destroyed first, before the lists and the store it points to.
    std::unique_ptr<NLensToolSelection> mSelection;
};

TEST_F(ToolSelectionTest, WithoutMaterialOnlyTheFixedItemsRemain)
{
    Mount("90825");
    // UpdateLists is called without selecting a material, so the mounted tools must not appear.
    mSelection->UpdateLists();
    // Roughing has a single fixed item, the unknown tool. The optional steps below have two and
    // rest on "none".
    EXPECT_EQ(mSelection->Roughing.GetNumberOfItems(), 1);
    EXPECT_EQ(mSelection->Roughing.GetId(), NLensToolSelection::ID_UNKNOWN_REQUESTED_TOOL);
    EXPECT_EQ(mSelection->Finishing.GetId(), NLensToolSelection::ID_UNKNOWN_REQUESTED_TOOL);
    for (NListParam* list : {&mSelection->DryPolishing, &mSelection->Drilling, &mSelection->Grooving,
                             &mSelection->FrontSafetyBevelling, &mSelection->BackSafetyBevelling})
    {
        EXPECT_EQ(list->GetNumberOfItems(), 2);
        EXPECT_EQ(list->GetId(), NLensToolSelection::ID_NONE);
    }
}

// On the shipped assembly: bevel tools finish and polish metal frames, the
// cylinder rimless and grooved ones; the cylinder always roughs.
TEST_F(ToolSelectionTest, FrameTypeChoosesBevelOrCylinder)
{
    Mount("90825");
    const struct
    {
        // Finishing holds the expected uid, 2 for the bevel wheel and 1 for the cylinder. Wet
        // polishing has to choose the same one.
        int frameType;
        int finishing;
        std::vector<std::string> enabled;
    } cases[] = {{METAL, 2, {"Bevel"}}, {RIMLESS, 1, {"Mill"}}, {GROOVE, 1, {"Mill"}}};
    for (const auto& c : cases)
    {
        Update(c.frameType);
        EXPECT_EQ(mSelection->Roughing.GetId(), 1) << c.frameType;
        EXPECT_EQ(mSelection->Finishing.GetId(), c.finishing) << c.frameType;
        EXPECT_EQ(mSelection->WetPolishing.GetId(), c.finishing) << c.frameType;
        EXPECT_EQ(EnabledLabels(mSelection->Finishing), c.enabled) << c.frameType;
        EXPECT_EQ(mSelection->Drilling.GetId(), 1) << c.frameType;
    }
    // The other material of the factory set has the same tools.
    Update(METAL, 2);
    EXPECT_EQ(mSelection->Finishing.GetId(), 2);
}

TEST_F(ToolSelectionTest, RequestsOfTheHostAreHonoured)
{
    Mount("90825");
    // No tool has uid 99. Finishing answers with the unknown item, while grooving falls back to
    // "none".
    mSelection->_KVZ_FINISH_TOOL.SetValue(99);
    mSelection->_KVZ_GROOVE_TOOL.SetValue(99);
    Update(METAL);
    EXPECT_EQ(mSelection->Finishing.GetId(), NLensToolSelection::ID_UNKNOWN_REQUESTED_TOOL);
    EXPECT_EQ(mSelection->Grooving.GetId(), NLensToolSelection::ID_NONE);

    // A requested tool that is listed but not mounted is still chosen.
    mSelection->_KVZ_FINISH_TOOL.SetValue(21);
    mSelection->_KVZ_GROOVE_TOOL.SetValue(1);
    Update(METAL);
    EXPECT_EQ(mSelection->Finishing.GetId(), 21);
    EXPECT_FALSE(mSelection->Finishing.IsValid());
    EXPECT_EQ(mSelection->Grooving.GetId(), 1);
}

TEST_F(ToolSelectionTest, GroovingPrefersTheFourAxesLocation)
{
    Mount("E");
    Mount("D");
    Update(RIMLESS);
    // With both assemblies mounted, the single cylinder of "D" is preferred to those of "E".
    EXPECT_EQ(mSelection->Grooving.GetId(), 21);
    Mount("D", false);
    Update(RIMLESS);
    // Without "D" the choice moves to "E", and there to its second cylinder, not to uid 11.
    EXPECT_EQ(mSelection->Grooving.GetId(), 12);
}

TEST_F(ToolSelectionTest, FollowsItsListsButNotTheirClearing)
{
    Mount("90825");
    // From here on a change in either list is enough to rebuild the selection, so UpdateLists is
    // not called in this test.
    mMaterials.AddObserver(mSelection.get());
    mFrameType.AddObserver(mSelection.get());
    mMaterials.GoToID(1, NListParam::CHANGE_SELECTED);
    // The frame type is still METAL from SetUp, hence the bevel wheel.
    EXPECT_EQ(mSelection->Finishing.GetId(), 2);
    mFrameType.GoToID(RIMLESS, NListParam::CHANGE_SELECTED);
    EXPECT_EQ(mSelection->Finishing.GetId(), 1);
    // Clearing also notifies the observer, but the tools chosen so far have to stay. Only the
    // explicit ResetLists below reduces the list to its fixed item.
    mMaterials.ClearItems();
    EXPECT_EQ(mSelection->Finishing.GetId(), 1);
    EXPECT_GT(mSelection->Finishing.GetNumberOfItems(), 1);
    mSelection->ResetLists();
    EXPECT_EQ(mSelection->Finishing.GetNumberOfItems(), 1);
}
