/*
 * Gives the three parameters their start values and ranges and adds them to the group, which takes
 * its name from the already initialised mName.
 */
#include "NPartCounter.h"

NPartCounter::NPartCounter(std::string name, bool hidden, int lifeCount)
    : mName(std::move(name)), mGroup(mName, nullptr, 0), mHidden(hidden)
{
    counter.Init(0, 0, 1000000, "counter");
    life.Init(lifeCount, 0, 1000000, "life");
    warning.Init(0.9, 0, 1, "warning");
    mGroup.Add(&counter);
    mGroup.Add(&life);
    mGroup.Add(&warning);
}

NPartCounter::~NPartCounter() = default;
