#include "NSimulator.h"

#include <chrono>
#include <thread>

#include "NSemaphoreLock.h"
#include "NSimulatorCommand.h"

namespace
{
const auto kIdlePause = std::chrono::milliseconds(100);
}

NSimulator::NSimulator() : NThread(this, 1, "Simulator"), mListLock("SimulatorListLock", 1, 1), mStop(false) {}

NSimulator::~NSimulator()
{
    Stop();
    NSemaphoreLock lock(mListLock);
    for (NSimulatorCommand* command : mEntries)
        delete command;
    mEntries.clear();
}

void NSimulator::Stop()
{
    mStop = true;
    {
        // Under the lock, so that a Schedule does not start the thread meanwhile.
        NSemaphoreLock lock(mListLock);
        if (!IsResumed())
            return;
    }
    WaitUntilEnded();
}

void NSimulator::Execute()
{
    while (!mStop)
    {
        // The first entry due, past any that are not: a later entry with a shorter
        // delay may go first.
        NSimulatorCommand* due = nullptr;
        bool run = false;
        {
            NSemaphoreLock lock(mListLock);
            const std::uint64_t now = NThread::GetTickMs();
            for (NSimulatorCommand* command : mEntries)
            {
                // A finished entry goes without being run.
                run = !command->IsFinished() && command->IsDue(now);
                if (run || command->IsFinished())
                {
                    due = command;
                    break;
                }
            }
        }
        if (due == nullptr)
        {
            std::this_thread::sleep_for(kIdlePause);
            continue;
        }
        // Run outside the lock: the entry's observers may schedule further entries.
        if (run)
            due->Execute();
        NSemaphoreLock lock(mListLock);
        mEntries.remove(due);
        delete due;
    }
}

void NSimulator::Schedule(NSimulatorCommand* command)
{
    NSemaphoreLock lock(mListLock);
    if (!IsResumed() && !mStop)
        Resume();
    mEntries.push_back(command);
}
