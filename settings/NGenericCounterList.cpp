/*
 * Owns the lens-type counters and keeps their counts registered under one shared address.
 */
#include "NGenericCounterList.h"

#include "NGenericCounter.h"
#include "NSetupSystem.h"
#include "NWClassID.h"

NGenericCounterList::NGenericCounterList()
    : NWLanguage(NUtils::NWClassID("VQX", "NGenericCounterList")), mAddress("generic.counters.xml:/counters/")
{
}

NGenericCounterList::~NGenericCounterList()
{
    for (NGenericCounter* counter : mCounters)
    {
        // The count leaves the store before its counter is deleted, as the store was given a
        // pointer to it.
        NSetupSystem::Remove(&mAddress, &counter->Count);
        delete counter;
    }
}

void NGenericCounterList::AddCounter(std::string name)
{
    NGenericCounter* counter = new NGenericCounter(std::move(name));
    mCounters.push_back(counter);
    NSetupSystem::Add(&mAddress, &counter->Count);
}
