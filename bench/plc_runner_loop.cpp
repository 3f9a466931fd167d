// The I/O controller's 10 ms loop with every machine of its assembly on the
// simulated motion board, the full test cycling chuck and light, for 10 s:
// period and jitter (|period - 10 ms|: median, p99, max). Beside it, the
// reference: a bare loop that sleeps to the next 10 ms with clock_nanosleep on
// the same machine for the same time. The target is a p99 jitter within 1 ms of
// the bare loop's (p99_excess_us below 1000).
//
//   build/dev/bench/bench_plc_runner_loop

#include "sim/SimulatedI2cBus.h"
#include "sim/SimulatedMotionBoard.h"
#include "sim/SimulatedNetworkLedLines.h"

#include "stateMachine/StateMachine.h"
#include "system/vqx/System_VQX.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr auto kPeriod = std::chrono::milliseconds(10);
constexpr auto kDuration = std::chrono::seconds(10);

// Notes the start of every loop: the runner calls it first at level 0.
class LoopProbe : public StateMachine
{
public:
    LoopProbe() : StateMachine("loopProbe") {}
    void ExecuteState(int level) override
    {
        if (level == LEVEL_IO_READ)
            mStarts.push_back(Clock::now());
        if (IsRequestedStateIs(STATE_STOP))
            SetCurrentState(STATE_STOP);
    }
    std::vector<Clock::time_point> mStarts;
};

struct Jitter
{
    double periodMs = 0;
    double medianUs = 0;
    double p99Us = 0;
    double maxUs = 0;
};

Jitter Measure(const std::vector<Clock::time_point>& starts)
{
    std::vector<double> jitterUs;
    for (size_t i = 1; i < starts.size(); ++i)
    {
        const double periodUs = std::chrono::duration<double, std::micro>(starts[i] - starts[i - 1]).count();
        jitterUs.push_back(std::abs(periodUs - 10000.0));
    }
    Jitter result;
    if (jitterUs.empty())
        return result;
    result.periodMs =
        std::chrono::duration<double, std::milli>(starts.back() - starts.front()).count() / (starts.size() - 1);
    std::sort(jitterUs.begin(), jitterUs.end());
    result.medianUs = jitterUs[jitterUs.size() / 2];
    result.p99Us = jitterUs[jitterUs.size() * 99 / 100];
    result.maxUs = jitterUs.back();
    return result;
}

std::vector<Clock::time_point> BareLoop()
{
    std::vector<Clock::time_point> starts;
    const auto end = Clock::now() + kDuration;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (Clock::now() < end)
    {
        starts.push_back(Clock::now());
        next.tv_nsec += 10000000;
        if (next.tv_nsec >= 1000000000)
        {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    return starts;
}

std::vector<Clock::time_point> RunnerLoop()
{
    vqxsim::SimulatedI2cBus bus;
    vqxsim::SimulatedMotionBoard board(bus, {});
    // The client is built but never started: the loop alone is measured.
    System_VQX system("tcp://127.0.0.1:1", &bus, std::make_unique<vqxsim::SimulatedNetworkLedLines>(), "bench");
    LoopProbe probe;
    system.GetIoSystem()->AddProgram(&probe);
    system.GetFullTest()->SetRequestedState(FullTest::STATE_RUN);
    std::thread stopper([&] {
        std::this_thread::sleep_for(kDuration);
        system.GetIoSystem()->GetRunner()->Stop();
    });
    system.GetIoSystem()->Run();
    stopper.join();
    return probe.mStarts;
}

void Report(benchmark::State& state, const char* prefix, const Jitter& jitter)
{
    const std::string name(prefix);
    state.counters[name + "_period_ms"] = jitter.periodMs;
    state.counters[name + "_jitter_median_us"] = jitter.medianUs;
    state.counters[name + "_jitter_p99_us"] = jitter.p99Us;
    state.counters[name + "_jitter_max_us"] = jitter.maxUs;
}

void BM_RunnerLoopJitter(benchmark::State& state)
{
    Jitter bare, runner;
    for (auto _ : state)
    {
        bare = Measure(BareLoop());
        runner = Measure(RunnerLoop());
    }
    Report(state, "bare", bare);
    Report(state, "runner", runner);
    state.counters["p99_excess_us"] = runner.p99Us - bare.p99Us;
}
BENCHMARK(BM_RunnerLoopJitter)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
