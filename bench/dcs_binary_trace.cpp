// Coding and decoding a 1,000-point trace in the three binary trace formats, next
// to the floor of any coding: writing each value's two bytes once and reading them
// back (rows "Reference*").
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "NDcsBinaryTrace.h"
#include "QuietStdout.h"

namespace
{
const int POINTS = 1000;

// Radii in hundredths of a lens-like outline, 56 x 38 mm with a small ripple.
std::vector<short> Radii()
{
    std::vector<short> radii;
    for (int i = 0; i < POINTS; ++i)
    {
        // The turn is divided by POINTS, not POINTS - 1, so the last point stops one step short of
        // the first instead of repeating it.
        const double t = 2.0 * M_PI * i / POINTS;
        const double ripple = 1.0 + 0.01 * std::sin(5.0 * t);
        // The cast drops the fraction. At i = 0 the ripple is 1 and the radius 28 mm, which gives
        // 2800; the outline stays below 2900, well inside a short.
        radii.push_back(static_cast<short>(100.0 * ripple * std::hypot(28.0 * std::cos(t), 19.0 * std::sin(t))));
    }
    return radii;
}

} // namespace

// The radii are built before the loop, so only the coding and the allocation of its result are
// timed. The format comes from the registered argument.
void Encode(benchmark::State& state)
{
    const int format = static_cast<int>(state.range(0));
    const std::vector<short> radii = Radii();
    QuietStdout quiet;
    for (auto _ : state)
    {
        std::vector<unsigned char> text = NDcsBinaryTrace::ConvertToBinaryData(radii, format);
        benchmark::DoNotOptimize(text.data());
    }
    // Items are points, not traces, so the reported rate is points per second and compares
    // directly across the rows.
    state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(Encode)->ArgName("format")->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

void ReferenceEncode(benchmark::State& state)
{
    const std::vector<short> radii = Radii();
    for (auto _ : state)
    {
        std::vector<unsigned char> bytes;
        // Reserving inside the loop charges each pass with one allocation and no regrowth.
        bytes.reserve(radii.size() * 2);
        for (const short radius : radii)
        {
            // Low byte first: 2800 is 0x0AF0 and becomes F0, 0A. ReferenceDecode relies on the
            // same order.
            bytes.push_back(static_cast<unsigned char>(radius & 0xFF));
            bytes.push_back(static_cast<unsigned char>((radius >> 8) & 0xFF));
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(ReferenceEncode)->Unit(benchmark::kMicrosecond);

void Decode(benchmark::State& state)
{
    const int format = static_cast<int>(state.range(0));
    // Filled once ahead of the timed loop; the inner block ends the life of the coded vector and
    // of the stdout guard before decoding starts.
    std::string text;
    {
        QuietStdout quiet;
        const std::vector<unsigned char> coded = NDcsBinaryTrace::ConvertToBinaryData(Radii(), format);
        text.assign(coded.begin(), coded.end());
    }
    NDcsBinaryTrace decoder;
    for (auto _ : state)
    {
        std::vector<double> values = decoder.Decode(text, format, POINTS);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(Decode)->ArgName("format")->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

void ReferenceDecode(benchmark::State& state)
{
    std::string bytes;
    for (const short radius : Radii())
    {
        bytes.push_back(static_cast<char>(radius & 0xFF));
        bytes.push_back(static_cast<char>((radius >> 8) & 0xFF));
    }
    for (auto _ : state)
    {
        std::vector<double> values(POINTS);
        // Each byte goes through unsigned char before widening: where char is signed, F0 would
        // become -16 and its sign bits would swamp the high byte. F0 | 0A << 8 gives 2800 again.
        for (int i = 0; i < POINTS; ++i)
            values[static_cast<std::size_t>(i)] =
                static_cast<unsigned char>(bytes[2 * i]) | (static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(ReferenceDecode)->Unit(benchmark::kMicrosecond);
