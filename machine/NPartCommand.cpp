/*
 * Runs one action of a part from its start to its end state and reports failures as exceptions. Do
 * makes the checks, calls ExecuteCommand and may wait in WaitIsDone; the end state is found by
 * CheckIsDone, which throws while it is not reached. Observed parameters call UpdateObserver,
 * which refreshes mDone and mCanDo and wakes the waiting thread once the action is done. Stop may
 * come from another thread and leaves a request that makes every later Do fail until
 * ClearStopRequest.
 */
#include "NPartCommand.h"

#include <algorithm>
#include <chrono>

#include "NCycleStopException.h"
#include "NLog.h"
#include "NMachineInitException.h"
#include "NThread.h"
#include "NWStringIdVar.h"
#include "NWTranslator.h"

namespace
{
const int kWaitPollMs = 100;

std::string English(const NUtils::NWException& exception)
{
    return exception.GetStringTranslated(NUtils::NWTranslator::LANG_EN);
}
} // namespace

NPartCommand_Language::NPartCommand_Language() : NWLanguageDefinition("VQX", "NPartCommand") {}

void NPartCommand_Language::DefineText()
{
    SetText("ERR_NO_INIT", "The module requires a reset before operating.");
    SetText("ERR_STOP_REQUESTED", "STOP has been requested.");
    SetText("ERR_MACHINE_EXCEPTION", "The machine had to stop because of a hardware error.");
    SetText("ERR_RUNNING", "Function already running. Function call aborted.");
    SetText("ERR_PART_NOT_POWERED", "Part not electricaly powered.");
}

NPartCommand::NPartCommand(const NUtils::NWStringID& commandId, const std::string& logName)
    : mTextOwner("VQX", "NPartCommand"), mRunEvenIfDone(false), mForce(false), mStopRequested(false),
      mStopCause(nullptr), mPowerParam(nullptr), mCheckPower(true), mHardwareStop(false), mStartTick(0),
      mCommandId(commandId), mLogSource(logName)
{
    NPartCommand_Language texts;
    texts.LoadText();
    mRunning.AddObserver(this);
}

NPartCommand::~NPartCommand()
{
    // The power parameter is not owned and may outlive the command, so it must not keep this
    // observer.
    mRunning.RemoveObserver(this);
    if (mPowerParam != nullptr)
        mPowerParam->RemoveObserver(this);
}

void NPartCommand::SetPowerParam(NBoolParam* power)
{
    if (mPowerParam != nullptr)
        mPowerParam->RemoveObserver(this);
    mPowerParam = power;
    if (mPowerParam != nullptr)
        mPowerParam->AddObserver(this);
}

void NPartCommand::UpdateObserver(NObservable*, void*)
{
    UpdateIsDone();
    UpdateCanDo();
}

void NPartCommand::Update()
{
    // The order counts: UpdateCanDo reads the done state that UpdateIsDone has just set.
    UpdateIsDone();
    UpdateCanDo();
}

// The stop, running and initialisation steps apply even when forced; mForce skips only the
// precondition and the already-done shortcut. Without waiting, mRunning stays set after the return
// until the end state is seen or a stop clears it.
void NPartCommand::Do(bool wait)
{
    const std::string name = GetLogName();
    try
    {
        NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_INFO, "Start executing: %s", name.c_str());
        mStartTick = NThread::GetTickMs();
        CheckMachineStop();
        CheckIsNotRunning();
        InitIfNeeded();
        if (!mForce)
            CheckPrecondition();
        if (!mRunEvenIfDone && !mForce && IsDone())
        {
            NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_WARNING, "Nothing to do for: %s", name.c_str());
            return;
        }
        mRunning.SetValue(true);
        ExecuteCommand();
        if (wait)
            WaitIsDone();
    }
    catch (const NCycleStopException&)
    {
        mRunning.SetValue(false);
        NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_NOTICE, "Stop requested during execution of: %s",
                  name.c_str());
        throw;
    }
    catch (const NMachineInitException&)
    {
        // This type derives from NWException, so it needs its own handler ahead of the general
        // one, which would wrap it and lose the type.
        mRunning.SetValue(false);
        NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_NOTICE, "Machine Init Exception during execution of: %s",
                  name.c_str());
        throw;
    }
    catch (const NUtils::NWException& e)
    {
        mRunning.SetValue(false);
        const NUtils::NWException error(e, NUtils::NWStringIdVar(GetDoError(), GetErrorStringVar()));
        NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_ERROR, "Error while executing: %s with error\n%s",
                  name.c_str(), English(error).c_str());
        throw error;
    }
}

// A timeout of 250 ms gives pauses of 100, 100 and 50 ms; zero or less skips the wait and leaves a
// single check.
void NPartCommand::WaitIsDone()
{
    const std::uint64_t waitStart = NThread::GetTickMs();
    const int timeoutMs = GetTimeoutValueMS();
    const std::string name = GetLogName();
    try
    {
        for (;;)
        {
            const std::uint64_t elapsed = NThread::GetTickMs() - waitStart;
            if (elapsed >= static_cast<std::uint64_t>(std::max(timeoutMs, 0)) || mDone.GetValue() || mStopRequested)
                break;
            // Polls at least every 100 ms, and at once when the end state is seen
            // or a stop arrives.
            const std::uint64_t left = static_cast<std::uint64_t>(timeoutMs) - elapsed;
            const auto pause = std::chrono::milliseconds(std::min<std::uint64_t>(kWaitPollMs, left));
            std::unique_lock<std::mutex> lock(mWaitLock);
            mWaitSignal.wait_for(lock, pause, [this] { return mDone.GetValue() || mStopRequested.load(); });
        }
        // The stop is tested before the end state, so it wins when both hold. CheckIsDone is asked
        // afresh, and on a timeout its exception says why the action is not done.
        CheckMachineStop();
        CheckIsDone();
        PostExecution();
    }
    catch (const NCycleStopException&)
    {
        mRunning.SetValue(false);
        // Stop runs ExecuteStop too if it still finds the command running, so ExecuteStop may be
        // called twice for one stop.
        RunExecuteStop();
        NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_NOTICE, "Stop requested while waiting for execution of: %s",
                  name.c_str());
        throw;
    }
    catch (const NUtils::NWException& e)
    {
        mRunning.SetValue(false);
        // The part may still be moving towards an end state nobody waits for any
        // more. A stop ends the action too, but may find this wait already over.
        RunExecuteStop();
        const NUtils::NWException error(e, NUtils::NWStringIdVar(GetTimeoutError(), GetErrorStringVar()));
        NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_ERROR,
                  "Error while waiting for executing of: %s with error\n%s", name.c_str(), English(error).c_str());
        throw error;
    }
    mRunning.SetValue(false);
    const std::uint64_t now = NThread::GetTickMs();
    NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_INFO,
              "Finished waiting for execution of: %s after: %d  or %d mSec", name.c_str(),
              static_cast<int>(now - waitStart), static_cast<int>(now - mStartTick));
}

void NPartCommand::CheckIsNotRunning()
{
    if (mRunning.GetValue())
        throw NUtils::NWException(OwnId("ERR_RUNNING"));
}

void NPartCommand::CheckMachineStop()
{
    if (!mStopRequested)
        return;
    // The cause is only pointed to, so it must stay alive until ClearStopRequest. A stop without
    // one is an ordinary NCycleStopException; with one, the cause is wrapped as a hardware error.
    NUtils::NWException* cause = mStopCause.load();
    if (cause == nullptr)
        throw NCycleStopException();
    throw NUtils::NWException(*cause, NUtils::NWStringIdVar(OwnId("ERR_MACHINE_EXCEPTION"), NUtils::NWStringVar()));
}

bool NPartCommand::IsDone()
{
    return mDone.GetValue();
}

std::string NPartCommand::GetParentPartName()
{
    return "NPart";
}

NUtils::NWStringVar NPartCommand::GetErrorStringVar()
{
    return NUtils::NWStringVar();
}

void NPartCommand::Stop(NUtils::NWException* cause)
{
    // Stored before the flag, so a thread that sees the request also sees its cause.
    mStopCause = cause;
    mStopRequested = true;
    WakeWait();
    // An action that has already reached its end state drops mRunning here and is not stopped
    // below.
    UpdateIsDone();
    UpdateCanDo();
    if (!mRunning.GetValue())
        return;
    NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_DEBUG, "Stopping running command: %s.", GetLogName().c_str());
    RunExecuteStop();
    mRunning.SetValue(false);
}

void NPartCommand::ClearStopRequest()
{
    mStopRequested = false;
    mStopCause = nullptr;
    mRunning.SetValue(false);
    UpdateIsDone();
    UpdateCanDo();
}

// CheckIsDone reports by exception, and whatever it throws just means not done.
void NPartCommand::UpdateIsDone()
{
    try
    {
        CheckIsDone();
    }
    catch (...)
    {
        mDone.SetValue(false);
        return;
    }
    // Set before the wake-up, since the waiter tests mDone.
    mDone.SetValue(true);
    WakeWait();
    mRunning.SetValue(false);
}

void NPartCommand::UpdateCanDo()
{
    // An exception from one of these checks means no; the reason itself is not kept.
    try
    {
        CheckMachineStop();
        CheckIsNotRunning();
        CheckPrecondition();
        if (mCheckPower)
            CheckMainPowerLine();
    }
    catch (...)
    {
        mCanDo.SetValue(false);
        return;
    }
    // A done command can be run again only when forced or marked to run even if done.
    mCanDo.SetValue(!IsDone() || mForce || mRunEvenIfDone);
}

void NPartCommand::CheckMainPowerLine()
{
    // Without a power parameter the check passes.
    if (mPowerParam != nullptr && !mPowerParam->GetValue())
        throw NUtils::NWException(OwnId("ERR_PART_NOT_POWERED"));
}

std::string NPartCommand::GetLogName() const
{
    std::string text =
        NUtils::NWTranslator::GetTranslator()->GetText(mCommandId, NUtils::NWTranslator::LANG_EN).GetText();
    // Line breaks become spaces so that the name stays on one log line: "Open" and "chuck" on two
    // lines become "Open chuck".
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return "<" + text + ">";
}

// Logs and swallows failures, because its callers are still handling the first error or finishing
// a stop.
void NPartCommand::RunExecuteStop()
{
    try
    {
        ExecuteStop();
    }
    catch (const NUtils::NWException& e)
    {
        NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_DEBUG, "Error stopping running command: %s\n%s",
                  GetLogName().c_str(), English(e).c_str());
    }
    catch (...)
    {
        NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_DEBUG, "System error while stopping running command: %s.",
                  GetLogName().c_str());
    }
}

void NPartCommand::WakeWait()
{
    // Taking the lock orders the flag the waiter tests before the signal.
    {
        std::lock_guard<std::mutex> lock(mWaitLock);
    }
    mWaitSignal.notify_all();
}

NUtils::NWStringID NPartCommand::OwnId(const char* id) const
{
    return NUtils::NWStringID(&mTextOwner, id);
}
