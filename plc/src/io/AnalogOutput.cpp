/*
 * Keeps two views of one output level: the logical value that the program sets and the hardware
 * value meant for the chip. Writing either side through its setter updates the other, mirrored
 * around "max" when the output is reversed.
 */
#include "io/AnalogOutput.h"

AnalogOutput::AnalogOutput(const std::string& name, StateMachine* parent)
    : DataGroup(name), mParentStateMachine(parent), mLogicalValue("value-logical", 0),
      mHardwareValue("value-hardware", 0), mMaxValue("max", 255), mMinValue("min", 0), mIsReverse("isReverse", false)
{
    mLogicalValue.ListenToRemoteChanges(true);
    AddValue(&mLogicalValue);
    AddValue(&mHardwareValue);
    AddValue(&mMaxValue);
    AddValue(&mMinValue);
    AddValue(&mIsReverse);
}

void AnalogOutput::SetValue(int value)
{
    mLogicalValue.Set(value);
    // With max 255 and reverse on, a logical 55 gives a hardware value of 200.
    mHardwareValue.Set(mIsReverse.Get() ? mMaxValue.Get() - value : value);
}

int AnalogOutput::GetValue()
{
    return mLogicalValue.Get();
}

void AnalogOutput::SetReverse(bool reverse)
{
    mIsReverse.Set(reverse);
    // The logical value is kept and the hardware value worked out again for the new polarity.
    SetValue(GetValue());
}

bool AnalogOutput::IsReverse()
{
    return mIsReverse.Get();
}

int AnalogOutput::GetMinValue()
{
    return mMinValue.Get();
}

void AnalogOutput::SetMinValue(int value)
{
    mMinValue.Set(value);
}

int AnalogOutput::GetMaxValue()
{
    return mMaxValue.Get();
}

void AnalogOutput::SetMaxValue(int value)
{
    mMaxValue.Set(value);
}

void AnalogOutput::SetValuePercent(double percent)
{
    // Written as a negation so that NaN, which fails every comparison, also becomes 0.
    if (!(percent >= 0))
        percent = 0;
    else if (percent > 100)
        percent = 100;
    // The fraction is dropped: 50 percent of 255 is 127.5 and sets 127, which GetValuePercent
    // reports as about 49.8.
    SetValue(static_cast<int>(mMaxValue.Get() * percent / 100.0));
}

double AnalogOutput::GetValuePercent()
{
    return mLogicalValue.Get() * 100.0 / mMaxValue.Get();
}

void AnalogOutput::Hardware_SetValue(int value)
{
    mHardwareValue.Set(value);
    mLogicalValue.Set(mIsReverse.Get() ? mMaxValue.Get() - value : value);
}

int AnalogOutput::Hardware_GetValue()
{
    return mHardwareValue.Get();
}

bool AnalogOutput::IsReady() const
{
    return true;
}

StateMachine* AnalogOutput::GetParentStateMachine() const
{
    return mParentStateMachine;
}
