#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Cycle_types.h"
#include "NBoolParam.h"
#include "NObserver.h"
#include "NUIDoubleParam.h"
#include "NUxBool.h"
#include "NUxDouble.h"
#include "NUxInteger.h"
#include "NUxString.h"

class NBlockerCycleStatus;

// The cycle control block of the cycle message page: start, pause, resume and stop
// buttons that write their command text into the system command value, the
// cycle's progress, its error text and a recut and an error alarm. Bound to the
// cycle status, it runs a ticker that advances the elapsed time once per period
// while the cycle is not paused; without a status it is a static block under
// fixed URIs.
class NUxCycleControl : public UxCycleControl, public NObserver
{
public:
    // The ticker's period is one second; tests drive AdvanceTime themselves.
    NUxCycleControl(NBlockerCycleStatus* status, std::string base, std::string commandUri,
                    std::chrono::milliseconds period = std::chrono::seconds(1));
    ~NUxCycleControl() override;

    NUxCycleControl(const NUxCycleControl&) = delete;
    NUxCycleControl& operator=(const NUxCycleControl&) = delete;

    // A change of the estimated or the elapsed time recomputes the progress.
    void UpdateObserver(NObservable* source, void* data) override;

    // One pass of the ticker: the elapsed time moves on by one unless the cycle is
    // paused; an estimate it has run past becomes 0, and with no estimate the
    // elapsed time goes back to 0.
    void AdvanceTime();

private:
    static void TimeThread(NUxCycleControl* control, std::atomic<bool>& stop);
    void BuildCommands(bool withStatus);

    std::unique_ptr<std::thread> mTicker;
    std::atomic<bool> mStop;
    std::chrono::milliseconds mPeriod;
    // Wakes the ticker at once when the control goes.
    std::mutex mTickerLock;
    std::condition_variable mTickerWake;
    NBlockerCycleStatus* mStatus;
    NUIDoubleParam mProgress;
    std::string mBaseURI;
    std::string mCommandURI;
    NBoolParam HideRecut;
    std::unique_ptr<NUxBool> mHideRecutBinding;
    NBoolParam HideError;
    std::unique_ptr<NUxBool> mHideErrorBinding;
    NBoolParam PauseBtnVisible;
    NBoolParam ResumeBtnVisible;
    NUxString mName;
    NUxString mStatusText;
    NUxInteger mElapsed;
    NUxInteger mEstimated;
    NUxDouble mProgressBinding;
    NUxString mErrorText;
    NUxBool mCanBeStopped;
    NUxBool mCanBeStarted;
    NUxBool mCanBeResumed;
    NUxBool mPauseActive;
    NUxBool mPauseVisible;
    NUxBool mResumeVisible;
};
