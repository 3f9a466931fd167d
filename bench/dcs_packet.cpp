// A job packet with two packed 1,000-point traces (radii and angles) on its way
// through the message layer: framed with its CRC, received from a byte stream,
// checked and its traces decoded. Target: well under 1 ms for the whole packet.
// The reference row does the bytes' floor: the CRC over the frame on both sides
// and one copy of the frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DcsBenchSupport.h"
#include "NDcsBinaryTrace.h"
#include "NDcsPacket.h"
#include "NDcsRecord.h"
#include "NInputStream.h"
#include "NLog.h"
#include "NStreamTransfer.h"

namespace
{
const int POINTS = 1000;

std::string Packed(const std::vector<short>& values)
{
    const std::vector<unsigned char> coded = NDcsBinaryTrace::ConvertToBinaryData(values, 4);
    return std::string(coded.begin(), coded.end());
}

// An uneven trace: radii of a lens-like outline and angles that are not evenly spaced.
std::unique_ptr<NDcsPacket> JobPacket()
{
    std::vector<short> radii;
    std::vector<short> angles;
    for (int i = 0; i < POINTS; ++i)
    {
        const double t = 2.0 * M_PI * (i + 0.3 * std::sin(3.0 * i)) / POINTS;
        radii.push_back(static_cast<short>(100.0 * std::hypot(28.0 * std::cos(t), 19.0 * std::sin(t))));
        angles.push_back(static_cast<short>(static_cast<unsigned short>(t * 18000.0 / M_PI)));
    }
    auto packet = std::make_unique<NDcsPacket>();
    for (const char* line : {"JOB=123456", "DO=B", "DBL=18", "FCRV=4.25", "LIND=1.6;1.6", "TRCFMT=4;1000;U;B;F"})
        packet->addRecord(new NDcsRecord(line));
    packet->addRecord(new NDcsRecord("R=" + Packed(radii), true));
    packet->addRecord(new NDcsRecord("A=" + Packed(angles), true));
    return packet;
}
} // namespace

void FrameReceiveCheckDecode(benchmark::State& state)
{
    // Logged as in production (every level), into a folder of the run's own.
    DcsBench::LogFolder logs;
    DcsBench::QuietStdout quiet;
    const std::unique_ptr<NDcsPacket> job = JobPacket();
    NDcsBinaryTrace decoder;
    std::size_t frameBytes = 0;
    for (auto _ : state)
    {
        const std::string frame = job->ToFrame();
        frameBytes = frame.size();
        auto stream = std::make_shared<NUtils::NInputStream>();
        NUtils::PutIntoStream(*stream, frame.data(), frame.size());
        NDcsPacket received;
        received.RecvPacket(stream);
        if (!received.IsValid())
            state.SkipWithError("CRC mismatch");
        const std::vector<double> radii =
            decoder.Decode(received.findRecord("R")->GetBinaryValue(), NDcsBinaryTrace::FORMAT_PACKED, POINTS);
        const std::vector<double> angles =
            decoder.Decode(received.findRecord("A")->GetBinaryValue(), NDcsBinaryTrace::FORMAT_PACKED, POINTS);
        benchmark::DoNotOptimize(radii.data());
        benchmark::DoNotOptimize(angles.data());
    }
    state.counters["frame_bytes"] = static_cast<double>(frameBytes);
}
BENCHMARK(FrameReceiveCheckDecode)->Unit(benchmark::kMicrosecond);

void ReferenceCrcAndCopy(benchmark::State& state)
{
    std::string frame;
    {
        DcsBench::QuietStdout quiet;
        frame = JobPacket()->ToFrame();
    }
    for (auto _ : state)
    {
        unsigned short sent = NDcsPacket::Crc16(frame);
        std::string copy = frame;
        unsigned short checked = NDcsPacket::Crc16(copy);
        benchmark::DoNotOptimize(sent);
        benchmark::DoNotOptimize(checked);
    }
    state.counters["frame_bytes"] = static_cast<double>(frame.size());
}
BENCHMARK(ReferenceCrcAndCopy)->Unit(benchmark::kMicrosecond);
