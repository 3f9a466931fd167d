#include <benchmark/benchmark.h>

#include "NDoubleParam.h"
#include "NObserver.h"

namespace
{
class CountingObserver : public NObserver
{
public:
    void UpdateObserver(NObservable*, void*) override { ++mCalls; }
    long mCalls = 0;
};

// The plainest form of the same work: a value stored with its flags, passed to
// a partner, and three listeners called through a virtual function.
class PlainListener
{
public:
    virtual ~PlainListener() = default;
    virtual void Changed(void* subject) = 0;
};

class PlainCounter : public PlainListener
{
public:
    void Changed(void*) override { ++mCalls; }
    long mCalls = 0;
};

struct PlainValue
{
    double value = 0.0;
    bool valid = false;
    bool changed = false;
};
} // namespace

// One value change on a parameter that shares its value with a linked partner
// and is watched by three observers: the path every setting and job value takes.
void BM_ValueChangeThroughLinkedParam(benchmark::State& state)
{
    NDoubleParam param;
    NDoubleParam partner;
    param.Init(0.0, -1000.0, 1000.0, "Value");
    partner.Init(0.0, -1000.0, 1000.0, "Partner");
    param.LinkWith(&partner, true);
    CountingObserver observers[3];
    for (CountingObserver& observer : observers)
        param.AddObserver(&observer);

    double value = 1.0;
    for (auto _ : state)
    {
        param.SetValue(value);
        value = -value;
        benchmark::DoNotOptimize(partner.GetValue());
    }
    if (observers[0].mCalls != static_cast<long>(state.iterations()))
        state.SkipWithError("observers missed a change");
}
BENCHMARK(BM_ValueChangeThroughLinkedParam);

void ReferenceValueChangePlain(benchmark::State& state)
{
    PlainValue param;
    PlainValue partner;
    PlainCounter counters[3];
    PlainListener* listeners[3] = {&counters[0], &counters[1], &counters[2]};
    benchmark::DoNotOptimize(listeners);

    double value = 1.0;
    for (auto _ : state)
    {
        param.changed = param.value != value;
        param.value = value;
        param.valid = -1000.0 <= value && value <= 1000.0;
        if (param.changed)
        {
            for (PlainListener* listener : listeners)
                listener->Changed(&param);
        }
        partner = param;
        value = -value;
        benchmark::ClobberMemory();
        benchmark::DoNotOptimize(partner.value);
    }
    if (counters[0].mCalls != static_cast<long>(state.iterations()))
        state.SkipWithError("listeners missed a change");
    state.SetLabel("floor of the value change");
}
BENCHMARK(ReferenceValueChangePlain);
