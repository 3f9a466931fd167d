// MJPEG of 768 x 768 frames at 30 frames per second to three clients on loopback.
//
// BM_VelquoOneViewer: the running program, Velquo in simulation at the end of its
// start-up (the production page shown), with one viewer of its overlay stream: the
// CPU of all its threads with nobody watching (idle_cpu_%core) and then with the
// viewer (cpu_%core), five seconds each; what the stream adds (stream_cpu_%core) is
// held against the floor (target: ratio_to_floor <= 1.3).
//
// BM_ProductionPageLoop: the production page's image loop as the program runs it in
// simulation (the page shown, the simulated camera's picture with the overlay of
// the active eye composed, coded and published on port 8080) with 0 and 3 viewers:
// the CPU of the threads that came with the page (the overlay renderers, the page
// thread, the streamer's listener and workers, any worker pool a call of the loop
// starts) per second of wall time, the frames per second a viewer receives and the
// page faults of those threads per frame (buffers reused from frame to frame make
// none). Targets: 3 viewers <= 12 % of one core at 30 +/- 1 frames/s; no viewer <=
// 2 %.
//
// The floor of both, run alongside in the same five seconds: every picture the
// first viewer receives, decoded as it arrives, coded once more by OpenCV's encoder
// at the stream's quality on a thread of its own, only the coding timed
// (encode_floor_%core).
//
// BM_StreamerThreeClients: the time from a frame handed over (before its JPEG
// encoding) to its last byte at each client, and the CPU the process spends on
// encoding and streaming (targets: latency under 15 ms, CPU under 25% of one core).
// The reference is the same frames encoded the same way and written whole to three
// bare TCP sockets: the floor the streamer stands on.
// Run: bash scripts/with-brokers.sh build/h/bench/bench_hmi_mjpeg_stream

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
#include <limits>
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
#include "VelquoProcess.h"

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

    // The reader's thread, as the kernel counts it.
    int Task() const { return mTask; }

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
        mTask = static_cast<int>(gettid());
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
    std::atomic<int> mTask{0};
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

// The threads of a process.
std::set<int> Tasks(pid_t process)
{
    std::set<int> tasks;
    DIR* folder = opendir(("/proc/" + std::to_string(process) + "/task").c_str());
    while (dirent* entry = folder != nullptr ? readdir(folder) : nullptr)
    {
        if (entry->d_name[0] != '.')
            tasks.insert(std::atoi(entry->d_name));
    }
    if (folder != nullptr)
        closedir(folder);
    return tasks;
}

// CPU seconds and minor page faults of a set of threads of a process.
struct TaskUse
{
    double cpu = 0;
    long faults = 0;
};

TaskUse Use(pid_t process, const std::set<int>& tasks)
{
    TaskUse use;
    for (int task : tasks)
    {
        const std::string base = "/proc/" + std::to_string(process) + "/task/" + std::to_string(task);
        std::ifstream schedstat(base + "/schedstat");
        double ns = 0;
        if (schedstat >> ns)
            use.cpu += ns / 1e9;
        std::ifstream statFile(base + "/stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        // A thread that has ended meanwhile has no figures left.
        if (stat.rfind(')') == std::string::npos)
            continue;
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

// Asks for the stream once; true when its path answered with 200.
bool StreamAnswers(int port)
{
    hmitest::RawClient client(port);
    client.Send("GET /bgr HTTP/1.1\r\n\r\n");
    return client.ReadAtLeast(12, std::chrono::seconds(2)).substr(0, 12) == "HTTP/1.1 200";
}

// A viewer of the stream on the port, keeping the frames it receives.
std::unique_ptr<Reader> Viewer(int port)
{
    const int socket = Connect(port);
    const std::string request = "GET /bgr HTTP/1.1\r\nHost: bench\r\n\r\n";
    send(socket, request.data(), request.size(), MSG_NOSIGNAL);
    return std::make_unique<Reader>(socket, true);
}

// The floor of a stream, run beside it: each picture a viewer receives is
// decoded as it arrives and coded once more at the stream's quality by OpenCV's
// encoder, the plain way, on a thread of its own; only the coding is timed, by
// that thread's CPU clock. The decoded picture is the one the stream coded, up
// to what its JPEG lost.
class EncodeFloor
{
public:
    explicit EncodeFloor(Reader& viewer) : mViewer(viewer), mNext(viewer.Arrived()), mThread([this] { Run(); })
    {
        while (mTask == 0)
            std::this_thread::yield();
    }
    ~EncodeFloor() { Finish(mNext); }

    int Task() const { return mTask; }

    // Codes the pictures received up to the one before the end and stops.
    void Finish(size_t end)
    {
        mEnd = end;
        if (mThread.joinable())
            mThread.join();
    }

    double cpuSeconds = 0;
    size_t frames = 0;
    double kilobytes = 0;

private:
    void Run()
    {
        mTask = static_cast<int>(gettid());
        std::vector<uchar> bytes;
        while (mNext < mEnd)
        {
            const std::vector<std::string> arrived = mViewer.Frames(mNext, mEnd);
            if (arrived.empty())
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            mNext += arrived.size();
            for (const std::string& jpeg : arrived)
            {
                const cv::Mat picture = cv::imdecode(std::vector<uchar>(jpeg.begin(), jpeg.end()), cv::IMREAD_COLOR);
                const double cpu = ThreadCpuSeconds();
                cv::imencode(".jpg", picture, bytes, {cv::IMWRITE_JPEG_QUALITY, 90});
                cpuSeconds += ThreadCpuSeconds() - cpu;
                ++frames;
                kilobytes += static_cast<double>(jpeg.size()) / 1000;
            }
        }
    }

    Reader& mViewer;
    size_t mNext;
    std::atomic<size_t> mEnd{std::numeric_limits<size_t>::max()};
    std::atomic<int> mTask{0};
    std::thread mThread;
};

// What a stream costs over five seconds of its steady state and what its floor
// costs beside it (no floor without a viewer), in % of one core. The threads
// counted are those of the process that the function names when the measured
// time starts, the floor's left out.
struct StreamFigures
{
    double cpu = 0;
    double floor = 0;
    double framesPerSecond = 0;
    double faultsPerFrame = 0;
    double jpegKb = 0;
};

StreamFigures MeasureStream(benchmark::State& state, pid_t process, const std::function<std::set<int>()>& counted,
                            std::vector<std::unique_ptr<Reader>>& viewers)
{
    // The first frames make the buffers; the steady state is measured.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::unique_ptr<EncodeFloor> floor = viewers.empty() ? nullptr : std::make_unique<EncodeFloor>(*viewers[0]);
    const size_t arrivedBefore = viewers.empty() ? 0 : viewers[0]->Arrived();
    std::set<int> tasks = counted();
    if (floor != nullptr)
        tasks.erase(floor->Task());
    const TaskUse start = Use(process, tasks);
    const auto wallStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const TaskUse end = Use(process, tasks);
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    const size_t frames = viewers.empty() ? 0 : viewers[0]->Arrived() - arrivedBefore;
    state.SetIterationTime(wall);
    StreamFigures figures;
    figures.cpu = 100.0 * (end.cpu - start.cpu) / wall;
    figures.framesPerSecond = static_cast<double>(frames) / wall;
    figures.faultsPerFrame =
        frames > 0 ? static_cast<double>(end.faults - start.faults) / static_cast<double>(frames) : 0.0;
    if (floor != nullptr)
    {
        floor->Finish(arrivedBefore + frames);
        figures.floor = 100.0 * floor->cpuSeconds / wall;
        figures.jpegKb = floor->frames > 0 ? floor->kilobytes / static_cast<double>(floor->frames) : 0.0;
    }
    return figures;
}

void Report(benchmark::State& state, const StreamFigures& figures, double cost)
{
    state.counters["cpu_%core"] = figures.cpu;
    state.counters["frames_per_s"] = figures.framesPerSecond;
    state.counters["faults_per_frame"] = figures.faultsPerFrame;
    if (figures.floor <= 0)
        return;
    state.counters["encode_floor_%core"] = figures.floor;
    state.counters["ratio_to_floor"] = cost / figures.floor;
    state.counters["jpeg_kB"] = figures.jpegKb;
}

// The pages stream on their fixed ports: the tests' machine-wide lock keeps a test
// run beside the benchmark from finding them taken. Taken once for the process,
// which holds it to its end.
void TakeStreamPortLock()
{
    static vqxtest::StreamPortLock lock;
    static const bool taken = (lock.SetUp(), true);
    (void)taken;
}

// The production page, built once on the simulated machine side of the page tests,
// its camera answering as the simulated one, shown on the panel.
struct ProductionLoop
{
    ProductionLoop()
    {
        TakeStreamPortLock();
        pagetest::MachineSide& side = pagetest::Machine();
        NCamera* camera = side.machine->mMachineParts->GetCamera();
        if (camera == nullptr)
            throw std::runtime_error("no camera part");
        camera->mRevision.SetValue("Simulated");
        // In simulation the loop runs at 30 frames a second.
        side.machine->mMachineParts->mSimulationMode.SetValue(true);
        side.interface->CurrentPage.SetValue("production");
        machineSide = Tasks(getpid());
        page = std::make_unique<PageProduction>(side.machine, side.status, side.interface);
        page->Resume();
        while (!StreamAnswers(PageProduction::kStreamPort))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    ~ProductionLoop() { page->StopAndJoin(); }

    // The threads of the machine the page stands on, there before the page.
    std::set<int> machineSide;
    std::unique_ptr<PageProduction> page;
};

// The running program: Velquo in simulation in a working folder of its own on the
// run's brokers, at the end of its start-up with the production page shown, and
// one viewer. Counted: every thread of the program. It runs before the page of
// this process below takes the stream's port for the rest of the run.
void BM_VelquoOneViewer(benchmark::State& state)
{
    const char* host = std::getenv("VQX_TEST_AMQP_HOST");
    const char* port = std::getenv("VQX_TEST_AMQP_PORT");
    if (host == nullptr || port == nullptr)
    {
        state.SkipWithError("VQX_TEST_AMQP_HOST/PORT not set: run through scripts/with-brokers.sh");
        return;
    }
    setenv("UXWIRE_AMQP_URL", (std::string("amqp://") + host + ":" + port + "/").c_str(), 1);
    TakeStreamPortLock();
    velquotest::WorkingFolder folder;
    {
        // The factory process data restored first, so that the start does not stop
        // on its question.
        velquotest::Velquo restore(folder, {"--cmd"});
        restore.Type("0\n");
        restore.CloseInput();
        restore.Finish();
    }
    velquotest::Velquo velquo(folder, {});
    if (!velquotest::WaitUntil([] { return StreamAnswers(PageProduction::kStreamPort); }))
    {
        state.SkipWithError("Velquo did not stream the production page");
        return;
    }
    const auto program = [&] { return Tasks(velquo.Pid()); };
    for (auto _ : state)
    {
        // The program's own cost first, for the same time, with nobody watching.
        std::vector<std::unique_ptr<Reader>> none;
        const StreamFigures idle = MeasureStream(state, velquo.Pid(), program, none);
        std::vector<std::unique_ptr<Reader>> viewers;
        viewers.push_back(Viewer(PageProduction::kStreamPort));
        const StreamFigures watched = MeasureStream(state, velquo.Pid(), program, viewers);
        Report(state, watched, watched.cpu - idle.cpu);
        state.counters["idle_cpu_%core"] = idle.cpu;
        state.counters["stream_cpu_%core"] = watched.cpu - idle.cpu;
        state.counters["target_ratio"] = 1.3;
    }
    velquo.Signal(SIGTERM);
    velquo.Finish();
}
BENCHMARK(BM_VelquoOneViewer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Counted: every thread of this process that came with the page or after it but
// the benchmark's own (the viewers and the floor): the overlay renderers, the page
// thread, the streamer's listener and workers, and any worker pool that a call of
// the loop starts. The machine's threads, which were there before, are left out.
void BM_ProductionPageLoop(benchmark::State& state)
{
    static ProductionLoop production;
    const int viewers = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<Reader>> readers;
        for (int i = 0; i < viewers; ++i)
            readers.push_back(Viewer(PageProduction::kStreamPort));
        const int self = static_cast<int>(gettid());
        const StreamFigures figures = MeasureStream(
            state, getpid(),
            [&] {
                std::set<int> tasks;
                for (int task : Tasks(getpid()))
                    if (production.machineSide.count(task) == 0 && task != self)
                        tasks.insert(task);
                for (const auto& reader : readers)
                    tasks.erase(reader->Task());
                return tasks;
            },
            readers);
        Report(state, figures, figures.cpu);
        state.counters["target_%core"] = viewers > 0 ? 12 : 2;
    }
}
BENCHMARK(BM_ProductionPageLoop)->Arg(0)->Arg(3)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
