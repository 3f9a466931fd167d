/*
 * Brings the cycle back to rest after a stop: settles the active lens's material counter, waits
 * for the machine's stop to end, clears the stop request and shows the home screen. GetNextState
 * then continues with the return state given at construction, or with READY if there was none.
 */
#include "RESET.h"

#include <chrono>
#include <thread>

#include "NBlockerCycleStatus.h"
#include "NCounters.h"
#include "NCycleCommand.h"
#include "NCycleMessage.h"
#include "NLog.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NMaterialCounter.h"
#include "NTray.h"
#include "READY.h"

RESET_Language::RESET_Language() : NWLanguageDefinition("VQX", "RESET") {}

void RESET_Language::DefineText() {}

namespace NBlockerCycleStates
{
int RESET::mStopWaitLimitMs = 60000;

RESET::RESET(NBlockerCycleStatus* status, NMachine* machine, NCycleState* returnState)
    : NBlockerCycleState(status, machine), NWLanguage(Texts<RESET_Language>("RESET")), mReturnState(returnState)
{
}

RESET::~RESET()
{
    // Still set only if GetNextState has not handed the state over; deleting null does nothing.
    delete mReturnState;
}

void RESET::ExecuteState()
{
    NJob::NTray* tray = mBlockerStatus->mTray;
    if (tray != nullptr)
    {
        // The panel may clear the job meanwhile.
        const auto job = tray->LockJob();
        if (tray->JobDataReady.GetValue())
        {
            NJob::NLens& lens = mBlockerStatus->ActiveEye.GetValue() == 'R' ? tray->RightLens : tray->LeftLens;
            NMaterialCounter* counter =
                mMachine->mCounters->mMaterialCounters.GetMaterialCounter(lens.Material.GetLabel());
            // However large the pending amount, StopCount rises by one. Zeroing it keeps a second
            // reset from counting the same stop again.
            if (counter->mPending != 0)
            {
                counter->mPending = 0;
                counter->StopCount.SetValue(counter->StopCount.GetValue() + 1);
            }
            counter->mPending = 0;
            counter->mPendingId = -1;
        }
    }

    int waitedMs = 0;
    // At the default limit of 60000 this makes at most 600 rounds of 100 ms. When time runs out
    // the reset logs an error and carries on.
    while (mMachine->mMachineParts->mStopState == 1 && waitedMs < mStopWaitLimitMs)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        waitedMs += 100;
    }
    if (mMachine->mMachineParts->mStopState == 1 && mLogSource != nullptr)
        NLog::Log(mLogSource, NLog::LOG_CYCLE, NLog::LOG_ERROR, "Machine stop did not end within %d ms",
                  mStopWaitLimitMs);

    mMachine->ClearStopRequest();
    NCycleMessage blank;
    SendCycleMessage(blank);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ShowScreen(SCREEN_HOME);
}

NCycleState* RESET::GetNextState(NCycleCommand* command)
{
    if (command->newCommand.GetValue())
        command->newCommand.SetValue(false);
    if (mReturnState != nullptr)
    {
        NCycleState* returnState = mReturnState;
        // The engine owns the returned state from here on; without the null the destructor would
        // delete it as well.
        mReturnState = nullptr;
        return returnState;
    }
    // With false, READY does not switch to the production screen and the home screen stays.
    return new READY(mBlockerStatus, mMachine, false);
}
} // namespace NBlockerCycleStates
