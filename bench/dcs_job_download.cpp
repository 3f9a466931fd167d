// A whole host job on its way into the tray and back: a job with a right and a
// left 1,000-point packed trace, drills, bevels, lens data, materials and tool
// requests, received from a byte stream, its CRC checked, the tray cleared and
// the job downloaded (target: under 5 ms); then the same tray uploaded into a
// packet and framed. The reference rows do the floor under each: receiving the
// frame and reading the two traces through the trace records alone, and writing
// the two traces alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "DcsBenchSupport.h"
#include "DcsHostJob.h"
#include "NDcsPacket.h"
#include "NDcsParser.h"
#include "NDcsRecordTRCFMT.h"
#include "NInputStream.h"
#include "NStreamTransfer.h"
#include "NTray.h"

namespace
{
const int POINTS = 1000;

std::shared_ptr<NUtils::NInputStream> StreamOf(const std::string& bytes)
{
    auto stream = std::make_shared<NUtils::NInputStream>();
    NUtils::PutIntoStream(*stream, bytes.data(), bytes.size());
    return stream;
}

} // namespace

void ReceiveCheckClearDownload(benchmark::State& state)
{
    DcsBench::LogFolder logs;
    DcsBench::QuietStdout quiet;
    const std::string frame = DcsHostJob::Frame(POINTS);
    NJob::NTray tray;
    for (auto _ : state)
    {
        NDcsPacket received;
        received.RecvPacket(StreamOf(frame));
        if (!received.IsValid())
            state.SkipWithError("CRC mismatch");
        tray.ClearData(true);
        received.Parse(&tray, nullptr);
    }
    if (tray.RightLens.EdgeShape.GetNumPoints() != POINTS || tray.mFrame.LeftEye.mDrill.NumFeatures.GetValue() != 2)
        state.SkipWithError("job not downloaded");
    state.counters["frame_bytes"] = static_cast<double>(frame.size());
    state.SetLabel("target < 5000 us");
}
BENCHMARK(ReceiveCheckClearDownload)->Unit(benchmark::kMicrosecond);

void ReferenceReceiveAndReadTraces(benchmark::State& state)
{
    DcsBench::LogFolder logs;
    DcsBench::QuietStdout quiet;
    const std::string frame = DcsHostJob::Frame(POINTS);
    NJob::NTray tray;
    NJob::NShape& right = tray.mFrame.RightEye.EdgeTrace;
    NJob::NShape& left = tray.mFrame.LeftEye.EdgeTrace;
    for (auto _ : state)
    {
        NDcsPacket received;
        received.RecvPacket(StreamOf(frame));
        if (!received.IsValid())
            state.SkipWithError("CRC mismatch");
        NDcsRecordTRCFMT("TRCFMT").Parse(&received, &right, &left, nullptr, nullptr);
    }
    state.SetLabel("floor of the download");
}
BENCHMARK(ReferenceReceiveAndReadTraces)->Unit(benchmark::kMicrosecond);

void UploadAndFrame(benchmark::State& state)
{
    DcsBench::LogFolder logs;
    DcsBench::QuietStdout quiet;
    NJob::NTray tray;
    NDcsPacket received;
    received.RecvPacket(StreamOf(DcsHostJob::Frame(POINTS)));
    tray.ClearData(true);
    received.Parse(&tray, nullptr);
    std::size_t frameBytes = 0;
    for (auto _ : state)
    {
        NDcsPacket upload;
        NDcsParser(&upload, NDcsRecordTRCFMT::FORMAT_PACKED).Parse(tray, false);
        frameBytes = upload.ToFrame().size();
    }
    state.counters["frame_bytes"] = static_cast<double>(frameBytes);
}
BENCHMARK(UploadAndFrame)->Unit(benchmark::kMicrosecond);

void ReferenceWriteTraces(benchmark::State& state)
{
    DcsBench::LogFolder logs;
    DcsBench::QuietStdout quiet;
    NJob::NTray tray;
    NDcsPacket received;
    received.RecvPacket(StreamOf(DcsHostJob::Frame(POINTS)));
    tray.ClearData(true);
    received.Parse(&tray, nullptr);
    for (auto _ : state)
    {
        NDcsPacket upload;
        NDcsRecordTRCFMT writer("TRCFMT");
        writer.FormatShapeData(&upload, &tray.mFrame.RightEye.EdgeTrace, "R", NDcsRecordTRCFMT::FORMAT_PACKED);
        writer.FormatShapeData(&upload, &tray.mFrame.LeftEye.EdgeTrace, "L", NDcsRecordTRCFMT::FORMAT_PACKED);
        benchmark::DoNotOptimize(upload.GetRecordCount());
    }
    state.SetLabel("floor of the upload");
}
BENCHMARK(ReferenceWriteTraces)->Unit(benchmark::kMicrosecond);
