/*
 * Runs a machine one step per call and turns the outcome into published state. TryExecuteState is
 * the entry point: it checks the request, calls the subclass's ExecuteState and converts a
 * standard exception into the error state with its text. Subclasses move the current state towards
 * the requested one, which peers may also write. Other machines can be registered as dependencies
 * and asked whether they are ready.
 */
#include "stateMachine/StateMachine.h"

#include "i2c/I2cException.h"

#include <algorithm>
#include <syslog.h>

namespace
{
// A failure raises the storm count by this much until it reaches the ceiling;
// each success drains it by one.
constexpr int kStormStep = 10;
// Tested before the step is added, so it is no clamp: a count of 95 still rises to 105, and
// failures then add nothing until successes bring it below 100.
constexpr int kStormCeiling = 100;
} // namespace

// Requests start with READY as the one listed state; subclasses add more through
// AddAllowedRequestedState. The current state set here is replaced by the subclass constructors
// that begin in INIT.
StateMachine::StateMachine(const std::string& name)
    : DataGroup(name), mCurrentState("_currentState", ""), mRequestedState("_requestedState", ""),
      mLastError("_lastError", ""), mErrorCounter("_errorCount", 0), mErrorStormCounter("_errorStormCount", 0),
      mAllowedRequestStates{STATE_READY}, mNotReadyStates{STATE_INIT, STATE_STOP, STATE_ERROR, STATE_WAIT_FOR_DEP}
{
    // Written, not just initialised: the first pass publishes the request even
    // though it is not master, replacing whatever the broker retained.
    mCurrentState.Set(STATE_STOP, true);
    mRequestedState.Set(STATE_READY, true);
    mRequestedState.SetNotMaster();
    mRequestedState.ListenToRemoteChanges(true);
    for (DataValue* value :
         std::vector<DataValue*>{&mCurrentState, &mRequestedState, &mLastError, &mErrorCounter, &mErrorStormCounter})
        AddValue(value);
}

void StateMachine::TryExecuteState(int level)
{
    // Peers can write any text as the request, so it is checked at every call. While it is
    // invalid, the step is skipped and MakeSafe repeated, but no failure is counted.
    if (!IsRequestedStateValid())
    {
        GotoErrorState(GetAllowStateErrorMessage());
        MakeSafe();
        return;
    }
    try
    {
        ExecuteState(level);
        // Subclasses may count a success of their own inside the step, so one pass can drain the
        // storm count by more than one.
        CountSuccess();
    }
    catch (const I2cException& error)
    {
        // This handler must stay ahead of the one for std::exception, the base class, which would
        // otherwise take the bus failures too.
        syslog(LOG_ERR, "I2cException: %s\r\n", error.what());
        CountFailure();
        GotoErrorState(error.what());
    }
    catch (const std::exception& error)
    {
        syslog(LOG_ERR, "Unknown exception: %s\r\n", error.what());
        CountFailure();
        GotoErrorState(error.what());
    }
}

std::string StateMachine::GetCurrentState()
{
    return mCurrentState.Get();
}

std::string StateMachine::GetRequestedState()
{
    return mRequestedState.Get();
}

void StateMachine::SetCurrentState(const std::string& state)
{
    const std::string old = mCurrentState.Get();
    // Callers may set the same state at every loop; only a real change is logged and written.
    if (old == state)
        return;
    syslog(LOG_INFO, "CURRENT state changed {%s}: %s => %s", mName.c_str(), old.c_str(), state.c_str());
    mCurrentState.Set(state);
}

void StateMachine::SetRequestedState(const std::string& state)
{
    const std::string old = mRequestedState.Get();
    if (old == state)
        return;
    syslog(LOG_INFO, "REQUESTED state changed {%s}: %s => %s", mName.c_str(), old.c_str(), state.c_str());
    mRequestedState.Set(state);
}

bool StateMachine::IsAtRequestedState()
{
    return mCurrentState.EqualTo(mRequestedState.Get());
}

bool StateMachine::IsCurrentStateIs(const std::string& state) const
{
    return mCurrentState.EqualTo(state);
}

bool StateMachine::IsRequestedStateIs(const std::string& state) const
{
    return mRequestedState.EqualTo(state);
}

bool StateMachine::IsRequestedStateValid() const
{
    // Every machine must be stoppable, so STOP is accepted without being in the list.
    if (mRequestedState.EqualTo(STATE_STOP))
        return true;
    return std::any_of(mAllowedRequestStates.begin(), mAllowedRequestStates.end(),
                       [this](const std::string& allowed) { return mRequestedState.EqualTo(allowed); });
}

void StateMachine::AddAllowedRequestedState(const std::string& state)
{
    mAllowedRequestStates.push_back(state);
}

// Works by exclusion: a state that a subclass adds counts as ready unless it is in the not-ready
// list.
bool StateMachine::IsReady() const
{
    return std::none_of(mNotReadyStates.begin(), mNotReadyStates.end(),
                        [this](const std::string& notReady) { return mCurrentState.EqualTo(notReady); });
}

void StateMachine::AddDependency(StateMachine* machine)
{
    // The pointer is borrowed, so the other machine must live as long as this one uses it.
    mDependency.push_back(machine);
}

bool StateMachine::AreDependenciesReady() const
{
    // Without dependencies this is true. Only the direct ones are asked, not their own
    // dependencies.
    return std::all_of(mDependency.begin(), mDependency.end(), [](const StateMachine* dep) { return dep->IsReady(); });
}

void StateMachine::ReportErrorMessage(const std::string& message)
{
    mLastError.Set(message);
}

void StateMachine::GotoErrorState(const std::string& message)
{
    // The text is set before the state, so the reason is already in place when the error state
    // appears.
    ReportErrorMessage(message);
    SetCurrentState(STATE_ERROR);
}

void StateMachine::ClearErrors()
{
    // Resets the text only; both counters keep their values.
    mLastError.Set("(none)");
}

std::string StateMachine::GetAllowStateErrorMessage() const
{
    std::string text = "Allowed requested states are:";
    for (const std::string& state : mAllowedRequestStates)
        text += " " + state;
    return text;
}

std::string StateMachine::GetStateMachineName() const
{
    return mName;
}

// Pads single digits for names of equal width: 7 gives "07", 12 gives "12".
std::string StateMachine::INT_TO_STR(int value)
{
    return (value <= 9 ? "0" : "") + std::to_string(value);
}

void StateMachine::CountSuccess()
{
    const int storm = mErrorStormCounter.Get();
    // The count stops at zero, so a long good run earns no credit against later failures.
    if (storm > 0)
        mErrorStormCounter.Set(storm - 1);
}

void StateMachine::CountFailure()
{
    // This total only grows here, while the storm count falls again with successes: one failure
    // from zero gives 10, which ten counted successes clear.
    mErrorCounter.Set(mErrorCounter.Get() + 1);
    const int storm = mErrorStormCounter.Get();
    if (storm < kStormCeiling)
        mErrorStormCounter.Set(storm + kStormStep);
}
