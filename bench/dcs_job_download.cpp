// A whole host job on its way into the tray and back: a job with a right and a
// left 1,000-point packed trace, drills, bevels, lens data, materials and tool
// requests, received from a byte stream, its CRC checked, the tray cleared and
// the job downloaded (target: under 5 ms, and at most 2.2 times that with 2,000
// points); then the same tray uploaded into a packet and framed. The reference
// rows do the floor under each: for the download the same bytes taken from the
// stream, their CRC checked and their records decoded plainly, without the
// project's decoders (lines split into name and value, the two traces' packed
// radii and angles unescaped and read nibble by nibble into plain vectors); for
// the upload writing the two traces alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// The values of a packed binary trace text, read plainly: an ESC byte stands for
// the next one without its top bit; the data is a run of nibbles, each byte's
// high one first; a value is a 16-bit item (low byte, high byte), the item
// 0x8000 switches to steps of one byte from the value before, the byte 0x80 to
// changes of one nibble to that step, 0x81 and the nibble 8 back; the values
// wrap on 16 bits.
void PlainPacked(std::string_view text, int count, std::vector<unsigned char>& data, std::vector<double>& values)
{
    data.clear();
    for (std::size_t i = 0; i < text.size(); ++i)
        data.push_back(text[i] == 0x1B && i + 1 < text.size() ? text[++i] & 0x7F : text[i]);
    // Room for the widest item past the last value.
    const std::size_t size = data.size();
    data.resize(size + 2, 0);
    std::size_t nibble = 0;
    const auto take = [&data, &nibble](int nibbles) {
        unsigned value = 0;
        for (int n = 0; n < nibbles; ++n, ++nibble)
            value = (value << 4) | ((data[nibble / 2] >> (nibble % 2 == 0 ? 4 : 0)) & 0xF);
        return value;
    };
    values.assign(static_cast<std::size_t>(count), 0.0);
    int width = 16;
    unsigned short value = 0;
    short step = 0;
    for (int i = 0; i < count && nibble / 2 < size;)
    {
        if (width == 16)
        {
            const unsigned low = take(2);
            const unsigned short item = static_cast<unsigned short>(low | (take(2) << 8));
            if (item == 0x8000)
            {
                width = 8;
                continue;
            }
            step = static_cast<short>(item - value);
            value = item;
        }
        else if (width == 8)
        {
            const unsigned byte = take(2);
            if (byte == 0x80 || byte == 0x81)
            {
                width = byte == 0x80 ? 4 : 16;
                continue;
            }
            step = static_cast<signed char>(byte);
            value = static_cast<unsigned short>(value + step);
        }
        else
        {
            const unsigned change = take(1);
            if (change == 8)
            {
                width = 8;
                continue;
            }
            step = static_cast<short>(step + (change < 8 ? static_cast<int>(change) : static_cast<int>(change) - 16));
            value = static_cast<unsigned short>(value + step);
        }
        values[static_cast<std::size_t>(i++)] = value;
    }
}

// The program's path: the frame received from a byte stream, its CRC checked, the
// tray cleared and the job downloaded into it. False when the CRC does not match.
bool Download(const std::string& frame, NJob::NTray& tray)
{
    NDcsPacket received;
    received.RecvPacket(StreamOf(frame));
    if (!received.IsValid())
        return false;
    tray.ClearData(true);
    received.Parse(&tray, nullptr);
    return true;
}

bool Downloaded(const NJob::NTray& tray, int points)
{
    return tray.RightLens.EdgeShape.GetNumPoints() == points && tray.mFrame.LeftEye.mDrill.NumFeatures.GetValue() == 2;
}

// The floor: the same bytes taken from the stream, their CRC checked and their
// records decoded plainly. False when the CRC does not match.
struct PlainDecoder
{
    std::vector<std::pair<std::string_view, std::string_view>> lines;
    std::vector<unsigned char> data;
    std::vector<double> traces[4]; // radii and angles, right then left

    bool Decode(const std::string& frame)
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
            return false;
        lines.clear();
        int count = 0;
        int trace = 0;
        const std::string_view records(bytes.data() + start + 1, end - start - 1);
        DcsBench::ForEachRecordLine(records, [&](std::string_view name, std::string_view value, bool) {
            if (name == "TRCFMT")
                count = std::atoi(std::string(value.substr(value.find(';') + 1)).c_str());
            else if ((name == "R" || name == "A") && trace < 4)
                PlainPacked(value, count, data, traces[trace++]);
            else
                lines.emplace_back(name, value);
        });
        benchmark::DoNotOptimize(lines.data());
        return true;
    }

    // Whether the traces hold the same values as the project's decoder reads.
    bool Matches(int points) const
    {
        std::vector<short> radii;
        std::vector<short> angles;
        DcsHostJob::Outline(points, radii, angles);
        NDcsBinaryTrace binary;
        return traces[2] == binary.Decode(DcsHostJob::Packed(radii), NDcsBinaryTrace::FORMAT_PACKED, points) &&
               traces[3] == binary.Decode(DcsHostJob::Packed(angles), NDcsBinaryTrace::FORMAT_PACKED, points);
    }
};

// Writes every cache line of a buffer larger than the caches, so that what comes
// next finds none of its own bytes there.
void Evict(std::vector<char>& elsewhere)
{
    for (std::size_t at = 0; at < elsewhere.size(); at += 64)
        ++elsewhere[at];
    benchmark::ClobberMemory();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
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
        if (!Download(frame, tray))
            state.SkipWithError("CRC mismatch");
    if (!Downloaded(tray, points))
        state.SkipWithError("job not downloaded");
    state.counters["frame_bytes"] = static_cast<double>(frame.size());
    state.SetLabel(points == POINTS ? "target < 5000 us" : "target < 2.2 x the 1,000 points");
}
BENCHMARK(ReceiveCheckClearDownload)->Arg(POINTS)->Arg(2 * POINTS)->Unit(benchmark::kMicrosecond);

void ReferencePlainCrcAndDecode(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    const std::string frame = DcsHostJob::Frame(points);
    PlainDecoder plain;
    for (auto _ : state)
        if (!plain.Decode(frame))
            state.SkipWithError("CRC mismatch");
    if (!plain.Matches(points))
        state.SkipWithError("traces not decoded");
    state.SetLabel("floor of the download");
}
BENCHMARK(ReferencePlainCrcAndDecode)->Arg(POINTS)->Arg(2 * POINTS)->Unit(benchmark::kMicrosecond);

// Both sizes downloaded in turn, each into its own tray, with the floor of each in
// the same turn: a host whose other guests slow this one down for seconds at a
// time slows both sizes alike, so the ratio of their medians is the program's own.
// The argument is the number of downloads of one size in a row. With 0, one, after
// the caches were emptied: the program's case, whose jobs come seconds apart. With
// 1, one, after the other size's download. With more, the first of each turn brings
// its tray back into the caches and is not timed: the separate rows' case. The
// counters are the medians of single downloads, in microseconds.
void DownloadsInTurn(benchmark::State& state)
{
    DcsBench::LogFolder logs;
    DcsBench::QuietStdout quiet;
    const std::string frames[2] = {DcsHostJob::Frame(POINTS), DcsHostJob::Frame(2 * POINTS)};
    NJob::NTray trays[2];
    PlainDecoder plain;
    std::vector<double> took[2];
    std::vector<double> floors[2];
    const auto time = [](auto&& work, std::vector<double>& into) {
        const auto start = std::chrono::steady_clock::now();
        const bool done = work();
        into.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        return done;
    };
    const int turn = std::max(1, static_cast<int>(state.range(0)));
    const bool cold = state.range(0) == 0;
    std::vector<char> elsewhere(cold ? 96 << 20 : 0);
    for (auto _ : state)
        for (int size = 0; size < 2; ++size)
            for (int i = 0; i < turn; ++i)
            {
                if (cold)
                    Evict(elsewhere);
                const auto download = [&] { return Download(frames[size], trays[size]); };
                const bool timed = turn == 1 || i > 0;
                if (!(timed ? time(download, took[size]) : download()) ||
                    !time([&] { return plain.Decode(frames[size]); }, floors[size]))
                    state.SkipWithError("CRC mismatch");
            }
    if (!Downloaded(trays[0], POINTS) || !Downloaded(trays[1], 2 * POINTS) || !plain.Matches(2 * POINTS))
        state.SkipWithError("job not downloaded");
    const double median[2] = {Median(took[0]), Median(took[1])};
    state.counters["us_1000"] = median[0];
    state.counters["us_2000"] = median[1];
    state.counters["floor_us_1000"] = Median(floors[0]);
    state.counters["floor_us_2000"] = Median(floors[1]);
    state.counters["ratio"] = median[0] > 0.0 ? median[1] / median[0] : 0.0;
    state.SetLabel("target: ratio <= 2.2");
}
BENCHMARK(DownloadsInTurn)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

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
