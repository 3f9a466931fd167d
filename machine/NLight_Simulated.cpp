/*
 * Plays the lamp's part when there is no hardware. Both commands go through Answer, which sets the
 * request at once and leaves the reported state and the end state to the simulator, so CheckIsDone
 * succeeds only after a delay, as with a real lamp.
 */
#include "NLight_Simulated.h"

#include "NSimulator.h"
#include "NSimulatorCommand_SET_VALUE.h"

namespace
{
const NLightCommand::Definition kTurnOn = {"COMMAND_TURNON", true, "ERR_NOT_ON", "ERROR_TURN_ON", "TIMEOUT_TURN_ON"};
const NLightCommand::Definition kTurnOff = {"COMMAND_TURNOFF", false, "ERR_NOT_OFF", "ERROR_TURN_OFF",
                                            "TIMEOUT_TURN_OFF"};
// The delays the lamp would take, as the simulator counts them: the state first,
// the end state after it.
const unsigned int kStateDelay = 500;
// Must stay above kStateDelay: if mIsOn changed first, a SlowUpdate in between would set it back
// from the old mCurrentState.
const unsigned int kEndStateDelay = 600;
} // namespace

NLight_Simulated::NCommandTurnOn::NCommandTurnOn(NLight_Simulated* light) : NLightCommand(light, kTurnOn) {}

void NLight_Simulated::NCommandTurnOn::ExecuteCommand()
{
    static_cast<NLight_Simulated*>(mLight)->Answer("ON", true, "TURN_LIGHT_ON");
}

NLight_Simulated::NCommandTurnOff::NCommandTurnOff(NLight_Simulated* light) : NLightCommand(light, kTurnOff) {}

void NLight_Simulated::NCommandTurnOff::ExecuteCommand()
{
    static_cast<NLight_Simulated*>(mLight)->Answer("OFF", false, "TURN_LIGHT_OFF");
    mLight->MarkTurnedOff();
}

NLight_Simulated::NLight_Simulated(NBoolParam* inactivity, PanelActivityTick lastPanelMessageTick,
                                   NSimulator* simulator)
    : NLight("Simulated", inactivity, std::move(lastPanelMessageTick)), mSimulator(simulator)
{
    InstallCommands(new NCommandTurnOn(this), new NCommandTurnOff(this));
}

NLight_Simulated::~NLight_Simulated()
{
    // The thread's commands use mSimulator, a member of this class, so the thread has to end
    // before the base destructor runs.
    StopAndJoin();
}

void NLight_Simulated::Answer(const char* state, bool on, const char* entryName)
{
    mRequestedState.SetValue(state);
    mSimulator->Schedule(new NSimulatorCommand_SET_VALUE(&mCurrentState, state, kStateDelay, entryName));
    mSimulator->Schedule(new NSimulatorCommand_SET_VALUE(&mIsOn, on, kEndStateDelay, entryName));
}
