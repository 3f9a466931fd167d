// MJPEG of 768 x 768 frames at 30 frames per second to three clients on loopback:
// the time from a frame handed over (before its JPEG encoding) to its last byte at
// each client, and the CPU the process spends on encoding and streaming (targets:
// latency under 15 ms, CPU under 25% of one core). The reference is the same frames
// encoded the same way and written whole to three bare TCP sockets: the floor the
// streamer stands on.
// Run: build/ci/bench/bench_hmi_mjpeg_stream

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "ClientStream.h"
#include "MJPEGStreamer.h"
#include "MjpegPeers.h"

using Clock = std::chrono::steady_clock;

namespace
{
constexpr int kSize = 768;
constexpr int kClients = 3;
constexpr int kFrames = 150; // five seconds
constexpr auto kPeriod = std::chrono::microseconds(33333);

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Camera-like pictures, each different (the readers tell frames by their bytes),
// with sensor noise so the JPEGs have a camera's size.
std::vector<cv::Mat> Pictures()
{
    std::vector<cv::Mat> pictures;
    cv::RNG random(7);
    for (int i = 0; i < kFrames; ++i)
    {
        cv::Mat picture(kSize, kSize, CV_8UC3);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                picture.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x / 3), static_cast<uchar>(y / 3),
                                                        static_cast<uchar>((x + y + 8 * i) / 6));
        cv::circle(picture, {100 + 4 * i, 384}, 120, cv::Scalar(30, 200, 240), -1);
        cv::putText(picture, "frame " + std::to_string(i), {40, 700}, cv::FONT_HERSHEY_DUPLEX, 2,
                    cv::Scalar(255, 255, 255), 3);
        cv::Mat noise(kSize, kSize, CV_8UC3);
        random.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(6));
        cv::add(picture, noise, picture);
        pictures.push_back(picture);
    }
    return pictures;
}

// When each frame was handed over, by its bytes.
class HandOver
{
public:
    void Note(const std::string& jpeg, Clock::time_point at)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mTimes[std::hash<std::string>()(jpeg)] = at;
    }

    bool Find(size_t key, Clock::time_point& at)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto found = mTimes.find(key);
        if (found == mTimes.end())
            return false;
        at = found->second;
        return true;
    }

private:
    std::mutex mMutex;
    std::map<size_t, Clock::time_point> mTimes;
};

// A client on its own thread: splits the multipart stream and notes when the last
// byte of each part arrived.
class Reader
{
public:
    explicit Reader(int socket) : mSocket(socket), mThread([this] { Run(); }) {}

    ~Reader() { Finish(); }

    // Ends the connection and the thread; afterwards the figures are final.
    void Finish()
    {
        if (!mThread.joinable())
            return;
        shutdown(mSocket, SHUT_RDWR);
        mThread.join();
        close(mSocket);
    }

    std::vector<std::pair<size_t, Clock::time_point>> arrivals;
    double cpuSeconds = 0;

private:
    void Run()
    {
        const double cpuStart = ThreadCpuSeconds();
        std::string buffer;
        bool headDone = false;
        char chunk[1 << 16];
        for (;;)
        {
            const ssize_t got = recv(mSocket, chunk, sizeof chunk, 0);
            if (got <= 0)
                break;
            buffer.append(chunk, static_cast<size_t>(got));
            const auto now = Clock::now();
            size_t at = 0;
            if (!headDone)
            {
                const size_t head = buffer.find("\r\n\r\n");
                if (head == std::string::npos)
                    continue;
                headDone = true;
                at = head + 4;
            }
            for (;;)
            {
                const size_t partHead = buffer.find("\r\n\r\n", at);
                if (partHead == std::string::npos)
                    break;
                const size_t length = std::stoul(buffer.substr(buffer.find("Content-Length: ", at) + 16));
                if (buffer.size() < partHead + 4 + length)
                    break;
                arrivals.emplace_back(std::hash<std::string>()(buffer.substr(partHead + 4, length)), now);
                at = partHead + 4 + length;
            }
            buffer.erase(0, at);
        }
        cpuSeconds = ThreadCpuSeconds() - cpuStart;
    }

    int mSocket;
    std::thread mThread;
};

int Connect(int port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect");
    return socket;
}

// Hands over 30 frames per second to the sink for five seconds, encoding each, and
// reports latency, delivered frames and CPU. The readers are finished here.
void Stream(benchmark::State& state, const std::function<void(const std::string&)>& sink,
            std::vector<std::unique_ptr<Reader>>& readers)
{
    static const std::vector<cv::Mat> pictures = Pictures();
    HandOver handOver;
    double encodeCpu = 0;
    const double processStart = ProcessCpuSeconds();
    const auto wallStart = Clock::now();
    auto next = wallStart;
    std::vector<uchar> bytes;
    for (int i = 0; i < kFrames; ++i)
    {
        std::this_thread::sleep_until(next);
        next += kPeriod;
        const auto handed = Clock::now();
        const double cpu = ThreadCpuSeconds();
        cv::imencode(".jpg", pictures[static_cast<size_t>(i)], bytes,
                     {cv::IMWRITE_JPEG_QUALITY, 90});
        encodeCpu += ThreadCpuSeconds() - cpu;
        const std::string jpeg(bytes.begin(), bytes.end());
        handOver.Note(jpeg, handed);
        sink(jpeg);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    const double processCpu = ProcessCpuSeconds() - processStart;

    double readersCpu = 0;
    std::vector<double> millis;
    for (auto& reader : readers)
    {
        reader->Finish();
        readersCpu += reader->cpuSeconds;
        for (const auto& arrival : reader->arrivals)
        {
            Clock::time_point handed;
            if (handOver.Find(arrival.first, handed))
                millis.push_back(std::chrono::duration<double, std::milli>(arrival.second - handed).count());
        }
    }
    if (millis.empty())
        throw std::runtime_error("no frame arrived");
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["p90_ms"] = millis[millis.size() * 9 / 10];
    state.counters["max_ms"] = millis.back();
    state.counters["delivered_%"] = 100.0 * static_cast<double>(millis.size()) / (kFrames * kClients);
    // The clients run in this process too: their CPU is taken out.
    state.counters["cpu_%core"] = 100.0 * (processCpu - readersCpu) / wall;
    state.counters["encode_cpu_%core"] = 100.0 * encodeCpu / wall;
    state.counters["jpeg_kB"] = static_cast<double>(bytes.size()) / 1000;
    state.SetIterationTime(millis[millis.size() / 2] / 1000);
}

void BM_StreamerThreeClients(benchmark::State& state)
{
    for (auto _ : state)
    {
        tessvan::MJPEGStreamer streamer;
        const int port = hmitest::FreePort();
        streamer.start(port, static_cast<int>(std::thread::hardware_concurrency()));
        streamer.publish("/bgr", "");
        std::vector<std::unique_ptr<Reader>> readers;
        for (int i = 0; i < kClients; ++i)
        {
            const int socket = Connect(port);
            const std::string request = "GET /bgr HTTP/1.1\r\nHost: bench\r\n\r\n";
            send(socket, request.data(), request.size(), MSG_NOSIGNAL);
            readers.push_back(std::make_unique<Reader>(socket));
        }
        // Until every client is taken in, an empty frame reaches them.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Stream(state, [&](const std::string& jpeg) { streamer.publish("/bgr", jpeg); }, readers);
    }
}
BENCHMARK(BM_StreamerThreeClients)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Reference: the same frames written whole, in the streamer's part format, to three
// bare TCP connections from the handing thread.
void BM_BareSocketsThreeClients(benchmark::State& state)
{
    for (auto _ : state)
    {
        const int listening = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length);
        listen(listening, kClients);
        std::vector<std::unique_ptr<Reader>> readers;
        std::vector<int> servers;
        for (int i = 0; i < kClients; ++i)
        {
            const int client = Connect(ntohs(address.sin_port));
            servers.push_back(accept(listening, nullptr, nullptr));
            const std::string head = "HTTP/1.1 200 OK\r\n\r\n";
            send(servers.back(), head.data(), head.size(), MSG_NOSIGNAL);
            readers.push_back(std::make_unique<Reader>(client));
        }
        Stream(
            state,
            [&](const std::string& jpeg) {
                const std::string frame = tessvan::net::ClientStream::frameHeader(jpeg.size()) + jpeg;
                for (int server : servers)
                    send(server, frame.data(), frame.size(), MSG_NOSIGNAL);
            },
            readers);
        for (int server : servers)
            close(server);
        close(listening);
    }
}
BENCHMARK(BM_BareSocketsThreeClients)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
