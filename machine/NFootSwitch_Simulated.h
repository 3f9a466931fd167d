#pragma once

#include "NFootSwitch.h"

// The foot switch without hardware: it has no input, so it is never pressed.
class NFootSwitch_Simulated : public NFootSwitch
{
public:
    explicit NFootSwitch_Simulated(NBlockChuck* chuck);
    ~NFootSwitch_Simulated() override;
};
