#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "NBoolParam.h"
#include "NWException.h"

// Worker thread on a standard thread object. Resume starts Execute, or stops and
// joins a previous run first. Execute must poll mStopThread and return soon after
// it is set, and must catch its own errors: nothing catches them here.
class NThreadNew
{
public:
    explicit NThreadNew(std::string name);
    virtual ~NThreadNew();

    NThreadNew(const NThreadNew&) = delete;
    NThreadNew& operator=(const NThreadNew&) = delete;

    virtual void Execute() = 0;

    void Resume();

private:
    std::unique_ptr<std::thread> mThread;

protected:
    // Sets the stop flag and joins a running Execute. The base destructor does this
    // too, but only after a subclass's members are gone: a subclass whose Execute
    // uses its members calls it from its own destructor.
    void StopAndJoin();

    std::string mThreadName;
    std::atomic<bool> mStopThread;

public:
    // Never set by the base; subclasses that catch their own errors may keep them here.
    NBoolParam mErrorFlag;
    NUtils::NWException mLastError;
};
