// The step (shelf) trace built from a lens edge of 1,000 and 4,000 points: a
// smooth lens outline, and one with a narrow notch whose step outline folds into
// a loop. Targets: under 2 ms for 1,000 points; 4,000 points at most 5 times
// that. The reference row does the floor on plain vectors: each point moved
// inward along its bisector, without the searches for crossings and loops.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "NShape.h"
#include "NStepBevelTrace.h"

namespace
{
const double PI = 3.141592653589793;

// A lens-like outline: 52 x 38 mm with rounded corners.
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

const NJob::NStepBevelTrace::Heights HEIGHTS = {2.0, 1.5, 1.0, 1.5, 2.0, 1.5, 1.0, 1.5};

void FillEdge(NJob::NShape& edge, int count, double (*radius)(double))
{
    for (int i = 0; i < count; ++i)
    {
        const double a = 2.0 * PI * i / count;
        edge.InsertPoint(NJob::NShape::APPEND_INDEX, radius(a) * std::cos(a), radius(a) * std::sin(a), 0.0);
    }
}

void Run(benchmark::State& state, double (*radius)(double))
{
    const int count = static_cast<int>(state.range(0));
    NJob::NShape edge("EdgeShape", nullptr);
    NJob::NShape step("ShelfShape", nullptr);
    FillEdge(edge, count, radius);
    for (auto _ : state)
    {
        NJob::NStepBevelTrace(edge, step, HEIGHTS).Build(0.0, 0.0);
        benchmark::DoNotOptimize(step.mPoints.data());
    }
    state.counters["step_points"] = step.GetNumPoints();
    state.SetLabel(count == 1000 ? "target < 2 ms" : "target <= 5x the 1,000-point row");
}

void BM_StepBevelLensEdge(benchmark::State& state)
{
    Run(state, LensRadius);
}

void BM_StepBevelNotchedEdge(benchmark::State& state)
{
    Run(state, NotchedRadius);
}

struct Xy
{
    double x, y;
};

// The bisector offset of every point of the outline, as plain numbers.
void ReferenceStepOnPlainVectors(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<Xy> outline;
    for (int i = 0; i < count; ++i)
    {
        const double a = 2.0 * PI * i / count;
        outline.push_back(Xy{LensRadius(a) * std::cos(a), LensRadius(a) * std::sin(a)});
    }
    const std::size_t n = outline.size();
    for (auto _ : state)
    {
        std::vector<Xy> step(n);
        for (std::size_t i = 0; i < n; ++i)
        {
            const Xy& p = outline[i];
            const Xy& before = outline[(i + n - 1) % n];
            const Xy& after = outline[(i + 1) % n];
            const double h = NJob::NStepBevelTrace::HeightAt(std::atan2(p.y, p.x), HEIGHTS);
            const double a1 = std::atan2(before.y - p.y, before.x - p.x);
            const double a2 = std::atan2(after.y - p.y, after.x - p.x);
            const double m = a1 < a2 ? (a1 + a2) / 2.0 : (a1 + a2) / 2.0 - PI;
            step[i] = Xy{p.x - h * std::cos(m), p.y - h * std::sin(m)};
        }
        benchmark::DoNotOptimize(step.data());
    }
    state.SetLabel("floor of the step trace");
}
} // namespace

BENCHMARK(BM_StepBevelLensEdge)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepBevelNotchedEdge)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceStepOnPlainVectors)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
