#pragma once

#include "data/DataGroup.h"
#include "data/DataValueBoolean.h"
#include "data/DataValueInteger.h"

#include <string>

class StateMachine;

// One analog output of a chip, in the chip's counts ("max" is full scale). A
// reversed output drives "max" minus the logical value.
class AnalogOutput : public DataGroup
{
public:
    AnalogOutput(const std::string& name, StateMachine* parent);
    ~AnalogOutput() override = default;

    void SetValue(int value);
    int GetValue();
    void SetReverse(bool reverse);
    bool IsReverse();
    int GetMinValue();
    void SetMinValue(int value);
    int GetMaxValue();
    void SetMaxValue(int value);
    // A percentage outside 0 to 100 (or not a number) is taken as the nearer
    // end, so no caller can push the chip past its full scale.
    void SetValuePercent(double percent);
    double GetValuePercent();

    // The chip driver's side.
    void Hardware_SetValue(int value);
    int Hardware_GetValue();

    bool IsReady() const;
    StateMachine* GetParentStateMachine() const;

private:
    StateMachine* mParentStateMachine;
    DataValueInteger mLogicalValue;
    DataValueInteger mHardwareValue;
    DataValueInteger mMaxValue;
    DataValueInteger mMinValue;
    DataValueBoolean mIsReverse;
};
