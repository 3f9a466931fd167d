/*
 * Mirrors an AnalogInput in engineering units and passes peer settings back to it in counts. The
 * input holds the real state; the values here are copies that SyncLocalChanges overwrites. The
 * offset and ratio exist only here and start at 0, so they must be set before conversions mean
 * anything.
 */
#include "io/AnalogInputConverter.h"

#include <limits>
#include <syslog.h>
#include <vector>

AnalogInputConverter::AnalogInputConverter(const std::string& name, AnalogInput* analogInput)
    : DataGroup(name), mAnalogInput(analogInput), mMode("mode", ""), mValue("value", 0), mMaxValue("max", 0),
      mMinValue("min", 0), mTriggerValue("triggerValue", 0), mContinuousDelay("continuousDelayMs", 0),
      mTriggered("triggered", false), mOffsetIu("offsetIu", 0), mRatioFromIu("ratioFromIu", 0)
{
    mMode.ListenToRemoteChanges(true);
    mTriggerValue.ListenToRemoteChanges(true);
    mContinuousDelay.ListenToRemoteChanges(true);
    for (DataValue* value : std::vector<DataValue*>{&mMode, &mValue, &mMaxValue, &mMinValue, &mTriggerValue,
                                                    &mContinuousDelay, &mTriggered, &mOffsetIu, &mRatioFromIu})
        AddValue(value);
}

// With offset -100 and ratio 0.5, a count of 300 becomes 100.0, and ConvertToIu turns 100.0 back
// into 300.
double AnalogInputConverter::ConvertFromIu(int iu)
{
    return (iu + mOffsetIu.Get()) * mRatioFromIu.Get();
}

int AnalogInputConverter::ConvertToIu(double value)
{
    // A peer's value (or a ratio of 0) may give a count no int holds.
    const double iu = value / mRatioFromIu.Get() - mOffsetIu.Get();
    // Only NaN differs from itself; 0 divided by a ratio of 0 produces it.
    if (!(iu == iu))
        return 0;
    // Casting a double outside the range of int is undefined, so both ends are cut off first. A
    // value of 5 with ratio 0 is infinite and ends here.
    if (iu >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (iu <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    // The cast drops the fraction, so 2.9 becomes 2.
    return static_cast<int>(iu);
}

void AnalogInputConverter::SetOffsetIu(int offset)
{
    mOffsetIu.Set(offset);
    // Every converted value depends on the offset, so all are refreshed at once. The threshold
    // keeps its count in the input; only its shown value moves.
    SyncLocalChanges();
}

int AnalogInputConverter::GetOffsetIu()
{
    return mOffsetIu.Get();
}

void AnalogInputConverter::SetRatioFromIu(double ratio)
{
    mRatioFromIu.Set(ratio);
    SyncLocalChanges();
}

double AnalogInputConverter::GetRatioFromIu()
{
    return mRatioFromIu.Get();
}

void AnalogInputConverter::SyncData()
{
    // Peer changes must go first: the local pass overwrites mode, threshold and delay with the
    // input's own, which would lose a request not yet handed over.
    SyncRemoteChanges();
    SyncLocalChanges();
}

void AnalogInputConverter::SyncRemoteChanges()
{
    if (mMode.HasChangeRemotely())
    {
        const std::string mode = mMode.Get();
        // An unknown mode never reaches the input, and the local pass of SyncData then puts the
        // input's real mode back.
        if (AnalogInput::IsKnownMode(mode))
            mAnalogInput->SetMode(mode);
        else
            syslog(LOG_WARNING, "%s: unknown mode \"%s\" ignored\n", mName.c_str(), mode.c_str());
    }
    if (mTriggerValue.HasChangeRemotely())
        mAnalogInput->SetTriggerValue(ConvertToIu(mTriggerValue.Get()));
    if (mContinuousDelay.HasChangeRemotely())
        mAnalogInput->SetContinuousDelay(mContinuousDelay.Get());
}

void AnalogInputConverter::SyncLocalChanges()
{
    mMode.Set(mAnalogInput->GetMode());
    mValue.Set(ConvertFromIu(mAnalogInput->GetValue()));
    mMaxValue.Set(ConvertFromIu(mAnalogInput->GetMaxValue()));
    mMinValue.Set(ConvertFromIu(mAnalogInput->GetMinValue()));
    mTriggerValue.Set(ConvertFromIu(mAnalogInput->GetTriggerValue()));
    mContinuousDelay.Set(mAnalogInput->GetContinuousDelay());
    mTriggered.Set(mAnalogInput->IsTriggered());
}
