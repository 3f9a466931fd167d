/*
 * Connects the light's parameters to the values exchanged with the I/O controller. A command only
 * writes the requested state; the controller's answer arrives in mCurrentState, SlowUpdate turns
 * it into mIsOn, and the command's CheckIsDone looks at that.
 */
#include "NLight_RevA.h"

#include <cstdio>

namespace
{
const NLightCommand::Definition kTurnOn = {"COMMAND_TURNON", true, "ERR_NOT_ON", "ERROR_TEST", "TIMEOUT_TEST"};
const NLightCommand::Definition kTurnOff = {"COMMAND_TURNOFF", false, "ERR_NOT_OFF", "ERROR_TEST", "TIMEOUT_TEST"};
} // namespace

NLight_RevA::NCommandTurnOn::NCommandTurnOn(NLight_RevA* light) : NLightCommand(light, kTurnOn) {}

void NLight_RevA::NCommandTurnOn::ExecuteCommand()
{
    auto* light = static_cast<NLight_RevA*>(mLight);
    const double intensity = light->mIntensity.GetValue();
    std::printf("Set Light Intensity To %f\n", intensity);
    // Published even when unchanged: the controller may have lost it since.
    light->mIntensityValue.Set(intensity, true);
    // Requested after the intensity has been set, so the brightness is handed over before the
    // switch-on.
    light->mRequestedState.SetValue("ON");
}

NLight_RevA::NCommandTurnOff::NCommandTurnOff(NLight_RevA* light) : NLightCommand(light, kTurnOff) {}

void NLight_RevA::NCommandTurnOff::ExecuteCommand()
{
    mLight->mRequestedState.SetValue("OFF");
    // Starts the hold time: for the next 1000 ms a panel change does not make the thread turn the
    // light on again.
    mLight->MarkTurnedOff();
}

// The bindings take pointers to parameters of the NLight base, which is constructed before them
// and destroyed after them.
NLight_RevA::NLight_RevA(NBoolParam* inactivity, PanelActivityTick lastPanelMessageTick)
    : NLight("A", inactivity, std::move(lastPanelMessageTick)), mOpenTimeValue("openTimeMs", &mOpenTime),
      mCloseTimeValue("closeTimeMs", &mCloseTime), mCurrentStateValue("_currentState", &mCurrentState),
      mRequestedStateValue("_requestedState", &mRequestedState), mIntensityValue("lightIntencityPercent", &mIntensity),
      mLastErrorValue("_lastError", "")
{
    InstallCommands(new NCommandTurnOn(this), new NCommandTurnOff(this));

    mIntensityValue.MakeStoredSetting();
    mCurrentStateValue.ListenToRemoteChanges(true);
    mRequestedStateValue.ListenToRemoteChanges(true);
    // Unlike the other values, this one is tied to no parameter and is only received: the
    // controller is its source.
    mLastErrorValue.SetNotMaster();
    mLastErrorValue.ListenToRemoteChanges(true);

    AddValue(&mOpenTimeValue);
    AddValue(&mCloseTimeValue);
    AddValue(&mIntensityValue);
    AddValue(&mCurrentStateValue);
    AddValue(&mRequestedStateValue);
    AddValue(&mLastErrorValue);
}

NLight_RevA::~NLight_RevA()
{
    // The thread's commands write the values below.
    StopAndJoin();
}
