// A whole host job on its way into the tray and back: a job with a right and a
// left 1,000-point packed trace, drills, bevels, lens data, materials and tool
// requests, received from a byte stream, its CRC checked, the tray cleared and
// the job downloaded (target: under 5 ms); then the same tray uploaded into a
// packet and framed. The reference rows do the floor under each: for the download
// the same bytes taken from the stream, their CRC checked and their records
// decoded plainly (lines split into name and value, the two traces' binary radii
// and angles into plain vectors); for the upload writing the two traces alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DcsBenchSupport.h"
#include "DcsHostJob.h"
#include "NDcsBinaryTrace.h"
#include "NDcsElement.h"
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
    const int points = static_cast<int>(state.range(0));
    const std::string frame = DcsHostJob::Frame(points);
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
    if (tray.RightLens.EdgeShape.GetNumPoints() != points || tray.mFrame.LeftEye.mDrill.NumFeatures.GetValue() != 2)
        state.SkipWithError("job not downloaded");
    state.counters["frame_bytes"] = static_cast<double>(frame.size());
    state.SetLabel("target < 5000 us");
}
BENCHMARK(ReceiveCheckClearDownload)->Arg(POINTS)->Arg(2 * POINTS)->Unit(benchmark::kMicrosecond);

void ReferencePlainCrcAndDecode(benchmark::State& state)
{
    const std::string frame = DcsHostJob::Frame(POINTS);
    NDcsBinaryTrace binary;
    std::vector<std::pair<std::string_view, std::string_view>> lines;
    std::vector<double> traces[4]; // radii and angles, right then left
    for (auto _ : state)
    {
        const auto stream = StreamOf(frame);
        std::string bytes(frame.size(), '\0');
        bytes.resize(NUtils::TakeFromStream(*stream, bytes.data(), bytes.size()));
        const std::size_t start = bytes.find(NDcsElement::mStartOfMessage);
        const std::size_t end = bytes.rfind(NDcsElement::mCRC);
        const std::size_t crc = bytes.find("CRC=", end);
        if (start == std::string::npos || end == std::string::npos || crc == std::string::npos ||
            NDcsPacket::Crc16(bytes.substr(start + 1, end - start)) !=
                std::strtoul(bytes.c_str() + crc + 4, nullptr, 10))
            state.SkipWithError("CRC mismatch");
        lines.clear();
        int points = 0;
        int trace = 0;
        const std::string_view records(bytes.data() + start + 1, end - start - 1);
        for (std::size_t at = 0; at < records.size();)
        {
            std::size_t stop = records.find("\r\n", at);
            if (stop == std::string_view::npos)
                stop = records.size();
            const std::string_view line = records.substr(at, stop - at);
            at = stop + 2;
            const std::size_t equals = line.find('=');
            const std::string_view name = line.substr(0, equals);
            const std::string_view value =
                equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
            if (name == "TRCFMT")
                points = std::atoi(std::string(value.substr(value.find(';') + 1)).c_str());
            else if ((name == "R" || name == "A") && trace < 4)
                traces[trace++] = binary.Decode(std::string(value), NDcsBinaryTrace::FORMAT_PACKED, points);
            else
                lines.emplace_back(name, value);
        }
        benchmark::DoNotOptimize(lines.data());
    }
    if (traces[3].size() != static_cast<std::size_t>(POINTS))
        state.SkipWithError("traces not decoded");
    state.SetLabel("floor of the download");
}
BENCHMARK(ReferencePlainCrcAndDecode)->Unit(benchmark::kMicrosecond);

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
