#pragma once

#include "data/DataValueBoolean.h"
#include "data/DataValueDouble.h"
#include "io/AnalogOutput.h"
#include "io/DigitalIO.h"
#include "io/PwmOutput.h"
#include "stateMachine/DriverStateMachine.h"

#include <string>

// DC-motor bridge driven through points of other chips: PHASE (direction),
// ENABLE (a digital line or a PWM for speed) and REF (current limit). Switched
// on and off by its requested state; off, STOP and any refused request all leave
// the bridge without drive.
class A3959 : public DriverStateMachine
{
public:
    static inline const std::string STATE_ON = "ON";
    static inline const std::string STATE_OFF = "OFF";

    A3959(const std::string& name, DigitalIO* phase, PwmOutput* enable, AnalogOutput* reference);
    A3959(const std::string& name, DigitalIO* phase, DigitalIO* enable, AnalogOutput* reference);

    // The setters act on the points at once.
    void SetSpeedPercent(double speedPercent);
    void SetEnable(bool enable);
    void SetDirectionForward(bool forward);
    void SetMaxCurrrentPercent(double percent);

    void ExecuteDriverInit() override;
    void ExecuteDriverUpdate() override;

protected:
    void MakeSafe() override;

private:
    A3959(const std::string& name, DigitalIO* phase, DigitalIO* enable, PwmOutput* enablePwm, AnalogOutput* reference);

    void SwitchOn();
    void SwitchOff();

    DigitalIO* mIoPhaseIn;
    DigitalIO* mIoEnableIn;
    PwmOutput* mIoEnablePwmIn;
    AnalogOutput* mIoRef;
    DataValueDouble mLoadSpeedPercent;
    DataValueDouble mLoadMaxCurrentPercent;
    DataValueBoolean mEnable;
    DataValueBoolean mDirectionForward;
};
