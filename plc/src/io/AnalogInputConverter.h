#pragma once

#include "data/DataGroup.h"
#include "data/DataValueBoolean.h"
#include "data/DataValueDouble.h"
#include "data/DataValueInteger.h"
#include "data/DataValueString.h"
#include "io/AnalogInput.h"

#include <string>

// Shows one analog input in engineering units, (counts + offset) x ratio, and
// carries the settings peers write in those units back to the input.
class AnalogInputConverter : public DataGroup
{
public:
    AnalogInputConverter(const std::string& name, AnalogInput* analogInput);
    ~AnalogInputConverter() override = default;

    double ConvertFromIu(int iu);
    int ConvertToIu(double value);
    void SetOffsetIu(int offset);
    int GetOffsetIu();
    void SetRatioFromIu(double ratio);
    double GetRatioFromIu();

    // Once per read cycle of the owning chip: peer changes first, then the
    // input's state shown in engineering units.
    void SyncData();
    void SyncRemoteChanges();
    void SyncLocalChanges();

private:
    AnalogInput* mAnalogInput;
    DataValueString mMode;
    DataValueDouble mValue;
    DataValueDouble mMaxValue;
    DataValueDouble mMinValue;
    DataValueDouble mTriggerValue;
    DataValueInteger mContinuousDelay;
    DataValueBoolean mTriggered;
    DataValueInteger mOffsetIu;
    DataValueDouble mRatioFromIu;
};
