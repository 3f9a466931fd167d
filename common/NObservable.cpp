#include "NObservable.h"

#include <algorithm>
#include <mutex>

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
    std::lock_guard<NSpinLock> lock(mListLock);
    if (std::find(mObservers.begin(), mObservers.end(), observer) != mObservers.end())
        return;
    mObservers.push_back(observer);
    observer->SetObserverType(type);
}

void NObservable::RemoveObserver(NObserver* observer)
{
    std::lock_guard<NSpinLock> lock(mListLock);
    mObservers.erase(std::remove(mObservers.begin(), mObservers.end(), observer), mObservers.end());
}

std::size_t NObservable::CountObservers() const
{
    std::lock_guard<NSpinLock> lock(mListLock);
    return mObservers.size();
}

bool NObservable::IsObservedOnlyBy(const NObserver* observer) const
{
    std::lock_guard<NSpinLock> lock(mListLock);
    return mObservers.size() == 1 && mObservers.front() == observer;
}

NObserver* NObservable::ObserverAt(std::size_t position) const
{
    std::lock_guard<NSpinLock> lock(mListLock);
    return position < mObservers.size() ? mObservers[position] : nullptr;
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
    // Of two threads notifying one change, one delivers it.
    if (!mChanged.load(std::memory_order_acquire) || !mChanged.exchange(false, std::memory_order_acq_rel))
        return;
    // Observers may add or remove observers while being called, so the list is
    // indexed afresh after every call instead of being iterated or copied.
    for (std::size_t i = 0;; ++i)
    {
        NObserver* observer = ObserverAt(i);
        if (observer == nullptr)
            break;
        const ObserverType filter = GetNotificationFilter();
        if (filter == OBSERVER_TYPE_ALL || filter == observer->GetObserverType())
            observer->UpdateObserver(subject, data);
    }
    mNotificationFilter.store(OBSERVER_TYPE_ALL, std::memory_order_release);
}

void NObservable::SetChanged(void* origin)
{
    mChangeOrigin.store(origin, std::memory_order_relaxed);
    mChanged.store(true, std::memory_order_release);
}

void NObservable::ClearChanged()
{
    mChanged.store(false, std::memory_order_release);
    mNotificationFilter.store(OBSERVER_TYPE_ALL, std::memory_order_release);
}

bool NObservable::HasChanged() const
{
    return mChanged.load(std::memory_order_acquire);
}

void* NObservable::GetChangeOrigin() const
{
    return mChangeOrigin.load(std::memory_order_acquire);
}

void NObservable::SetNotificationFilter(ObserverType filter)
{
    mNotificationFilter.store(filter, std::memory_order_release);
}

bool NObservable::HasObservers() const
{
    return CountObservers() != 0;
}
