/*
 * Turns the requested state into a level on an inverted PWM output. Init writes dark and settles
 * on OFF; after that each update follows the request, and OFF writes dark again on every pass.
 */
#include "system/vqx/logic/Light.h"

namespace
{
// The output gets this minus the range-checked intensity: 30 gives 100 - 30 = 70 %.
constexpr double kDarkPercent = 100;
} // namespace

Light::Light(PwmOutput* lightIntensity)
    : LogicStateMachine("light"), mLightIntensity("lightIntencityPercent", 0), mIoLightIntensity(lightIntensity),
      mIntensityCheck("light lightIntencityPercent", 0, 100)
{
    AddAllowedRequestedState(STATE_ON);
    AddAllowedRequestedState(STATE_OFF);
    mLightIntensity.ListenToRemoteChanges(true);
    AddValue(&mLightIntensity);
    AddDependency(mIoLightIntensity->GetParentStateMachine());
}

void Light::ExecuteLogicInit()
{
    mIoLightIntensity->SetValuePercent(kDarkPercent);
    SetCurrentState(STATE_OFF);
    SetRequestedState(STATE_OFF);
}

void Light::ExecuteLogicUpdate()
{
    if (IsRequestedStateIs(STATE_READY))
    {
        // Only the request changes here; the OFF branch acts on the next update.
        SetRequestedState(STATE_OFF);
    }
    else if (IsRequestedStateIs(STATE_ON))
    {
        // Every call, so that a new intensity shows within one loop.
        mIoLightIntensity->SetValuePercent(kDarkPercent - mIntensityCheck.Apply(mLightIntensity.Get()));
        SetCurrentState(STATE_ON);
    }
    else if (IsRequestedStateIs(STATE_OFF))
    {
        mIoLightIntensity->SetValuePercent(kDarkPercent);
        SetCurrentState(STATE_OFF);
    }
}
