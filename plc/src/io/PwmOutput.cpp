/*
 * Adds a bounded, published frequency to an analog output. The default given to the constructor is
 * stored as it is; only SetFrequencyHz clamps.
 */
#include "io/PwmOutput.h"

#include <algorithm>

PwmOutput::PwmOutput(const std::string& name, StateMachine* parent, int minFrequencyHz, int maxFrequencyHz,
                     int defaultFrequencyHz)
    : AnalogOutput(name, parent), mMinFrequencyHz("minFrequencyHz", minFrequencyHz),
      mMaxFrequencyHz("maxFrequencyHz", maxFrequencyHz), mFrequencyHz("frequencyHz", defaultFrequencyHz)
{
    AddValue(&mMinFrequencyHz);
    AddValue(&mMaxFrequencyHz);
    AddValue(&mFrequencyHz);
}

int PwmOutput::GetFrequencyHz()
{
    return mFrequencyHz.Get();
}

void PwmOutput::SetFrequencyHz(int frequencyHz)
{
    // With a range of 40 to 1000, a request for 5 gives 40 and one for 2000 gives 1000.
    mFrequencyHz.Set(std::min(std::max(frequencyHz, mMinFrequencyHz.Get()), mMaxFrequencyHz.Get()));
}
