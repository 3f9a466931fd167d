#include "NDynamicSetupSystem.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <exception>
#include <mutex>

#include "NDynamicSetupFile.h"

NDynamicSetupSystem* NDynamicSetupSystem::mSetupSys = nullptr;

namespace
{
std::mutex gCreateLock;

void SleepMs(long ms)
{
    timespec rest{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR)
    {
    }
}
} // namespace

NDynamicSetupSystem::NDynamicSetupSystem()
    : NThread(this, 2, "NDynamicSetupSystem"), mEnabled(true), mStop(false), mRunning(false), mFiles(),
      mLock("SetupSystemV2", 1, 1), mEnded(false)
{
}

NDynamicSetupSystem::~NDynamicSetupSystem()
{
    mStop = true;
    // The loop must have ended before the members go, also when the thread was
    // never resumed (it then runs just long enough to see the flag).
    Resume();
    while (!mEnded)
        SleepMs(10);
}

NDynamicSetupSystem* NDynamicSetupSystem::GetSetup()
{
    std::lock_guard<std::mutex> lock(gCreateLock);
    if (mSetupSys == nullptr)
        mSetupSys = new NDynamicSetupSystem();
    return mSetupSys;
}

void NDynamicSetupSystem::Add(NDynamicSetupFile* file)
{
    NDynamicSetupSystem* setup = GetSetup();
    setup->mLock.P();
    setup->mFiles.push_back(file);
    setup->mLock.V();
}

void NDynamicSetupSystem::Remove(NDynamicSetupFile* file)
{
    NDynamicSetupSystem* setup = GetSetup();
    setup->mLock.P();
    const auto found = std::find(setup->mFiles.begin(), setup->mFiles.end(), file);
    if (found != setup->mFiles.end())
        setup->mFiles.erase(found);
    setup->mLock.V();
}

void NDynamicSetupSystem::Execute()
{
    while (!mStop)
    {
        mRunning = true;
        for (int step = 0; step < 100 && !mStop; ++step)
            SleepMs(10);
        if (!mEnabled || mStop)
            continue;
        mLock.P();
        try
        {
            for (NDynamicSetupFile* file : mFiles)
                file->Save(true);
        }
        catch (const std::exception&)
        {
            // Ends this round only; the next one starts a second later.
        }
        mLock.V();
    }
    mRunning = false;
    mEnded = true;
}
