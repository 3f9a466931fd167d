// What one redraw of the blocking overlay costs on the renderer's thread, for one
// eye at the default size (768 x 768 drawn at scale 2 on a 1536 x 1536 canvas
// with alpha), a round lens of 360 points with the block pattern and centre mark,
// including the reduction to display size, the PNG encoding and the Base64 text
// for the panel:
//   - a full redraw (the job ready again: background with grid, lens layer,
//     mark layer), target under 10 ms; the same with the lens 1 mm off where it
//     was, so that the outline and every band of rows it crosses change;
//   - a full redraw with a new grid, target under 15 ms;
//   - a mark-layer-only redraw (a block-pattern spacing changed), target under
//     5 ms.
// Beside them, the floors: the same canvas cleared and reduced, without any
// drawing or encoding, what a redraw with a new grid must do at least; and
// zlib's fastest deflate of the whole display image's bytes, what a PNG encoder
// that packs the image anew pays, so that a reader sees where the time goes.
// (The renderer keeps an unchanged background, keeps the lens and mark layers
// only where they draw, and deflates only the bands of rows a redraw changed.)
//
//   build/h/bench/bench_machine_overlay

#include "../job/tests/TrayTestSupport.h"
#include "N2DGraphics.h"
#include "NConfig.h"
#include "QuietStdout.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace
{

struct Job
{
    Job()
    {
        JobTest::AddCircle(tray.RightLens.EdgeShape, 25.0, 360);
        tray.RightLens.EdgeShape.mNeedsRecalculate = true;
        tray.RightLens.EdgeShape.Recalculate();
        tray.JobDataReady.SetValue(true);
    }

    TrayTest::Tray tray;
    NConfig config;
};

enum class Change
{
    Job,
    JobAndLens,
    JobAndGrid,
    Marks
};

void Redraw(benchmark::State& state, Change change, double targetMs)
{
    Job job;
    QuietStdout quiet;
    N2DGraphics renderer(&job.tray, 'R', &job.config);
    renderer.HandleRedraw();
    int grid = job.config.GridLineSpace.GetValue();
    double lensOff = 0;
    for (auto _ : state)
    {
        // What the renderer hears of a change: the job becoming ready asks for
        // everything, a pattern spacing for the mark layer. A new grid spacing
        // as well makes the background be drawn anew too.
        if (change == Change::JobAndGrid)
        {
            grid = grid == 1 ? 2 : 1;
            job.config.GridLineSpace.SetValue(grid, false, nullptr, false);
        }
        // An even pattern puts the outline where the lens's decentration says.
        if (change == Change::JobAndLens)
        {
            job.config.BlockPatternID.SetValue(2, false, nullptr, false);
            lensOff = lensOff == 0 ? 1 : 0;
            job.tray.RightLens.BlankToBlockX.SetValue(lensOff, false, nullptr, false);
        }
        if (change == Change::Marks)
            renderer.UpdateObserver(&job.config.VerticalLineSpace, nullptr);
        else
            renderer.UpdateObserver(&job.tray.JobDataReady, nullptr);
        renderer.HandleRedraw();
        benchmark::DoNotOptimize(renderer.GetOverlayImage().data);
    }
    state.counters["target_ms"] = targetMs;
}

void BM_FullRedraw(benchmark::State& state)
{
    Redraw(state, Change::Job, 10);
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullRedrawLensMoved(benchmark::State& state)
{
    Redraw(state, Change::JobAndLens, 10);
}
BENCHMARK(BM_FullRedrawLensMoved)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullRedrawNewGrid(benchmark::State& state)
{
    Redraw(state, Change::JobAndGrid, 15);
}
BENCHMARK(BM_FullRedrawNewGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MarkLayerRedraw(benchmark::State& state)
{
    Redraw(state, Change::Marks, 5);
}
BENCHMARK(BM_MarkLayerRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: clear the canvas and reduce it to display size, as a redraw with a
// new grid must.
void BM_ClearReduceFloor(benchmark::State& state)
{
    cv::Mat background(1536, 1536, CV_8UC4);
    cv::Mat display(768, 768, CV_8UC4);
    for (auto _ : state)
    {
        background.setTo(cv::Scalar(255, 255, 255, 0));
        cv::resize(background, display, display.size(), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(display.data);
    }
}
BENCHMARK(BM_ClearReduceFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The other floor: the deflate of a display-size overlay's bytes at zlib's
// fastest level, which every redraw's PNG for the panel needs at least.
void BM_DeflateFloor(benchmark::State& state)
{
    Job job;
    QuietStdout quiet;
    N2DGraphics renderer(&job.tray, 'R', &job.config);
    renderer.HandleRedraw();
    const cv::Mat overlay = renderer.GetOverlayImage().clone();
    const uLong size = static_cast<uLong>(overlay.total() * overlay.elemSize());
    std::vector<unsigned char> packed(compressBound(size));
    for (auto _ : state)
    {
        uLongf packedSize = static_cast<uLongf>(packed.size());
        compress2(packed.data(), &packedSize, overlay.data, size, 1);
        benchmark::DoNotOptimize(packed.data());
    }
}
BENCHMARK(BM_DeflateFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
