/*
 * Runs a background loop that saves the registered files in rounds with a pause of about a second
 * between them. Add and Remove change the list under the lock that a round holds, so either call
 * can block until the round in progress is over. Shutdown works through flags: mStop makes the
 * loop leave, and mRunning shows StopAndDelete when it has left.
 */
#include "NDynamicSetupSystem.h"

#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "NDynamicSetupFile.h"
#include "NSemaphoreLock.h"

NDynamicSetupSystem* NDynamicSetupSystem::mSetupSys = nullptr;

namespace
{
std::mutex gCreateLock;

void SleepMs(long ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
} // namespace

NDynamicSetupSystem::NDynamicSetupSystem()
    : NThread(this, 2, "NDynamicSetupSystem"), mEnabled(true), mStop(false), mRunning(false), mFiles(),
      mLock("SetupSystemV2", 1, 1)
{
}

NDynamicSetupSystem::~NDynamicSetupSystem()
{
    mStop = true;
    // The loop must have ended before the members go, also when the thread was
    // never resumed (it then runs just long enough to see the flag).
    Resume();
    WaitUntilEnded();
}

NDynamicSetupSystem* NDynamicSetupSystem::GetSetup()
{
    std::lock_guard<std::mutex> lock(gCreateLock);
    if (mSetupSys == nullptr)
        mSetupSys = new NDynamicSetupSystem();
    return mSetupSys;
}

void NDynamicSetupSystem::StopAndDelete()
{
    std::lock_guard<std::mutex> lock(gCreateLock);
    if (mSetupSys == nullptr)
        return;
    mSetupSys->mStop = true;
    while (mSetupSys->mRunning)
        SleepMs(100);
    delete mSetupSys;
    mSetupSys = nullptr;
}

void NDynamicSetupSystem::Add(NDynamicSetupFile* file)
{
    NDynamicSetupSystem* setup = GetSetup();
    NSemaphoreLock lock(setup->mLock);
    setup->mFiles.push_back(file);
}

void NDynamicSetupSystem::Remove(NDynamicSetupFile* file)
{
    NDynamicSetupSystem* setup = GetSetup();
    NSemaphoreLock lock(setup->mLock);
    const auto found = std::find(setup->mFiles.begin(), setup->mFiles.end(), file);
    if (found != setup->mFiles.end())
        setup->mFiles.erase(found);
}

void NDynamicSetupSystem::Execute()
{
    while (!mStop)
    {
        mRunning = true;
        // The pause is 100 steps of 10 ms, so that a raised mStop is noticed after about one step
        // rather than a full second.
        for (int step = 0; step < 100 && !mStop; ++step)
            SleepMs(10);
        // While disabled, the thread goes straight into the next pause without taking the lock;
        // with mStop set, the loop condition ends it.
        if (!mEnabled || mStop)
            continue;
        NSemaphoreLock lock(mLock);
        try
        {
            for (NDynamicSetupFile* file : mFiles)
                file->Save(true);
        }
        catch (abi::__forced_unwind&)
        {
            // Thread cancellation in glibc unwinds the stack with this exception. It has to be
            // passed on, because swallowing it in the handler below would abort the process.
            throw;
        }
        catch (...)
        {
            // Ends this round only, whatever was thrown; the next one starts a
            // second later.
        }
    }
    mRunning = false;
}
