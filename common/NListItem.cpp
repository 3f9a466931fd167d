/*
 * Holds the fields of one list entry and tells its observers when its label, enabled flag or
 * visible flag takes a new value. Those three setters compare first and return on an equal value,
 * otherwise they store it, mark the entry changed and notify. The user data and value parameter
 * are stored silently.
 */
#include "NListItem.h"

#include <cstdint>

// Visibility starts as a copy of the enabled flag, so an entry built disabled stays hidden until
// SetVisible(true).
NListItem::NListItem(std::string label, std::string image, int id, bool enabled, void* data)
    : mLabel(std::move(label)), mImage(std::move(image)), mId(id), mEnabled(enabled), mData(data), mVisible(enabled)
{
}

// The label is read through GetLabel so that the other entry's lock covers the copy. The data and
// value pointers are shared with the original.
NListItem::NListItem(const NListItem& other)
    : NObservable(), mLabel(other.GetLabel()), mImage(other.mImage), mId(other.mId), mEnabled(other.IsEnabled()),
      mData(other.mData), mVisible(other.IsVisible()), mValueParam(other.mValueParam)
{
}

NListItem::~NListItem() = default;

void NListItem::SetLabel(std::string label)
{
    {
        // The lock is released before notifying, because an observer calling GetLabel would
        // otherwise lock the same mutex twice on one thread.
        std::lock_guard<std::mutex> lock(mLabelLock);
        if (label == mLabel)
            return;
        mLabel = std::move(label);
    }
    SetChanged(nullptr);
    NotifyObservers(nullptr);
}

void NListItem::SetLabel(const char* label)
{
    SetLabel(std::string(label));
}

void NListItem::SetEnabled(bool enabled)
{
    if (enabled == mEnabled)
        return;
    mEnabled = enabled;
    SetChanged(nullptr);
    NotifyObservers(reinterpret_cast<void*>(static_cast<intptr_t>(1)));
}

void NListItem::SetVisible(bool visible)
{
    if (visible == mVisible)
        return;
    mVisible = visible;
    SetChanged(nullptr);
    NotifyObservers(reinterpret_cast<void*>(static_cast<intptr_t>(3)));
}

void NListItem::SetData(void* data)
{
    mData = data;
}

std::string NListItem::GetLabel() const
{
    std::lock_guard<std::mutex> lock(mLabelLock);
    return mLabel;
}

std::string NListItem::GetImage() const
{
    return mImage;
}

int NListItem::GetId() const
{
    return mId;
}

bool NListItem::IsEnabled() const
{
    return mEnabled;
}

void* NListItem::GetData() const
{
    return mData;
}

bool NListItem::IsVisible() const
{
    return mVisible;
}

bool NListItem::operator==(const NListItem& other) const
{
    return GetLabel() == other.GetLabel() && mImage == other.mImage && IsEnabled() == other.IsEnabled() &&
           mData == other.mData && mId == other.mId && IsVisible() == other.IsVisible();
}

NParam* NListItem::GetValueParam() const
{
    return mValueParam;
}

void NListItem::SetValueParam(NParam* param)
{
    mValueParam = param;
}
