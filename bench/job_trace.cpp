#include <algorithm>
#include <cmath>

#include <benchmark/benchmark.h>

#include "NSetupGroup.h"
#include "NShape.h"

namespace
{
const int POINTS = 1000;
const double PI = 3.141592653589793;

// A lens-like outline: an ellipse 56 x 38 mm with a small ripple, as a tracer
// delivers it, point by point.
void BuildTrace(NJob::NShape& shape)
{
    for (int i = 0; i < POINTS; ++i)
    {
        const double t = 2.0 * PI * i / POINTS;
        const double ripple = 1.0 + 0.01 * std::sin(5.0 * t);
        shape.InsertPoint(NJob::NShape::APPEND_INDEX, 28.0 * ripple * std::cos(t), 19.0 * ripple * std::sin(t),
                          0.0);
    }
}
} // namespace

// The DCS reader's path: a new trace filled through InsertPoint, then recalculated.
void BM_BuildTraceByInsertPoint(benchmark::State& state)
{
    NSetupGroup eye("RightEye");
    for (auto _ : state)
    {
        NJob::NShape shape("EdgeTrace", &eye);
        BuildTrace(shape);
        shape.Recalculate();
        benchmark::DoNotOptimize(shape.mCircumference);
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(BM_BuildTraceByInsertPoint)->Unit(benchmark::kMicrosecond);

// Normalising a trace that arrives clockwise and starting half way round.
void BM_NormaliseTrace(benchmark::State& state)
{
    NSetupGroup eye("RightEye");
    NJob::NShape shape("EdgeTrace", &eye);
    BuildTrace(shape);
    for (auto _ : state)
    {
        std::reverse(shape.mPoints.begin(), shape.mPoints.end());
        std::rotate(shape.mPoints.begin(), shape.mPoints.begin() + POINTS / 2, shape.mPoints.end());
        shape.NormalizePoints();
        benchmark::DoNotOptimize(shape.mPoints.front());
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(BM_NormaliseTrace)->Unit(benchmark::kMicrosecond);

// Mirroring for the other eye (rotate, mirror, reverse, normalise, rename).
void BM_FlipTrace(benchmark::State& state)
{
    NSetupGroup eye("LeftEye");
    NJob::NShape shape("EdgeTrace", &eye);
    BuildTrace(shape);
    for (auto _ : state)
    {
        shape.FlipPoints(NAngle(PI / 2.0));
        benchmark::DoNotOptimize(shape.mPoints.front());
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(BM_FlipTrace)->Unit(benchmark::kMicrosecond);

// A lens's working trace resized from its eye's trace: copy, then scale by the
// box (method 0) or fit to a circumference (method 1).
void BM_ResizeTrace(benchmark::State& state)
{
    const auto method = static_cast<NJob::NSizingMethodType>(state.range(0));
    const double value = method == NJob::SIZING_BOX ? 2.0 : 160.0;
    NSetupGroup eye("RightEye");
    NSetupGroup lens("RightLens");
    NJob::NShape source("EdgeTrace", &eye);
    NJob::NShape shape("EdgeShape", &lens);
    BuildTrace(source);
    shape.mSourceShape = &source;
    for (auto _ : state)
    {
        shape.Resize(value, method);
        benchmark::DoNotOptimize(shape.mCircumference);
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(BM_ResizeTrace)->Arg(NJob::SIZING_BOX)->Arg(NJob::SIZING_CIRCUMFERENCE)->Unit(benchmark::kMicrosecond);
