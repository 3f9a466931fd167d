#include "NObservable.h"

#include <algorithm>

NObservable::NObservable() : mChanged(false), mChangeOrigin(nullptr), mNotificationFilter(OBSERVER_TYPE_ALL) {}

NObservable::NObservable(const NObservable&) : NObservable() {}

NObservable& NObservable::operator=(const NObservable&)
{
    // Observers registered with one subject must not start hearing another.
    return *this;
}

NObservable::~NObservable() = default;

void NObservable::AddObserver(NObserver* observer, ObserverType type)
{
    if (std::find(mObservers.begin(), mObservers.end(), observer) != mObservers.end())
        return;
    mObservers.push_back(observer);
    observer->SetObserverType(type);
}

void NObservable::RemoveObserver(NObserver* observer)
{
    mObservers.erase(std::remove(mObservers.begin(), mObservers.end(), observer), mObservers.end());
}

void NObservable::NotifyObservers()
{
    NotifyObservers(this, nullptr);
}

void NObservable::NotifyObservers(void* data)
{
    NotifyObservers(this, data);
}

void NObservable::NotifyObservers(NObservable* subject, void* data)
{
    if (!mChanged)
        return;
    mChanged = false;
    // Observers may add or remove observers while being called, so the list is
    // indexed afresh after every call instead of being iterated or copied.
    for (std::size_t i = 0; i < mObservers.size();)
    {
        NObserver* observer = mObservers[i];
        ++i;
        if (mNotificationFilter == OBSERVER_TYPE_ALL || mNotificationFilter == observer->GetObserverType())
            observer->UpdateObserver(subject, data);
    }
    mNotificationFilter = OBSERVER_TYPE_ALL;
}

void NObservable::SetChanged(void* origin)
{
    mChanged = true;
    mChangeOrigin = origin;
}

void NObservable::ClearChanged()
{
    mChanged = false;
    mNotificationFilter = OBSERVER_TYPE_ALL;
}

bool NObservable::HasChanged() const
{
    return mChanged;
}

void* NObservable::GetChangeOrigin() const
{
    return mChangeOrigin;
}

void NObservable::SetNotificationFilter(ObserverType filter)
{
    mNotificationFilter = filter;
}

bool NObservable::HasObservers() const
{
    return !mObservers.empty();
}
