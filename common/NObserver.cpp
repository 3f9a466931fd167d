#include "NObserver.h"

NObserver::NObserver() : mObserverType(OBSERVER_TYPE_ALL) {}

NObserver::~NObserver() = default;

ObserverType NObserver::GetObserverType() const
{
    return mObserverType;
}

void NObserver::SetObserverType(ObserverType type)
{
    mObserverType = type;
}
