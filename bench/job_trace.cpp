// Trace costs, each beside its floor: the same arithmetic on plain vectors of
// numbers, measured in the same run. Targets: a 1,000-point trace built through
// InsertPoint under 500 us, a resize under 200 us (also into a trace cleared for
// a new job).
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include <benchmark/benchmark.h>

#include "NSetupGroup.h"
#include "NShape.h"

namespace
{
const int POINTS = 1000;
const double PI = 3.141592653589793;

// A point as plain numbers, with the cosine and sine of its angle kept.
struct Plain
{
    double x, y, z, r, a, c, s;
};

// A lens-like outline: an ellipse 56 x 38 mm with a small ripple, as a tracer
// delivers it, point by point.
void Outline(int i, double& x, double& y)
{
    const double t = 2.0 * PI * i / POINTS;
    const double ripple = 1.0 + 0.01 * std::sin(5.0 * t);
    x = 28.0 * ripple * std::cos(t);
    y = 19.0 * ripple * std::sin(t);
}

void BuildTrace(NJob::NShape& shape)
{
    for (int i = 0; i < POINTS; ++i)
    {
        double x, y;
        Outline(i, x, y);
        shape.InsertPoint(NJob::NShape::APPEND_INDEX, x, y, 0.0);
    }
}

// The length of the step from a to b, as the trace takes it.
double Step(const Plain& a, const Plain& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Box and circumference, as the trace derives them.
double Derive(const std::vector<Plain>& points)
{
    double maxX = 0.0, minX = 0.0, maxY = 0.0, minY = 0.0, circumference = 0.0;
    const Plain* previous = &points.back();
    for (const Plain& p : points)
    {
        maxX = std::max(maxX, p.x);
        minX = std::min(minX, p.x);
        maxY = std::max(maxY, p.y);
        minY = std::min(minY, p.y);
        circumference += Step(*previous, p);
        previous = &p;
    }
    return circumference + (maxX - minX) + (maxY - minY);
}

// The point arithmetic of InsertPoint: radius and angle from X and Y, X and Y
// written back from them.
Plain PlainPoint(double x, double y)
{
    const double r = std::hypot(x, y);
    const double a = std::atan2(y, x);
    const double c = std::cos(a);
    const double s = std::sin(a);
    return Plain{r * c, r * s, 0.0, r, a, c, s};
}

void ScalePlain(std::vector<Plain>& points, double ratio)
{
    for (Plain& p : points)
    {
        p.r *= ratio;
        p.x = p.r * p.c;
        p.y = p.r * p.s;
    }
}
} // namespace

// A new trace filled point by point through InsertPoint, then recalculated, as an
// editor or a program builds one (the DCS reader allocates its points first and
// sets their values after).
void BM_BuildTraceThroughInsertPoint(benchmark::State& state)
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
    state.SetLabel("target < 500 us");
}
BENCHMARK(BM_BuildTraceThroughInsertPoint)->Unit(benchmark::kMicrosecond);

void ReferenceBuildPlainTrace(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<Plain> points;
        points.reserve(POINTS);
        for (int i = 0; i < POINTS; ++i)
        {
            double x, y;
            Outline(i, x, y);
            points.push_back(PlainPoint(x, y));
        }
        benchmark::DoNotOptimize(Derive(points));
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
    state.SetLabel("floor of the build");
}
BENCHMARK(ReferenceBuildPlainTrace)->Unit(benchmark::kMicrosecond);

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
// box (method 0) or fit to a circumference (method 1). The second argument 1 is a
// new job: the working trace was cleared with the old job, so the copy finds no
// points of its own; only the resize is timed.
void BM_ResizeTrace(benchmark::State& state)
{
    const auto method = static_cast<NJob::NSizingMethodType>(state.range(0));
    const bool newJob = state.range(1) != 0;
    const double value = method == NJob::SIZING_BOX ? 2.0 : 160.0;
    NSetupGroup eye("RightEye");
    NSetupGroup lens("RightLens");
    NJob::NShape source("EdgeTrace", &eye);
    NJob::NShape shape("EdgeShape", &lens);
    // Both share a lock, as a tray's traces share the tray's.
    std::recursive_mutex traceLock;
    source.ShareTraceLock(&traceLock);
    shape.ShareTraceLock(&traceLock);
    BuildTrace(source);
    shape.mSourceShape = &source;
    for (auto _ : state)
    {
        if (newJob)
        {
            state.PauseTiming();
            shape.ClearPoints();
            state.ResumeTiming();
        }
        shape.Resize(value, method);
        benchmark::DoNotOptimize(shape.mCircumference);
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
    state.SetLabel("target < 200 us");
}
BENCHMARK(BM_ResizeTrace)
    ->Args({NJob::SIZING_BOX, 0})
    ->Args({NJob::SIZING_CIRCUMFERENCE, 0})
    ->Args({NJob::SIZING_BOX, 1})
    ->Args({NJob::SIZING_CIRCUMFERENCE, 1})
    ->Unit(benchmark::kMicrosecond);

// The resize on plain vectors: copy, derive, scale by the box ratio or repeat
// the circumference fit's rounds, derive again.
void ReferenceResizePlainTrace(benchmark::State& state)
{
    const bool byBox = state.range(0) == NJob::SIZING_BOX;
    std::vector<Plain> source;
    for (int i = 0; i < POINTS; ++i)
    {
        double x, y;
        Outline(i, x, y);
        source.push_back(PlainPoint(x, y));
    }
    std::vector<Plain> points(source.size());
    for (auto _ : state)
    {
        points = source;
        double minX = 0.0, maxX = 0.0, circumference = 0.0;
        const auto derive = [&] {
            minX = maxX = circumference = 0.0;
            const Plain* previous = &points.back();
            for (const Plain& p : points)
            {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                circumference += Step(*previous, p);
                previous = &p;
            }
        };
        derive();
        if (byBox)
        {
            ScalePlain(points, (maxX - minX + 2.0) / (maxX - minX));
            derive();
        }
        else
        {
            for (int round = 0; round < 100 && std::fabs(160.0 - circumference) > 0.005; ++round)
            {
                const double width = maxX - minX;
                ScalePlain(points, ((160.0 - circumference) / PI + width) / width);
                derive();
            }
        }
        benchmark::DoNotOptimize(circumference);
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
    state.SetLabel("floor of the resize");
}
BENCHMARK(ReferenceResizePlainTrace)
    ->Arg(NJob::SIZING_BOX)
    ->Arg(NJob::SIZING_CIRCUMFERENCE)
    ->Unit(benchmark::kMicrosecond);
