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
