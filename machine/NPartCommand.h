#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "NBoolParam.h"
#include "NLogSource.h"
#include "NObserver.h"
#include "NWClassID.h"
#include "NWException.h"
#include "NWLanguageDefinition.h"
#include "NWStringID.h"
#include "NWStringVar.h"

// Texts of the errors every command raises with its own ids.
class NPartCommand_Language : public NUtils::NWLanguageDefinition
{
public:
    NPartCommand_Language();
    void DefineText() override;
};

// One action of a machine part with the life every action shares: checks, the
// action itself, an optional wait for the part's end state with a time-out, stop
// handling, and errors wrapped in the command's own message ids. Callers start an
// action only through Do. The command observes its running parameter, and the
// part's creator subscribes it to the part parameter its end state depends on, so
// that every change re-evaluates done and can-do on the notifying thread.
class NPartCommand : public NObserver
{
public:
    // The command id comes from the owning part's text table; the log name is the
    // part's UID.
    NPartCommand(const NUtils::NWStringID& commandId, const std::string& logName);

    // Re-evaluates done and can-do, whatever changed.
    void UpdateObserver(NObservable* subject, void* data) override;
    ~NPartCommand() override;

    // Runs the checks and starts the action; with wait, returns once the part is
    // in the end state. Failures are NWExceptions with the do-error id; a stop
    // without a cause raises NCycleStopException.
    virtual void Do(bool wait);
    virtual void WaitIsDone();
    virtual void CheckIsNotRunning();
    virtual void CheckMachineStop();
    // Starts the action and returns at once.
    virtual void ExecuteCommand() = 0;
    virtual bool IsDone();
    virtual void InitIfNeeded() = 0;
    virtual void PostExecution() = 0;
    // Returns when the end state holds, otherwise throws the not-done id.
    virtual void CheckIsDone() = 0;
    virtual void CheckPrecondition() = 0;
    virtual int GetTimeoutValueMS() = 0;
    // Ends an action that is still under way: called by Stop, and when a wait
    // failed, so that no action goes on after its command has given up on it. A
    // stop during a wait may call it twice.
    virtual void ExecuteStop() = 0;
    virtual std::string GetParentPartName();
    virtual NUtils::NWStringVar GetErrorStringVar();
    virtual NUtils::NWStringID GetDoError() = 0;
    virtual NUtils::NWStringID GetTimeoutError() = 0;

    // Marks the stop (with its cause, not owned, which may be null) and ends a
    // running action. Every later Do and wait fails until ClearStopRequest.
    void Stop(NUtils::NWException* cause);
    // Ends a stop: clears the flag, the cause and the running state and
    // re-evaluates done and can-do.
    void ClearStopRequest();
    // Sets the initial done and can-do values; called once by the creator.
    void Update();
    void UpdateIsDone();
    void UpdateCanDo();
    void CheckMainPowerLine();
    // "<" + the English text of the command id on one line + ">".
    std::string GetLogName() const;

    const NUtils::NWStringID& GetCommandId() const { return mCommandId; }
    bool IsStopRequested() const { return mStopRequested; }

    void SetRunEvenIfDone(bool runEvenIfDone) { mRunEvenIfDone = runEvenIfDone; }
    void SetForce(bool force) { mForce = force; }
    void SetCheckPower(bool checkPower) { mCheckPower = checkPower; }
    void SetHardwareStop(bool hardwareStop) { mHardwareStop = hardwareStop; }
    bool IsHardwareStop() const { return mHardwareStop; }
    // The part's main power line, which the command then follows; not owned. Null
    // when the part has none.
    void SetPowerParam(NBoolParam* power);

    // Whether Do would pass its checks now, for the panel.
    NBoolParam mCanDo;
    // Whether the part is in the command's end state.
    NBoolParam mDone;
    // From the start of an action until its end state is seen or it fails or stops.
    NBoolParam mRunning;

protected:
    // The owner of the framework's own ids.
    const NUtils::NWClassID mTextOwner;

private:
    // Calls ExecuteStop, logging what it raises.
    void RunExecuteStop();
    // Wakes a wait so that it looks at the done and stop flags at once.
    void WakeWait();
    NUtils::NWStringID OwnId(const char* id) const;

    std::atomic<bool> mRunEvenIfDone;
    std::atomic<bool> mForce;
    // The cause is stored before the flag is raised; a wait on another thread
    // reads the flag, then the cause.
    std::atomic<bool> mStopRequested;
    std::atomic<NUtils::NWException*> mStopCause;
    NBoolParam* mPowerParam;
    std::atomic<bool> mCheckPower;
    bool mHardwareStop;
    std::uint64_t mStartTick;
    NUtils::NWStringID mCommandId;
    NLogSource mLogSource;

    std::mutex mWaitLock;
    std::condition_variable mWaitSignal;
};
