#include "NObserver.h"

NObserver::NObserver() : mObserverType(OBSERVER_TYPE_ALL) {}

NObserver::NObserver(const NObserver& other) : mObserverType(other.GetObserverType()) {}

NObserver& NObserver::operator=(const NObserver& other)
{
    SetObserverType(other.GetObserverType());
    return *this;
}

NObserver::~NObserver() = default;

ObserverType NObserver::GetObserverType() const
{
    return mObserverType.load(std::memory_order_relaxed);
}

void NObserver::SetObserverType(ObserverType type)
{
    mObserverType.store(type, std::memory_order_relaxed);
}
