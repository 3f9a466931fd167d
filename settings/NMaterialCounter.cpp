/*
 * Holds the counts of one record and derives the average time from them. Writing 0 to Reset leads
 * to UpdateObserver, which clears the counts and recomputes the average before it notifies, so
 * observers see a consistent record.
 */
#include "NMaterialCounter.h"

namespace
{
constexpr double kLargestTime = 3.4028234663852886e38;
}

NMaterialCounter::NMaterialCounter(std::string name) : mGroup("counters", nullptr, 0), mPending(0), mPendingId(-1)
{
    Name.Init(name, "Name");
    StopCount.Init(0, 0, 2147483647, "StopCount");
    RecutCount.Init(0, 0, 2147483647, "RecutCount");
    FullCount.Init(0, 0, 2147483647, "FullCount");
    TotalTime.Init(0, 0, kLargestTime, "TotalTime");
    AvgTime.Init(0, 0, kLargestTime, "AvgTime");
    Reset.Init(1, 0, 1, "Reset");
    mGroup.Add(&Name);
    mGroup.Add(&StopCount);
    mGroup.Add(&RecutCount);
    mGroup.Add(&FullCount);
    mGroup.Add(&TotalTime);
    Reset.AddObserver(this);
    UpdateAverageTime();
}

NMaterialCounter::~NMaterialCounter()
{
    Reset.RemoveObserver(this);
}

void NMaterialCounter::UpdateAverageTime()
{
    const double total = TotalTime.GetValue();
    const int full = FullCount.GetValue();
    // A total of 90 over 3 full counts gives 30; the test also prevents a division by zero.
    AvgTime.SetValue(total != 0 && full != 0 ? total / full : 0);
}

void NMaterialCounter::UpdateObserver(NObservable* subject, void*)
{
    if (subject != &Reset || Reset.GetValue() != 0)
        return;
    FullCount.SetValue(0);
    RecutCount.SetValue(0);
    StopCount.SetValue(0);
    TotalTime.SetValue(0);
    // Rearms the trigger. A notification from this write fails the test above, so the clearing
    // does not repeat.
    Reset.SetValue(1);
    UpdateAverageTime();
    SetChanged();
    NotifyObservers();
}
