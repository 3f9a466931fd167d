/*
 * Copies of an observer take over its type but none of its registrations.
 */
#include "NObserver.h"

NObserver::NObserver(const NObserver& other) : mObserverType(other.GetObserverType()) {}

NObserver& NObserver::operator=(const NObserver& other)
{
    SetObserverType(other.GetObserverType());
    return *this;
}

NObserver::~NObserver() = default;
