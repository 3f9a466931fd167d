#include "NUxListItem.h"

#include "HmiTrace.h"
#include "NUxFields.h"

using NUxFields::CreateUpdateIfNeeded;
using NUxFields::Place;

NUxListItem::NUxListItem(NListItem* entry, int position, const std::string& prefix) : mEntry(entry)
{
    const std::string at = std::to_string(position);
    Place(index, position, prefix + "Index");
    Place(uID, entry->GetId(), prefix + "UID");
    Place(label, entry->GetLabel(), prefix + "Item_" + at + "_Label");
    Place(visible, entry->IsEnabled(), prefix + "Item_" + at + "_Visible");
    __isset.visible = true;
    image_data.value = ImageOf(*entry);
    __isset.image_data = true;
    if (entry->GetLabel() == "Rimless")
        HmiTrace("Rimelss has index of %d and a ID of %d", position, entry->GetId());
    entry->AddObserver(this, OBSERVER_TYPE_ALL);
}

NUxListItem::~NUxListItem()
{
    // Without the lock: the removal waits for a notification under way on
    // another thread, and that one takes the lock.
    if (mEntry != nullptr)
        mEntry->RemoveObserver(this);
}

std::string NUxListItem::ImageOf(const NListItem& entry)
{
    const std::string image = entry.GetImage();
    return image.find(".svg") != std::string::npos ? image : std::string();
}

void NUxListItem::UpdateObserver(NObservable* source, void*)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (source != nullptr && source == mEntry)
        Refresh();
}

void NUxListItem::Refresh()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mEntry == nullptr)
        return;
    CreateUpdateIfNeeded(label, mEntry->GetLabel());
    CreateUpdateIfNeeded(visible, mEntry->IsEnabled());
    // No URI: kept for the next page only.
    CreateUpdateIfNeeded(image_data, ImageOf(*mEntry));
    CreateUpdateIfNeeded(uID, mEntry->GetId());
}

void NUxListItem::Retarget(NListItem* entry)
{
    NListItem* previous = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        if (mEntry == entry)
            return;
        previous = mEntry;
        mEntry = entry;
        if (mEntry != nullptr)
            mEntry->AddObserver(this, OBSERVER_TYPE_ALL);
        Refresh();
    }
    // Without the lock: the removal waits for a notification of the previous
    // entry under way on another thread, and that one takes the lock (then
    // finds the entry is no longer this item's).
    if (previous != nullptr)
        previous->RemoveObserver(this);
}

void NUxListItem::Forget()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mEntry = nullptr;
}
