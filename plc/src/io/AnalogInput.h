#pragma once

#include "data/DataGroup.h"
#include "data/DataValueBoolean.h"
#include "data/DataValueInteger.h"
#include "data/DataValueString.h"

#include <string>

class StateMachine;

// One analog input of a chip in raw counts. Its mode tells the chip driver when
// to read it: never, once, periodically, or until a threshold is crossed.
class AnalogInput : public DataGroup
{
public:
    static inline const std::string MODE_OFF = "OFF";
    static inline const std::string MODE_SINGLE = "SINGLE";
    static inline const std::string MODE_CONTINUOUS = "CONTINUOUS";
    static inline const std::string MODE_TRIGGER_HIGH = "TRIGGER_HIGH";
    static inline const std::string MODE_TRIGGER_LOW = "TRIGGER_LOW";

    AnalogInput(const std::string& name, StateMachine* parent);
    ~AnalogInput() override = default;

    // Whether a text is one of the five modes.
    static bool IsKnownMode(const std::string& mode);

    std::string GetMode();
    void SetMode(const std::string& mode);
    // A new reading: stores it, ends a single reading and fires a trigger that
    // the reading reaches.
    void SetValue(int value);
    int GetValue();
    int GetMinValue();
    void SetMinValue(int value);
    int GetMaxValue();
    void SetMaxValue(int value);
    int GetTriggerValue();
    void SetTriggerValue(int value);
    int GetContinuousDelay();
    void SetContinuousDelay(int delayMs);
    bool IsTriggered();
    void SetTriggered(bool triggered);

    StateMachine* GetParentStateMachine() const;

private:
    StateMachine* mParentStateMachine;
    DataValueString mMode;
    DataValueInteger mValue;
    DataValueInteger mMaxValue;
    DataValueInteger mMinValue;
    DataValueInteger mTriggerValue;
    DataValueInteger mContinuousDelay;
    DataValueBoolean mTriggered;
};
