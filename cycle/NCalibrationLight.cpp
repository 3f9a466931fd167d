/*
 * Overrides a light's intensity and time-out and puts them back: the constructor reads both, Raise
 * replaces them, and Restore writes them back without sending a turn-off command.
 */
#include "NCalibrationLight.h"

#include "NLight.h"
#include "NPartCommand.h"

NCalibrationLight::NCalibrationLight(NLight* light)
    : mLight(light), mIntensity(light->mIntensity.GetValue()), mTimeout(light->mLightTimeout.GetValue())
{
}

void NCalibrationLight::Raise()
{
    mLight->mIntensity.SetValue(50);
    mLight->mLightTimeout.SetValue(30);
    mLight->GetTurnOnCommand()->Do(true);
}

void NCalibrationLight::Restore()
{
    mLight->mIntensity.SetValue(mIntensity);
    mLight->mLightTimeout.SetValue(mTimeout);
}
