/*
 * Runs a test cycle as a state machine that advances by at most one step per update. Each update
 * first settles the initial request, then lets an error in any of the three machines turn the
 * request into STOP, and only then stops or steps. The steps command the chuck and light through
 * their requested states and wait on the chuck's arrival or on the shared timer.
 */
#include "system/vqx/program/FullTest.h"

namespace
{
constexpr long kRampStepMs = 100;
constexpr long kPauseMs = 5000;
constexpr double kRampTop = 95;
constexpr double kRampBottom = 10;
} // namespace

FullTest::FullTest(Chuck* chuck, FootSwitch* footSwitch, Light* light)
    : StateMachine("FullTest"), mChuck(chuck), mFootSwitch(footSwitch), mLight(light)
{
    AddAllowedRequestedState(STATE_RUN);
    AddAllowedRequestedState(STATE_STOP);
}

void FullTest::ExecuteState(int level)
{
    if (level != LEVEL_STATE_UPD)
        return;
    if (IsRequestedStateIs(STATE_READY))
    {
        // Setting the current state as well keeps the stop branch below from commanding the
        // machines at start-up.
        SetCurrentState(STATE_STOP);
        SetRequestedState(STATE_STOP);
    }
    if (mChuck->IsCurrentStateIs(STATE_ERROR) || mFootSwitch->IsCurrentStateIs(STATE_ERROR) ||
        mLight->IsCurrentStateIs(STATE_ERROR))
        SetRequestedState(STATE_STOP);

    if (IsRequestedStateIs(STATE_STOP))
    {
        // The machines are switched off once, on leaving a running step; later passes in STOP
        // leave them alone.
        if (!IsCurrentStateIs(STATE_STOP))
        {
            mChuck->SetRequestedState(Chuck::STATE_OFF);
            mFootSwitch->SetRequestedState(FootSwitch::STATE_CLEARED);
            mLight->SetRequestedState(Light::STATE_OFF);
            SetCurrentState(STATE_STOP);
        }
        return;
    }
    if (IsRequestedStateIs(STATE_RUN))
        Step();
}

void FullTest::Step()
{
    if (IsCurrentStateIs(STATE_STOP))
    {
        mChuck->SetRequestedState(Chuck::STATE_RETRACTED);
        SetCurrentState(STATE_1_RETRACTING);
    }
    else if (IsCurrentStateIs(STATE_1_RETRACTING))
    {
        if (mChuck->IsAtRequestedState())
        {
            mLight->SetRequestedState(Light::STATE_ON);
            mLight->mLightIntensity.Set(0);
            mWait.ResetTimer(kRampStepMs);
            SetCurrentState(STATE_3_LIGHT_ON);
        }
    }
    else if (IsCurrentStateIs(STATE_3_LIGHT_ON))
    {
        // The ramp keeps no counter of its own but continues from the light's current value. From
        // 0 to 95 it takes 95 steps of 100 ms, at least 9.5 s.
        const double intensity = mLight->mLightIntensity.Get();
        if (intensity >= kRampTop)
        {
            mChuck->SetRequestedState(Chuck::STATE_EXTENDED);
            SetCurrentState(STATE_4_EXTENDING);
        }
        else if (mWait.IsTimedOut())
        {
            mLight->mLightIntensity.Set(intensity + 1);
            mWait.ResetTimer(kRampStepMs);
        }
    }
    else if (IsCurrentStateIs(STATE_4_EXTENDING))
    {
        if (mChuck->IsAtRequestedState())
        {
            // Restarts the timer so that the first step down also waits 100 ms.
            mWait.ResetTimer(kRampStepMs);
            SetCurrentState(STATE_5_EXTENDED);
        }
    }
    else if (IsCurrentStateIs(STATE_5_EXTENDED))
    {
        // Downwards from 95 to 10 there are 85 steps, at least 8.5 s; the light then goes off from
        // 10.
        const double intensity = mLight->mLightIntensity.Get();
        if (intensity <= kRampBottom)
        {
            mLight->SetRequestedState(Light::STATE_OFF);
            mWait.ResetTimer(kPauseMs);
            SetCurrentState(STATE_6_LIGHT_OFF);
        }
        else if (mWait.IsTimedOut())
        {
            mLight->mLightIntensity.Set(intensity - 1);
            mWait.ResetTimer(kRampStepMs);
        }
    }
    else if (IsCurrentStateIs(STATE_6_LIGHT_OFF))
    {
        // STOP is also the start of the cycle: while RUN stays requested, the next update retracts
        // the chuck again.
        if (mWait.IsTimedOut())
            SetCurrentState(STATE_STOP);
    }
}
