// The trace records between a packet and the job model: a received packet with a
// right and a left 1,000-point trace in the packed format (radii and uneven angles)
// read into the two traces, and the two traces written back into a packet.
// Target: reading under 2 ms. The reference rows do the coder's floor on the same
// data: decoding the four binary texts, and coding the four value lists.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "DcsBenchSupport.h"
#include "NDcsBinaryTrace.h"
#include "NDcsPacket.h"
#include "NDcsRecordRA.h"
#include "NDcsRecordTRCFMT.h"
#include "NInputStream.h"
#include "NSetupGroup.h"
#include "NShape.h"
#include "NStreamTransfer.h"

namespace
{
const int POINTS = 1000;

// A lens-like outline with angles that are not evenly spaced; the left one is a
// little larger, so that it is no mirror of the right one.
void BuildTrace(NJob::NShape& shape, double scale)
{
    shape.NumPoints.SetValue(POINTS);
    shape.AllocateStorage();
    for (int i = 0; i < POINTS; ++i)
    {
        const double t = 2.0 * M_PI * (i + 0.3 * std::sin(3.0 * i)) / POINTS;
        shape[i].A.SetRadians(t);
        shape[i].R.SetValue(scale * std::hypot(28.0 * std::cos(t), 19.0 * std::sin(t)));
    }
}

struct Traces
{
    Traces() : eyes("Tray"), right("EdgeTrace", &eyes), left("EdgeTrace", &eyes)
    {
        BuildTrace(right, 1.0);
        BuildTrace(left, 1.05);
    }

    void Write(NDcsPacket& packet) const
    {
        NDcsRecordTRCFMT writer("TRCFMT");
        writer.FormatShapeData(&packet, &right, "R", NDcsRecordTRCFMT::FORMAT_PACKED);
        writer.FormatShapeData(&packet, &left, "L", NDcsRecordTRCFMT::FORMAT_PACKED);
    }

    NSetupGroup eyes;
    NJob::NShape right;
    NJob::NShape left;
};

// The packet as a link receives it from the host.
void ReceiveWritten(const Traces& traces, NDcsPacket& received)
{
    DcsBench::QuietStdout quiet;
    NDcsPacket written;
    traces.Write(written);
    const std::string frame = written.ToFrame();
    auto stream = std::make_shared<NUtils::NInputStream>();
    NUtils::PutIntoStream(*stream, frame.data(), frame.size());
    received.RecvPacket(stream);
}

std::vector<short> Values(const NJob::NShape& shape, bool angles)
{
    std::vector<short> values;
    for (const NJob::NShapePoint* point : shape.mPoints)
        values.push_back(static_cast<short>(angles ? NDcsRecordRA::AngleHundredths(point->A.GetDegrees())
                                                   : NDcsRecordRA::RadiusHundredths(point->R.GetValue())));
    return values;
}
} // namespace

void ReadTwoPackedTraces(benchmark::State& state)
{
    DcsBench::LogFolder logs;
    Traces sent;
    NDcsPacket received;
    ReceiveWritten(sent, received);
    NSetupGroup eyes("Tray");
    NJob::NShape right("EdgeTrace", &eyes);
    NJob::NShape left("EdgeTrace", &eyes);
    for (auto _ : state)
    {
        NDcsRecordTRCFMT("TRCFMT").Parse(&received, &right, &left, nullptr, nullptr);
        benchmark::DoNotOptimize(left.mPoints.back());
    }
    if (right.GetNumPoints() != POINTS || left.GetNumPoints() != POINTS)
        state.SkipWithError("traces not read");
    state.SetLabel("target < 2000 us");
}
BENCHMARK(ReadTwoPackedTraces)->Unit(benchmark::kMicrosecond);

void ReferenceDecodeFourTexts(benchmark::State& state)
{
    DcsBench::LogFolder logs;
    Traces sent;
    NDcsPacket received;
    ReceiveWritten(sent, received);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < received.GetRecordCount(); ++i)
    {
        if (received.GetRecord(i)->GetLabel()->Get() != "TRCFMT")
            texts.push_back(received.GetRecord(i)->GetBinaryValue());
    }
    NDcsBinaryTrace decoder;
    for (auto _ : state)
    {
        for (const std::string& text : texts)
        {
            const std::vector<double> values = decoder.Decode(text, NDcsBinaryTrace::FORMAT_PACKED, POINTS);
            benchmark::DoNotOptimize(values.data());
        }
    }
}
BENCHMARK(ReferenceDecodeFourTexts)->Unit(benchmark::kMicrosecond);

void WriteTwoPackedTraces(benchmark::State& state)
{
    const Traces sent;
    DcsBench::QuietStdout quiet;
    for (auto _ : state)
    {
        NDcsPacket packet;
        sent.Write(packet);
        benchmark::DoNotOptimize(packet.GetRecordCount());
    }
}
BENCHMARK(WriteTwoPackedTraces)->Unit(benchmark::kMicrosecond);

void ReferenceCodeFourLists(benchmark::State& state)
{
    const Traces sent;
    const std::vector<std::vector<short>> lists = {Values(sent.right, false), Values(sent.right, true),
                                                   Values(sent.left, false), Values(sent.left, true)};
    DcsBench::QuietStdout quiet;
    for (auto _ : state)
    {
        for (const std::vector<short>& list : lists)
        {
            const std::vector<unsigned char> bytes = NDcsBinaryTrace::ConvertToBinaryData(list, 4);
            benchmark::DoNotOptimize(bytes.data());
        }
    }
}
BENCHMARK(ReferenceCodeFourLists)->Unit(benchmark::kMicrosecond);
