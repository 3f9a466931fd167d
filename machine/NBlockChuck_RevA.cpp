/*
 * Ties the chuck's parameters to the I/O controller's values. A command goes out through Request;
 * the answer comes back through the current state and the limit switches, from which the base
 * class derives the end state that CheckIsDone tests. The constructor sets how each value is
 * synchronised and adds it to the group.
 */
#include "NBlockChuck_RevA.h"

NBlockChuck_RevA::NRequestCommand::NRequestCommand(NBlockChuck_RevA* chuck, const Definition& definition)
    : NBlockChuckCommand(chuck, definition)
{
}

void NBlockChuck_RevA::NRequestCommand::ExecuteCommand()
{
    // The cast holds because the constructor takes only an NBlockChuck_RevA, which is what mChuck
    // then points to.
    static_cast<NBlockChuck_RevA*>(mChuck)->Request(mDefinition.mRequest);
}

// Reset is the one command left out, since its own request is "OFF" already.
void NBlockChuck_RevA::NRequestCommand::ExecuteStop()
{
    // The controller's own time-out of a move runs up to 30 s: the chuck must not
    // go on moving once nobody waits for it.
    if (mDefinition.mEndState != EndState::Off)
        static_cast<NBlockChuck_RevA*>(mChuck)->Request("OFF");
}

// The base class is built first, so its parameters are initialised and their settings loaded
// before the values here take their addresses.
NBlockChuck_RevA::NBlockChuck_RevA()
    : NBlockChuck("A"), mCurrentStateValue("_currentState", &mCurrentState),
      mRequestedStateValue("_requestedState", &mRequestedState), mLastErrorValue("_lastError", ""),
      mExtendTimeoutValue("extendTimeoutMs", &mExtendTimeout),
      mRetractTimeoutValue("retractTimeoutMs", &mRetractTimeout),
      mRetractedSensorValue("chuckRetractedSensor", &mRetractedSensor),
      mExtendedSensorValue("chuckExtendedSensor", &mExtendedSensor),
      mExtendSpeedValue("extendSpeedPercent", &mExtendSpeed), mRetractSpeedValue("retractSpeedPercent", &mRetractSpeed)
{
    InstallCommands(new NCommandExtend(this), new NCommandRetract(this), new NCommandMachineTest(this),
                    new NCommandReset(this));

    mExtendTimeoutValue.MakeStoredSetting();
    mRetractTimeoutValue.MakeStoredSetting();
    mExtendSpeedValue.MakeStoredSetting();
    mRetractSpeedValue.MakeStoredSetting();
    // The values the controller reports listen to it; the requested state does not, as it is
    // written by Request.
    mRetractedSensorValue.ListenToRemoteChanges(true);
    mExtendedSensorValue.ListenToRemoteChanges(true);
    mCurrentStateValue.ListenToRemoteChanges(true);
    mLastErrorValue.SetNotMaster();
    mLastErrorValue.ListenToRemoteChanges(true);

    AddValue(&mExtendTimeoutValue);
    AddValue(&mRetractTimeoutValue);
    AddValue(&mRetractedSensorValue);
    AddValue(&mExtendedSensorValue);
    AddValue(&mExtendSpeedValue);
    AddValue(&mRetractSpeedValue);
    AddValue(&mCurrentStateValue);
    AddValue(&mRequestedStateValue);
    AddValue(&mLastErrorValue);
}

NBlockChuck_RevA::~NBlockChuck_RevA() = default;

void NBlockChuck_RevA::Request(const char* state)
{
    mRequestedState.SetValue(state);
    mRequestedStateValue.Set(state, true);
}
