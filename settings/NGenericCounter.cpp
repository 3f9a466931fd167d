/*
 * Holds one count and clears it through its own observer: a 0 in Reset zeroes Count, then Reset
 * returns to 1.
 */
#include "NGenericCounter.h"

#include <algorithm>

#include "NWClassID.h"

NGenericCounter::NGenericCounter(std::string name) : NWLanguage(NUtils::NWClassID("VQX", "NGenericCounter"))
{
    Name.Init(name, "Name");
    // Done after Name is set, so the displayed name keeps its blanks.
    std::replace(name.begin(), name.end(), ' ', '_');
    Count.Init(0, 0, 2147483647, name + "Count");
    Reset.Init(1, 0, 1, "Reset");
    Reset.AddObserver(this);
}

NGenericCounter::~NGenericCounter()
{
    Reset.RemoveObserver(this);
}

void NGenericCounter::UpdateObserver(NObservable* subject, void*)
{
    if (subject != &Reset || Reset.GetValue() != 0)
        return;
    Count.SetValue(0);
    Reset.SetValue(1);
}
