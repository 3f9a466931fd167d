#pragma once

#include "data/DataValueInteger.h"
#include "io/AnalogOutput.h"

// An analog output made by pulse-width modulation, with the frequency range its
// chip can produce.
class PwmOutput : public AnalogOutput
{
public:
    PwmOutput(const std::string& name, StateMachine* parent, int minFrequencyHz, int maxFrequencyHz,
              int defaultFrequencyHz);

    int GetFrequencyHz();
    // Clamped into the chip's range; the chip driver then replaces it by the
    // frequency its prescaler actually reaches.
    void SetFrequencyHz(int frequencyHz);

private:
    DataValueInteger mMinFrequencyHz;
    DataValueInteger mMaxFrequencyHz;
    DataValueInteger mFrequencyHz;
};
