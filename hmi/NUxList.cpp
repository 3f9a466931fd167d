/*
 * Binds a selection list and its entries to a selection widget. Initialize places the list's own
 * fields and builds one NUxListItem per entry, each observing its entry. When the list itself
 * reports a change, Refresh first lets FollowEntries point the items at the current entries and
 * then sends what differs, list fields before items.
 */
#include "NUxList.h"

#include <cstdint>

#include "HmiToParamBroker.h"
#include "NUIParam.h"

using NUxFields::CreateUpdateIfNeeded;
using NUxFields::Place;

NUxList::NUxList(NListParam* list, std::string base) : NUxBinding(list, std::move(base))
{
    Bind();
}

NUxList::~NUxList()
{
    Unbind();
}

NUxList::NUxList(NUxList& other, Unbound) : NUxBinding(other, Unbound{}) {}

NUxList NUxList::UnboundCopy(NUxList& other)
{
    return NUxList(other, Unbound{});
}

int32_t NUxList::DefaultUid() const
{
    // Searches the entries at each call, so the result follows a refilled list: with ids 3 and 5,
    // a default id of 5 gives 5, while 7 gives -1.
    const int defaultId = mParam->GetDefaultId();
    for (int position = 0; position < mParam->GetNumberOfItems(); ++position)
    {
        if (mParam->GetListItem(position)->GetId() == defaultId)
            return defaultId;
    }
    return -1;
}

void NUxList::Initialize(std::string prefix)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const int type = mParam->GetType();
    HmiToParamBroker* broker = HmiToParamBroker::GetInstance();
    NUIParam* ui = type == NParam::PARAM_UI_LIST ? dynamic_cast<NUIParam*>(mParam) : nullptr;
    if (type == NParam::PARAM_UI_LIST || type == NParam::PARAM_LIST)
    {
        if (ui != nullptr)
            Place(label, ui->GetUILabel(), prefix + "UILabel");
        Place(currentUID, mParam->GetId(), prefix + "Value");
        broker->WatchForEvent(prefix + "Value", mParam, &NParam::StaticSetValueAsString, &Shown<&NListParam::GetId>);
        if (ui != nullptr)
        {
            readonly.value = false;
            Place(disable, !ui->mEnabled, prefix + "Disable");
        }
        Place(defaultUID, DefaultUid(), prefix + "DefaultValue");
        __isset.defaultUID = true;
        if (ui != nullptr)
        {
            Place(visible, ui->mVisible, prefix + "Visible");
            __isset.visible = true;
            if (ui->mMinUserLevel != 0)
                WatchUserLevel();
        }
    }
    // Dropping the old items ends their observation of the entries, so binding again does not
    // leave doubles.
    mItems.clear();
    items.clear();
    for (int position = 0; position < mParam->GetNumberOfItems(); ++position)
    {
        mItems.push_back(std::make_unique<NUxListItem>(mParam->GetListItem(position), position, prefix));
        // The widget gets a copy of the item's fields as they are now; the object in mItems is the
        // one that follows the entry.
        items.push_back(*mItems.back());
    }
}

void NUxList::FollowEntries(void* change)
{
    // Must come before Retarget, which calls RemoveObserver on the entry an item held before.
    // After a clear that entry is deleted, and Forget drops the pointer without using it.
    if (change == NListParam::ChangeData(NListParam::CHANGE_CLEARED))
    {
        for (auto& item : mItems)
            item->Forget();
    }
    // The number of items stays as built. With 5 items and a refill of 3 entries, items 0 to 2 get
    // new entries and the last two are left alone; with 8 entries, the last three have no item.
    const size_t count = static_cast<size_t>(mParam->GetNumberOfItems());
    for (size_t position = 0; position < mItems.size() && position < count; ++position)
        mItems[position]->Retarget(mParam->GetListItem(static_cast<int>(position)));
}

void NUxList::Refresh(NObservable* source, void* data)
{
    // The data is read as a list change only when the list sent it; another source gives it
    // another meaning.
    if (source == mParam)
        FollowEntries(data);
    const int type = mParam->GetType();
    NUIParam* ui = type == NParam::PARAM_UI_LIST ? dynamic_cast<NUIParam*>(mParam) : nullptr;
    if (ui != nullptr)
    {
        CreateUpdateIfNeeded(label, ui->GetUILabel());
        CreateUpdateIfNeeded(currentUID, mParam->GetId());
        CreateUpdateIfNeeded(disable, NUxFields::Disabled(*ui));
        CreateUpdateIfNeeded(defaultUID, DefaultUid());
        CreateUpdateIfNeeded(visible, ui->mVisible);
    }
    else if (type == NParam::PARAM_LIST)
    {
        CreateUpdateIfNeeded(currentUID, mParam->GetId());
        CreateUpdateIfNeeded(defaultUID, DefaultUid());
    }
    // An item that has let go of its entry returns at once and keeps its last fields.
    for (auto& item : mItems)
        item->Refresh();
}
