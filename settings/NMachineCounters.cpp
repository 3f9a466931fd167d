/*
 * Owns the counters and keeps their parameters registered in the setup store while they live.
 * AddCounter registers under an address built from the counter's name, and the destructor builds
 * that address again to remove them, so mName must not change in between.
 */
#include "NMachineCounters.h"

#include "NPartCounter.h"
#include "NSetupSystem.h"
#include "NWClassID.h"
#include "NWException.h"
#include "NWStringID.h"
#include "NWStringVar.h"

namespace
{
// A counter named "Blade" gets "machine.counters.xml:/counters/Blade/". Equal names would share
// one address.
NSetupAddress AddressOf(const NPartCounter& counter)
{
    return NSetupAddress("machine.counters.xml:/counters/" + counter.mName + "/");
}
} // namespace

NMachineCounters_Language::NMachineCounters_Language() : NWLanguageDefinition("VQX", "NMachineCounters") {}

void NMachineCounters_Language::DefineText()
{
    SetText("ERR_UNKNOWN_COUNTER", "Unable to access specified machine counter: %STRING_A%");
}

NMachineCounters::NMachineCounters()
    : NWLanguage(NUtils::NWClassID("VQX", "NMachineCounters")), mAddress("machine.counters.xml:/counters/")
{
    // Loads the text behind the error GetCounter throws.
    NMachineCounters_Language texts;
    texts.LoadText();
}

NMachineCounters::~NMachineCounters()
{
    for (NPartCounter* counter : mCounters)
    {
        NSetupAddress address = AddressOf(*counter);
        NSetupSystem::Remove(&address, &counter->counter);
        NSetupSystem::Remove(&address, &counter->life);
        NSetupSystem::Remove(&address, &counter->warning);
        // Deleted only after its parameters have left the store, which was given pointers to them.
        delete counter;
    }
}

void NMachineCounters::AddCounter(std::string name, bool hidden, int life)
{
    NPartCounter* counter = new NPartCounter(std::move(name), hidden, life);
    mCounters.push_back(counter);
    NSetupAddress address = AddressOf(*counter);
    NSetupSystem::Add(&address, &counter->counter);
    NSetupSystem::Add(&address, &counter->life);
    NSetupSystem::Add(&address, &counter->warning);
}

NPartCounter* NMachineCounters::GetCounter(const std::string& name)
{
    for (NPartCounter* counter : mCounters)
    {
        if (counter->mName == name)
            return counter;
    }
    // The requested name replaces %STRING_A% in the message.
    throw NUtils::NWException(NUtils::NWStringID(&GetOwner(), "ERR_UNKNOWN_COUNTER"),
                              NUtils::NWStringVar("STRING_A", name));
}
