/*
 * Carries out the chuck's commands by scheduling parameter changes on the simulator. Answer sets
 * the requested state at once and lets the current state follow after kAnswerDelay. Extend and
 * retract add AnswerMove, so that the limit switches agree with the end state the base class
 * checks.
 */
#include "NBlockChuck_Simulated.h"

#include "NSimulator.h"
#include "NSimulatorCommand_SET_VALUE.h"

namespace
{
// The delay the I/O controller would take, as the simulator counts it.
const unsigned int kAnswerDelay = 500;
} // namespace

NBlockChuck_Simulated::NCommandExtend::NCommandExtend(NBlockChuck_Simulated* chuck) : NBlockChuckCommand(chuck, EXTEND)
{
}

void NBlockChuck_Simulated::NCommandExtend::ExecuteCommand()
{
    auto* chuck = static_cast<NBlockChuck_Simulated*>(mChuck);
    chuck->Answer(mDefinition.mRequest, "CLOSE_LENS_CLAMP");
    chuck->AnswerMove(true);
}

NBlockChuck_Simulated::NCommandRetract::NCommandRetract(NBlockChuck_Simulated* chuck)
    : NBlockChuckCommand(chuck, RETRACT)
{
}

void NBlockChuck_Simulated::NCommandRetract::ExecuteCommand()
{
    auto* chuck = static_cast<NBlockChuck_Simulated*>(mChuck);
    chuck->Answer(mDefinition.mRequest, "CLOSE_LENS_CLAMP");
    chuck->AnswerMove(false);
}

NBlockChuck_Simulated::NCommandMachineTest::NCommandMachineTest(NBlockChuck_Simulated* chuck)
    : NBlockChuckCommand(chuck, MACHINE_TEST)
{
}

void NBlockChuck_Simulated::NCommandMachineTest::ExecuteCommand()
{
    // Since mIsExtended is left alone, the check for the retracted state passes only if the chuck
    // was retracted already.
    static_cast<NBlockChuck_Simulated*>(mChuck)->Answer(mDefinition.mRequest, "CLOSE_LENS_CLAMP");
}

NBlockChuck_Simulated::NCommandReset::NCommandReset(NBlockChuck_Simulated* chuck) : NBlockChuckCommand(chuck, RESET) {}

void NBlockChuck_Simulated::NCommandReset::ExecuteCommand()
{
    // Only the state goes to "OFF". An extended switch that is on stays on, so SlowUpdate still
    // finds the chuck extended afterwards.
    static_cast<NBlockChuck_Simulated*>(mChuck)->Answer(mDefinition.mRequest, "RESET_CHUCK");
}

NBlockChuck_Simulated::NBlockChuck_Simulated(NSimulator* simulator) : NBlockChuck("Simulated"), mSimulator(simulator)
{
    InstallCommands(new NCommandExtend(this), new NCommandRetract(this), new NCommandMachineTest(this),
                    new NCommandReset(this));
}

NBlockChuck_Simulated::~NBlockChuck_Simulated() = default;

// The scheduled change points to a parameter of this chuck, so the chuck has to exist until the
// simulator has applied it.
void NBlockChuck_Simulated::Answer(const char* state, const char* entryName)
{
    mRequestedState.SetValue(state);
    mSimulator->Schedule(new NSimulatorCommand_SET_VALUE(&mCurrentState, state, kAnswerDelay, entryName));
}

// Exactly one switch ends up on: true gives retracted off and extended on. The end state is
// scheduled too, so it does not depend on the next SlowUpdate, which would derive the same value.
void NBlockChuck_Simulated::AnswerMove(bool extended)
{
    mSimulator->Schedule(new NSimulatorCommand_SET_VALUE(&mRetractedSensor, !extended, kAnswerDelay, ""));
    mSimulator->Schedule(new NSimulatorCommand_SET_VALUE(&mExtendedSensor, extended, kAnswerDelay, ""));
    mSimulator->Schedule(new NSimulatorCommand_SET_VALUE(&mIsExtended, extended, kAnswerDelay, ""));
}
