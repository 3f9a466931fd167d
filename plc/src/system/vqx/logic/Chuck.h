#pragma once

#include "data/DataValueBoolean.h"
#include "data/DataValueDouble.h"
#include "data/DataValueInteger.h"
#include "hardware/A3959.h"
#include "io/DigitalIO.h"
#include "stateMachine/LogicStateMachine.h"
#include "stateMachine/RangeCheck.h"
#include "stateMachine/Timer.h"

#include <string>

// The block chuck: runs its motor towards the requested end until that end's
// limit switch closes, backs off briefly and stops. Whenever it does not move on
// purpose (off, error, stop, a refused request, a change of direction) the motor
// is switched off first.
class Chuck : public LogicStateMachine
{
public:
    static inline const std::string STATE_OFF = "OFF";
    static inline const std::string STATE_RETRACTED = "RETRACTED";
    static inline const std::string STATE_EXTENDED = "EXTENDED";
    static inline const std::string STATE_RETRACTING = "RETRACTING";
    static inline const std::string STATE_RETRACTING_BACK_TO_SWITCH = "RETRACTING_BACK_TO_SWITCH";
    static inline const std::string STATE_EXTENDING = "EXTENDING";
    static inline const std::string STATE_EXTENDING_BACK_TO_SWITCH = "EXTENDING_BACK_TO_SWITCH";

    // The left switch closes at the retracted end, the right one at the extended end.
    Chuck(A3959* motorDriver, DigitalIO* leftLimitSwitch, DigitalIO* rightLimitSwitch);

    void ExecuteLogicInit() override;
    void ExecuteLogicUpdate() override;

protected:
    void MakeSafe() override;

private:
    // What differs between the two directions of travel.
    struct Move
    {
        const std::string& requested;
        const std::string& startFrom;
        const std::string& moving;
        const std::string& backingOff;
        DigitalIO* endSwitch;
        DataValueDouble& speedPercent;
        RangeCheck& speedCheck;
        DataValueInteger& timeoutMs;
        RangeCheck& timeoutCheck;
        bool forwardToEnd;
        long backOffMs;
        const char* timeoutMessage;
    };

    void HandleExtend();
    void HandleRetract();
    void HandleMove(const Move& move);
    void StartMotor(const Move& move, bool forward);
    void SwitchMotorOff();
    void ReadSensors();

    A3959* mMotorDriver;
    DigitalIO* mIoLeftLimitSwitch;
    DigitalIO* mIoRightLimitSwitch;
    Timer mTimeoutTimer;
    Timer mBackToSwitchTimer;
    DataValueInteger mExtendTimeoutMs;
    DataValueInteger mRetractTimeoutMs;
    DataValueBoolean mChuckRetractedSensor;
    DataValueBoolean mChuckExtendedSensor;
    DataValueDouble mExtendSpeedPercent;
    DataValueDouble mRetractSpeedPercent;
    RangeCheck mExtendTimeoutCheck;
    RangeCheck mRetractTimeoutCheck;
    RangeCheck mExtendSpeedCheck;
    RangeCheck mRetractSpeedCheck;
};
