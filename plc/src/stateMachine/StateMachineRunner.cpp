/*
 * Paces the registered machines on the thread that calls Run until each of them reports "STOP". A
 * pass turns a pending stop flag into "STOP" requests, walks the machines through the levels, then
 * sleeps until the period's deadline. Stop only sets that flag, which a remote change can set too,
 * so shutdown happens inside the loop and takes as many passes as the machines need.
 */
#include "stateMachine/StateMachineRunner.h"

#include "stateMachine/Timer.h"

#include <algorithm>
#include <chrono>
#include <syslog.h>

namespace
{
constexpr int kLoopsPerMeasurement = 100;
// Five periods: the loop is far behind when its average exceeds this.
constexpr double kSlowLoopMs = 50.0;
} // namespace

StateMachineRunner::StateMachineRunner(const std::string& name, unsigned int loopTimeMs)
    : DataGroup(name), mStop("stopRequested", false), mState("currentState", "RUNNING"),
      mActualLoopTime("loopTimeMs-measured", 0), mLoopTimeMs("loopTimeMs", static_cast<int>(loopTimeMs)),
      mSlowWarning("slowWarning", ""), mSemVersion("SemVersion", "1.4.0-0"), mBuildVersion("Version", "1.4.0.0")
{
    mStop.ListenToRemoteChanges(true);
    for (DataValue* value : std::vector<DataValue*>{&mStop, &mState, &mActualLoopTime, &mLoopTimeMs, &mSlowWarning,
                                                    &mSemVersion, &mBuildVersion})
        AddValue(value);
}

void StateMachineRunner::AddStateMachine(StateMachine* machine)
{
    mMachines.push_back(machine);
}

void StateMachineRunner::Run()
{
    using Clock = std::chrono::steady_clock;
    auto measureStart = Clock::now();
    int loops = 0;
    // A fresh timer has its deadline at now, so the first pass is not held up; the period applies
    // from the first AdvanceTimer on.
    Timer pace;
    while (!AreAllMachinesStopped())
    {
        if (mStop.Get())
        {
            syslog(LOG_INFO, "STOP requested");
            // Repeated on every pass while the flag is set, so a peer's later request cannot keep
            // a machine running.
            StopMachines();
        }
        ExecuteStates();

        if (++loops == kLoopsPerMeasurement)
        {
            const auto now = Clock::now();
            const double averageMs =
                std::chrono::duration<double, std::milli>(now - measureStart).count() / kLoopsPerMeasurement;
            // The average covers 100 passes including their sleep: 1000 ms in total gives 10 ms,
            // while 6000 ms gives 60 ms and is logged as too slow.
            mActualLoopTime.Set(averageMs);
            if (averageMs > kSlowLoopMs)
                syslog(LOG_ERR, "Actual loop time too high!!! %0.3fms\r\n", averageMs);
            loops = 0;
            measureStart = now;
        }

        // Sleep first, then advance: advancing earlier would move the deadline this pass still has
        // to wait for.
        pace.SleepUntilTimedOut();
        pace.AdvanceTimer(mLoopTimeMs.Get());
    }
}

void StateMachineRunner::ExecuteStates()
{
    // The level is the outer loop, so all machines have finished reading inputs before the first
    // one updates its state, and all states are settled before outputs are written.
    for (int level = 0; level < StateMachine::LEVEL_MAX; ++level)
        for (StateMachine* machine : mMachines)
            machine->TryExecuteState(level);
}

void StateMachineRunner::StopMachines()
{
    for (StateMachine* machine : mMachines)
        machine->SetRequestedState(StateMachine::STATE_STOP);
}

bool StateMachineRunner::AreAllMachinesStopped() const
{
    return std::all_of(mMachines.begin(), mMachines.end(),
                       [](const StateMachine* machine) { return machine->IsCurrentStateIs(StateMachine::STATE_STOP); });
}

void StateMachineRunner::Stop()
{
    mStop.Set(true);
}
