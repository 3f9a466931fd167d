// The step (shelf) trace built from a 1,000-point lens edge: a smooth lens
// outline, and one with a narrow notch whose step outline folds into a loop.
#include <benchmark/benchmark.h>

#include <cmath>

#include "NShape.h"
#include "NStepBevelTrace.h"

namespace
{
const double PI = 3.141592653589793;

// A lens-like outline: 52 x 38 mm with rounded corners, 1,000 points.
double LensRadius(double a)
{
    const double c = std::cos(a) / 26.0;
    const double s = std::sin(a) / 19.0;
    return std::pow(std::pow(std::fabs(c), 3.0) + std::pow(std::fabs(s), 3.0), -1.0 / 3.0);
}

double NotchedRadius(double a)
{
    const double d = std::remainder(a - PI / 3.0, 2.0 * PI);
    return LensRadius(a) - 8.0 * std::exp(-(d / 0.06) * (d / 0.06));
}

void FillEdge(NJob::NShape& edge, double (*radius)(double))
{
    for (int i = 0; i < 1000; ++i)
    {
        const double a = 2.0 * PI * i / 1000;
        edge.InsertPoint(NJob::NShape::APPEND_INDEX, radius(a) * std::cos(a), radius(a) * std::sin(a), 0.0);
    }
}

void Run(benchmark::State& state, double (*radius)(double))
{
    NJob::NShape edge("EdgeShape", nullptr);
    NJob::NShape step("ShelfShape", nullptr);
    FillEdge(edge, radius);
    const NJob::NStepBevelTrace::Heights heights = {2.0, 1.5, 1.0, 1.5, 2.0, 1.5, 1.0, 1.5};
    for (auto _ : state)
    {
        NJob::NStepBevelTrace(edge, step, heights).Build(0.0, 0.0);
        benchmark::DoNotOptimize(step.mPoints.data());
    }
    state.counters["step_points"] = step.GetNumPoints();
}

void BM_StepBevelLensEdge(benchmark::State& state)
{
    Run(state, LensRadius);
}

void BM_StepBevelNotchedEdge(benchmark::State& state)
{
    Run(state, NotchedRadius);
}
} // namespace

BENCHMARK(BM_StepBevelLensEdge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepBevelNotchedEdge)->Unit(benchmark::kMillisecond);
