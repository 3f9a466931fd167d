/*
 * Keeps nine tool lists in step with a lens's material and an eye's frame type. A notification
 * reaches UpdateObserver, which calls UpdateLists: it first derives mRimlessOrGroove from the
 * frame type, resets each list to its fixed items, appends the tools from the store and then makes
 * the choices. That order matters, because the fill reads the flag and the choices rely on the
 * fixed items standing at the front. Requested uids are read during the rebuild, so they must be
 * set before it.
 */
#include "NLensToolSelection.h"

#include <cstdint>
#include <limits>

#include "NListItem.h"
#include "NTool.h"
#include "NToolStore.h"
#include "NToolStoreLocation.h"
#include "NWClassID.h"

namespace
{
const int FRAME_RIMLESS = 3;
const int FRAME_GROOVE = 4;
} // namespace

NLensToolSelection::NLensToolSelection(NToolStore* toolStore, NListParam* materialList, NListParam* frameTypeList)
    : NWLanguage(NUtils::NWClassID("NJob", "NLensToolSelection")), mToolStore(toolStore), mMaterialList(materialList),
      mFrameTypeList(frameTypeList), mRimlessOrGroove(false)
{
    ResetLists();
    const int max = std::numeric_limits<int>::max();
    _KVZ_ROUGH_TOOL.Init(0, 0, max, "_KVZ_ROUGH_TOOL");
    _KVZ_FINISH_TOOL.Init(0, 0, max, "_KVZ_FINISH_TOOL");
    _KVZ_DRY_POLISH_TOOL.Init(0, 0, max, "_KVZ_DRY_POLISH_TOOL");
    _KVZ_WET_POLISH_TOOL.Init(0, 0, max, "_KVZ_WET_POLISH_TOOL");
    _KVZ_DRILL_TOOL.Init(0, 0, max, "_KVZ_DRILL_TOOL");
    _KVZ_SHELF_TOOL.Init(0, 0, max, "_KVZ_SHELF_TOOL");
    _KVZ_GROOVE_TOOL.Init(0, 0, max, "_KVZ_GROOVE_TOOL");
    _KVZ_FRONT_SB_TOOL.Init(0, 0, max, "_KVZ_FRONT_SB_TOOL");
    _KVZ_BACK_SB_TOOL.Init(0, 0, max, "_KVZ_BACK_SB_TOOL");
}

NLensToolSelection::~NLensToolSelection()
{
    // Runs even if ObserveLists was never called; both lists, when given, must outlive this
    // object.
    if (mMaterialList != nullptr)
        mMaterialList->RemoveObserver(this);
    if (mFrameTypeList != nullptr)
        mFrameTypeList->RemoveObserver(this);
}

void NLensToolSelection::InitializeList(NListParam& list, bool withNone)
{
    list.ClearItems();
    if (withNone)
        list.AddItem(new NListItem("NONE", "", ID_NONE, true, nullptr));
    list.AddItem(new NListItem("UNKNOWN REQUESTED TOOL", "", ID_UNKNOWN_REQUESTED_TOOL, false, nullptr));
    list.GoToID(withNone ? ID_NONE : ID_UNKNOWN_REQUESTED_TOOL, NListParam::CHANGE_TOOL_SELECTED);
}

void NLensToolSelection::ResetLists()
{
    // Roughing and finishing get no "NONE" item, so until a tool is chosen they stand on the
    // disabled unknown-tool item.
    InitializeList(Roughing, false);
    InitializeList(Finishing, false);
    for (NListParam* list :
         {&DryPolishing, &WetPolishing, &Drilling, &Shelving, &Grooving, &BackSafetyBevelling, &FrontSafetyBevelling})
        InitializeList(*list, true);
}

void NLensToolSelection::FillListsFromToolStore()
{
    // Without a valid material the lists keep just their fixed items, and the choices that follow
    // find no enabled tool.
    if (mMaterialList == nullptr || !mMaterialList->IsValid())
        return;
    const std::string material = mMaterialList->GetLabel();
    const bool nonBevel = mRimlessOrGroove;
    mToolStore->GetListOfTool(&Roughing, material, "Roughing", true, true);
    mToolStore->GetListOfTool(&Finishing, material, "Finishing", nonBevel, true);
    mToolStore->GetListOfTool(&DryPolishing, material, "DryPolishing", nonBevel, true);
    mToolStore->GetListOfTool(&WetPolishing, material, "WetPolishing", nonBevel, true);
    mToolStore->GetListOfTool(&Drilling, material, "Drilling", nonBevel, false);
    mToolStore->GetListOfTool(&Shelving, material, "Shelving", nonBevel, false);
    mToolStore->GetListOfTool(&Grooving, material, "Grooving", nonBevel, true);
    mToolStore->GetListOfTool(&BackSafetyBevelling, material, "BackSafetyBevelling", nonBevel, false);
    mToolStore->GetListOfTool(&FrontSafetyBevelling, material, "FrontSafetyBevelling", nonBevel, false);
}

void NLensToolSelection::SelectFirstEnabled(NListParam& list)
{
    // Index 0 is the leading fixed item: "NONE" where there is one, otherwise the unknown-tool
    // item. In lists with "NONE", index 1 is the unknown-tool item, which is disabled and so
    // passed over.
    for (int i = 1; i < list.GetNumberOfItems(); ++i)
    {
        const NListItem* item = list.GetListItem(i);
        if (item->IsEnabled())
        {
            list.GoToID(item->GetId(), NListParam::CHANGE_TOOL_SELECTED);
            return;
        }
    }
}

bool NLensToolSelection::SelectRequested(NListParam& list, int id)
{
    for (int i = 1; i < list.GetNumberOfItems(); ++i)
    {
        if (list.GetListItem(i)->GetId() == id)
        {
            list.GoToID(id, NListParam::CHANGE_TOOL_SELECTED);
            return true;
        }
    }
    return false;
}

void NLensToolSelection::SelectGroovingTool()
{
    // Each enabled tool is selected in turn until one sits in a location able to do four axes.
    // With enabled tools 11, 12 and 13, tool 12 is kept if only it can; if none can, 13, the last,
    // stays selected.
    for (int i = 1; i < Grooving.GetNumberOfItems(); ++i)
    {
        const NListItem* item = Grooving.GetListItem(i);
        if (!item->IsEnabled())
            continue;
        Grooving.GoToID(item->GetId(), NListParam::CHANGE_TOOL_SELECTED);
        const NTool* tool = static_cast<const NTool*>(item->GetData());
        if (tool != nullptr && tool->HasLocation() && tool->GetLocation()->canDoFourAxes.GetValue())
            return;
    }
}

void NLensToolSelection::UpdateLists()
{
    // The item count is tested before the id is read; with no list or an empty one the frame
    // counts as neither rimless nor grooved.
    mRimlessOrGroove = mFrameTypeList != nullptr && mFrameTypeList->GetNumberOfItems() > 0 &&
                       (mFrameTypeList->GetId() == FRAME_RIMLESS || mFrameTypeList->GetId() == FRAME_GROOVE);
    ResetLists();
    FillListsFromToolStore();

    SelectFirstEnabled(Roughing);
    // With a request of 7 the item with id 7 is chosen; if there is none, the list shows the
    // unknown-tool item instead of quietly taking another tool.
    const int finish = _KVZ_FINISH_TOOL.GetValue();
    if (finish == 0)
        SelectFirstEnabled(Finishing);
    else if (!SelectRequested(Finishing, finish))
        Finishing.GoToID(ID_UNKNOWN_REQUESTED_TOOL, NListParam::CHANGE_TOOL_SELECTED);
    for (NListParam* list : {&DryPolishing, &WetPolishing, &Drilling, &Shelving})
        SelectFirstEnabled(*list);
    const int groove = _KVZ_GROOVE_TOOL.GetValue();
    if (groove != 0)
        SelectRequested(Grooving, groove);
    else
        SelectGroovingTool();
    SelectFirstEnabled(FrontSafetyBevelling);
    SelectFirstEnabled(BackSafetyBevelling);
}

void NLensToolSelection::ObserveLists()
{
    for (NListParam* list : {mMaterialList, mFrameTypeList})
        if (list != nullptr)
            list->AddObserver(this);
}

void NLensToolSelection::UpdateObserver(NObservable* subject, void* data)
{
    if (subject == mMaterialList && data == NListParam::ChangeData(NListParam::CHANGE_CLEARED))
        return;
    if (subject == mFrameTypeList && data == reinterpret_cast<void*>(static_cast<std::intptr_t>(1)))
        return;
    // The subject is not checked here, so any other notification also causes a full rebuild.
    UpdateLists();
}
