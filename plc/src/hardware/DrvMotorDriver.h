#pragma once

#include "data/DataValueBoolean.h"
#include "data/DataValueDouble.h"
#include "io/AnalogOutput.h"
#include "io/DigitalIO.h"
#include "io/PwmOutput.h"
#include "stateMachine/DriverStateMachine.h"

#include <string>

// What the two DRV-family bridges share: enable, phase, sleep and an active-low
// fault line on digital points, a speed output, and an update that checks the
// fault line before it applies direction, speed and the requested state. The
// chips differ in how they take enable, sleep and speed, which each supplies.
class DrvMotorDriver : public DriverStateMachine
{
public:
    static inline const std::string STATE_ON = "ON";
    static inline const std::string STATE_OFF = "OFF";

    virtual void SetSpeedPercent(double speedPercent) = 0;
    virtual void SetEnable(bool enable) = 0;
    virtual void SetSleep(bool sleep) = 0;
    void SetDirectionForward(bool forward);

    void ExecuteDriverInit() override;
    void ExecuteDriverUpdate() override;

protected:
    DrvMotorDriver(const std::string& machineName, DigitalIO* enable, PwmOutput* enablePwm, DigitalIO* phase,
                   DigitalIO* sleep, DigitalIO* notFault, AnalogOutput* speed);

    virtual std::string GetFaultText() const = 0;
    virtual void ReactToFault() = 0;
    virtual void SwitchOff() = 0;
    void MakeSafe() override;

    DigitalIO* mIoEnableIn;
    PwmOutput* mIoEnablePwmIn;
    DigitalIO* mIoPhaseIn;
    DigitalIO* mIoSleepIn;
    DigitalIO* mIoNotFaultOut;
    AnalogOutput* mIoSpeedIn;
    DataValueDouble mSpeedPercent;
    DataValueBoolean mDirectionForward;
    DataValueBoolean mIsOnError;
};
