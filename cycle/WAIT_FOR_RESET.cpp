/*
 * Stops the machine and puts at most one problem before the operator in each round: a failed stop
 * first, then an invalid setup, then a part that needs a reboot. ExecuteState leaves the stop's
 * outcome in mStopFailed, and GetNextState reads it afterwards to choose the next state. The
 * return state is passed along by pointer and belongs to whichever state holds it.
 */
#include "WAIT_FOR_RESET.h"

#include "NCycleCommand.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "RESET.h"

WAIT_FOR_RESET_Language::WAIT_FOR_RESET_Language() : NWLanguageDefinition("VQX", "WAIT_FOR_RESET") {}

void WAIT_FOR_RESET_Language::DefineText()
{
    SetText("MACHINE_SETUP_INVALID", "One or more of the machine setup files are invalid.");
    SetText("CRITICAL_ERROR", "Machine had a critical error that requires a restart to continue. Press OK to restart");
    SetText("STOP_FAILED", "The machine could not be stopped. Press OK to try again");
}

namespace NBlockerCycleStates
{
WAIT_FOR_RESET::WAIT_FOR_RESET(NBlockerCycleStatus* status, NMachine* machine, NCycleState* returnState)
    : NBlockerCycleState(status, machine), NWLanguage(Texts<WAIT_FOR_RESET_Language>("WAIT_FOR_RESET")),
      mReturnState(returnState), mStopFailed(false)
{
}

// A return state never handed on (the pair ended by a stop or failure) goes too.
WAIT_FOR_RESET::~WAIT_FOR_RESET()
{
    delete mReturnState;
}

void WAIT_FOR_RESET::ExecuteState()
{
    mStopFailed = !mMachine->mMachineParts->StopFromThread(nullptr);
    if (mStopFailed)
    {
        mMessage.type.SetValue(NCycleMessage::MSG_TYPE_ERROR);
        mMessage.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK);
        mMessage.text.SetValue(GetTranslatedText("STOP_FAILED").GetText());
        SendCycleMessage(mMessage);
        return;
    }
    // An invalid setup skips the restart question, but RESET still follows, since only mStopFailed
    // changes the path.
    if (!mMachine->mSetupValid)
    {
        mMessage.type.SetValue(NCycleMessage::MSG_TYPE_ERROR);
        mMessage.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK);
        mMessage.text.SetValue(GetTranslatedText("MACHINE_SETUP_INVALID").GetText());
        SendCycleMessage(mMessage);
        return;
    }
    if (!AnyPartNeedsReboot())
        return;
    mMessage.type.SetValue(NCycleMessage::MSG_TYPE_ERROR);
    mMessage.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK_CANCEL);
    mMessage.text.SetValue(GetTranslatedText("CRITICAL_ERROR").GetText());
    SendCycleMessage(mMessage);
    // Only OK restarts; after Cancel the state ends normally and RESET comes next.
    if (mMessage.responseId.GetValue() == NCycleMessage::RES_OK)
        RestartMachine();
}

NCycleState* WAIT_FOR_RESET::GetNextState(NCycleCommand* command)
{
    // A pending command is used up here, so the next state does not find it still marked as new.
    if (command->newCommand.GetValue())
        command->newCommand.SetValue(false);
    NCycleState* returnState = mReturnState;
    // Cleared because the destructor deletes mReturnState: left set, it would be freed while the
    // next state still holds it.
    mReturnState = nullptr;
    // No reset clears a stop that never ran: the stop is tried again.
    if (mStopFailed)
        return new WAIT_FOR_RESET(mBlockerStatus, mMachine, returnState);
    return new RESET(mBlockerStatus, mMachine, returnState);
}
} // namespace NBlockerCycleStates
