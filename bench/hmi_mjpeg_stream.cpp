// MJPEG of 768 x 768 frames at 30 frames per second to three clients on loopback.
//
// BM_ProductionPageLoop: the production page's image loop as the program runs it in
// simulation (the page shown, the simulated camera's picture with the overlay of
// the active eye composed, coded and published on port 8080) with 0 and 3 viewers:
// the CPU of the loop's threads (the page thread, the streamer's listener and
// workers) per second of wall time, the frames per second a viewer receives and the
// page faults of those threads per frame (buffers reused from frame to frame make
// none). Targets: 3 viewers <= 12 % of one core at 30 +/- 1 frames/s; no viewer <=
// 2 %. Beside it, from the same run, the floor: the pictures the first viewer
// received in that time only coded, once each (encode_floor_%core).
//
// BM_StreamerThreeClients: the time from a frame handed over (before its JPEG
// encoding) to its last byte at each client, and the CPU the process spends on
// encoding and streaming (targets: latency under 15 ms, CPU under 25% of one core).
// The reference is the same frames encoded the same way and written whole to three
// bare TCP sockets: the floor the streamer stands on.
// Run: taskset -c 2,3 build/ci/bench/bench_hmi_mjpeg_stream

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

#include <dirent.h>

#include <fstream>
#include <set>
#include <sstream>

#include "ClientStream.h"
#include "HmiCycleInterface.h"
#include "MJPEGStreamer.h"
#include "MjpegPeers.h"
#include "NCamera.h"
#include "NMachineParts.h"
#include "PageProduction.h"
#include "PageTestMachine.h"
#include "StreamPortLock.h"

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
    // A reader that keeps its frames hands them out by Frames().
    explicit Reader(int socket, bool keep = false) : mSocket(socket), mKeep(keep), mThread([this] { Run(); }) {}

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

    // Frames received so far; safe while the reader runs.
    size_t Arrived()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mArrived;
    }
    // The frames kept, from the one at the index on up to the one before the end.
    std::vector<std::string> Frames(size_t from, size_t end)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        end = std::min(end, mKept.size());
        return std::vector<std::string>(mKept.begin() + static_cast<long>(std::min(from, end)),
                                        mKept.begin() + static_cast<long>(end));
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
                const std::string frame = buffer.substr(partHead + 4, length);
                arrivals.emplace_back(std::hash<std::string>()(frame), now);
                {
                    std::lock_guard<std::mutex> lock(mMutex);
                    ++mArrived;
                    if (mKeep)
                        mKept.push_back(frame);
                }
                at = partHead + 4 + length;
            }
            buffer.erase(0, at);
        }
        cpuSeconds = ThreadCpuSeconds() - cpuStart;
    }

    int mSocket;
    bool mKeep;
    std::mutex mMutex;
    size_t mArrived = 0;
    std::vector<std::string> mKept;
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
        cv::imencode(".jpg", pictures[static_cast<size_t>(i)], bytes, {cv::IMWRITE_JPEG_QUALITY, 90});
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
        Stream(
            state, [&](const std::string& jpeg) { streamer.publish("/bgr", jpeg); }, readers);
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

// The threads of this process.
std::set<int> Tasks()
{
    std::set<int> tasks;
    DIR* folder = opendir("/proc/self/task");
    while (dirent* entry = folder != nullptr ? readdir(folder) : nullptr)
    {
        if (entry->d_name[0] != '.')
            tasks.insert(std::atoi(entry->d_name));
    }
    if (folder != nullptr)
        closedir(folder);
    return tasks;
}

// CPU seconds and minor page faults of a set of threads of this process.
struct TaskUse
{
    double cpu = 0;
    long faults = 0;
};

TaskUse Use(const std::set<int>& tasks)
{
    TaskUse use;
    for (int task : tasks)
    {
        const std::string base = "/proc/self/task/" + std::to_string(task);
        std::ifstream schedstat(base + "/schedstat");
        double ns = 0;
        if (schedstat >> ns)
            use.cpu += ns / 1e9;
        std::ifstream statFile(base + "/stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        // After the name in parentheses: state, ppid, pgrp, session, tty, tpgid,
        // flags, minflt.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        for (int i = 0; i < 8 && fields >> field; ++i)
        {
        }
        use.faults += std::atol(field.c_str());
    }
    return use;
}

// The production page, built once on the simulated machine side of the page tests,
// its camera answering as the simulated one, shown on the panel.
struct ProductionLoop
{
    ProductionLoop()
    {
        // The page streams on its fixed port: the page tests' machine-wide lock keeps
        // a test run beside the benchmark from finding the port taken.
        portLock.SetUp();
        pagetest::MachineSide& side = pagetest::Machine();
        NCamera* camera = side.machine->mMachineParts->GetCamera();
        if (camera == nullptr)
            throw std::runtime_error("no camera part");
        camera->mRevision.SetValue("Simulated");
        // In simulation the loop runs at 30 frames a second.
        side.machine->mMachineParts->mSimulationMode.SetValue(true);
        side.interface->CurrentPage.SetValue("production");
        page = std::make_unique<PageProduction>(side.machine, side.status, side.interface);
        const std::set<int> before = Tasks();
        page->Resume();
        // The loop's threads: the page thread and the streamer's, which exist once
        // the stream's path answers.
        for (;;)
        {
            RawClientProbe probe;
            if (probe.Answered())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        for (int task : Tasks())
            if (before.count(task) == 0)
                loop.insert(task);
    }

    ~ProductionLoop() { page->StopAndJoin(); }

    // Asks for the stream once; true when the page's path answered with 200.
    struct RawClientProbe
    {
        bool Answered()
        {
            hmitest::RawClient client(PageProduction::kStreamPort);
            client.Send("GET /bgr HTTP/1.1\r\n\r\n");
            return client.ReadAtLeast(12, std::chrono::seconds(2)).substr(0, 12) == "HTTP/1.1 200";
        }
    };

    vqxtest::StreamPortLock portLock;
    std::unique_ptr<PageProduction> page;
    std::set<int> loop;
};

void BM_ProductionPageLoop(benchmark::State& state)
{
    static ProductionLoop production;
    const int viewers = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<Reader>> readers;
        for (int i = 0; i < viewers; ++i)
        {
            const int socket = Connect(PageProduction::kStreamPort);
            const std::string request = "GET /bgr HTTP/1.1\r\nHost: bench\r\n\r\n";
            send(socket, request.data(), request.size(), MSG_NOSIGNAL);
            readers.push_back(std::make_unique<Reader>(socket, i == 0));
        }
        // The first frames make the buffers; the steady state is measured.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const size_t arrivedBefore = viewers > 0 ? readers[0]->Arrived() : 0;
        const TaskUse start = Use(production.loop);
        const auto wallStart = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const TaskUse end = Use(production.loop);
        const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
        const size_t arrivedAfter = viewers > 0 ? readers[0]->Arrived() : 0;
        const size_t frames = arrivedAfter - arrivedBefore;
        state.SetIterationTime(wall);
        state.counters["cpu_%core"] = 100.0 * (end.cpu - start.cpu) / wall;
        state.counters["frames_per_s"] = static_cast<double>(frames) / wall;
        state.counters["faults_per_frame"] =
            frames > 0 ? static_cast<double>(end.faults - start.faults) / static_cast<double>(frames) : 0.0;
        state.counters["target_%core"] = viewers > 0 ? 12 : 2;
        if (viewers == 0)
            continue;
        // The floor: the pictures the viewer got in that time (colour, as the page
        // codes them), each coded once, in the same wall time.
        const std::vector<std::string> received = readers[0]->Frames(arrivedBefore, arrivedAfter);
        std::vector<cv::Mat> pictures;
        double kilobytes = 0;
        for (const std::string& jpeg : received)
        {
            pictures.push_back(cv::imdecode(std::vector<uchar>(jpeg.begin(), jpeg.end()), cv::IMREAD_COLOR));
            kilobytes += static_cast<double>(jpeg.size()) / 1000;
        }
        std::vector<uchar> bytes;
        const double cpu = ThreadCpuSeconds();
        for (const cv::Mat& picture : pictures)
            cv::imencode(".jpg", picture, bytes, {cv::IMWRITE_JPEG_QUALITY, 90});
        state.counters["encode_floor_%core"] = 100.0 * (ThreadCpuSeconds() - cpu) / wall;
        state.counters["jpeg_kB"] = received.empty() ? 0.0 : kilobytes / static_cast<double>(received.size());
    }
}
BENCHMARK(BM_ProductionPageLoop)->Arg(0)->Arg(3)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
