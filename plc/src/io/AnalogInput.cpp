/*
 * Keeps the settings and the last reading of one analog input as published values. Peers or local
 * code choose the mode, threshold and delay; the readings arrive through SetValue, which also
 * moves the mode on. Single and trigger modes end themselves by falling back to OFF, while
 * continuous mode stays until someone changes it.
 */
#include "io/AnalogInput.h"

#include <vector>

AnalogInput::AnalogInput(const std::string& name, StateMachine* parent)
    : DataGroup(name), mParentStateMachine(parent), mMode("mode", MODE_CONTINUOUS), mValue("value", 0),
      mMaxValue("max", 255), mMinValue("min", 0), mTriggerValue("triggerValue", 0),
      mContinuousDelay("continuousDelayMs", 1000), mTriggered("triggered", false)
{
    // Only these three settings listen to peers; the reading, its limits and the trigger flag are
    // set from local code.
    mMode.ListenToRemoteChanges(true);
    mTriggerValue.ListenToRemoteChanges(true);
    mContinuousDelay.ListenToRemoteChanges(true);
    for (DataValue* value : std::vector<DataValue*>{&mMode, &mValue, &mMaxValue, &mMinValue, &mTriggerValue,
                                                    &mContinuousDelay, &mTriggered})
        AddValue(value);
}

bool AnalogInput::IsKnownMode(const std::string& mode)
{
    return mode == MODE_OFF || mode == MODE_SINGLE || mode == MODE_CONTINUOUS || mode == MODE_TRIGGER_HIGH ||
           mode == MODE_TRIGGER_LOW;
}

std::string AnalogInput::GetMode()
{
    return mMode.Get();
}

void AnalogInput::SetMode(const std::string& mode)
{
    mMode.Set(mode);
}

void AnalogInput::SetValue(int value)
{
    mValue.Set(value);
    // One reading completes the request, so the mode drops to OFF and the trigger checks below no
    // longer match.
    if (mMode.EqualTo(MODE_SINGLE))
        mMode.Set(MODE_OFF);
    if (mMode.EqualTo(MODE_TRIGGER_HIGH))
    {
        // With a threshold of 500, a reading of 499 leaves the trigger armed and the flag false. A
        // reading of 500 sets the flag and turns the mode OFF, so a later 300 does not clear it.
        const bool reached = value >= mTriggerValue.Get();
        mTriggered.Set(reached);
        if (reached)
            mMode.Set(MODE_OFF);
    }
    if (mMode.EqualTo(MODE_TRIGGER_LOW))
    {
        const bool reached = value <= mTriggerValue.Get();
        mTriggered.Set(reached);
        if (reached)
            mMode.Set(MODE_OFF);
    }
}

int AnalogInput::GetValue()
{
    return mValue.Get();
}

int AnalogInput::GetMinValue()
{
    return mMinValue.Get();
}

void AnalogInput::SetMinValue(int value)
{
    mMinValue.Set(value);
}

int AnalogInput::GetMaxValue()
{
    return mMaxValue.Get();
}

void AnalogInput::SetMaxValue(int value)
{
    mMaxValue.Set(value);
}

int AnalogInput::GetTriggerValue()
{
    return mTriggerValue.Get();
}

void AnalogInput::SetTriggerValue(int value)
{
    mTriggerValue.Set(value);
}

int AnalogInput::GetContinuousDelay()
{
    return mContinuousDelay.Get();
}

void AnalogInput::SetContinuousDelay(int delayMs)
{
    mContinuousDelay.Set(delayMs);
}

bool AnalogInput::IsTriggered()
{
    return mTriggered.Get();
}

void AnalogInput::SetTriggered(bool triggered)
{
    mTriggered.Set(triggered);
}

StateMachine* AnalogInput::GetParentStateMachine() const
{
    return mParentStateMachine;
}
