#pragma once

#include "data/DataValueBoolean.h"
#include "data/DataValueInteger.h"
#include "data/DataValueString.h"
#include "i2c/I2cBus.h"
#include "i2c/I2cDevice.h"
#include "stateMachine/HardwareStateMachine.h"

#include <memory>
#include <string>

// Register interface to a stepper-motor controller: control lines, target speed
// and position written every loop, diagnostic, index and motion state read back.
class TMC2226 : public HardwareStateMachine
{
public:
    static inline const std::string CTRL_OFF = "OFF";
    static inline const std::string CTRL_ABS_POS_MOVE = "ABS_POS_MOVE";
    static inline const std::string CTRL_MOTION_COMPLETE = "MOTION_COMPLETE";

    TMC2226(unsigned char devAddr, I2cBus* bus);

    void ExecuteHardwareInit() override;
    void ExecuteHardwareRead() override;
    void ExecuteHardwareWrite() override;

private:
    std::unique_ptr<I2cDevice> mI2cDevice;
    DataValueBoolean mOutEnable;
    DataValueBoolean mOutMs1;
    DataValueBoolean mOutMs2;
    DataValueBoolean mOutStandby;
    DataValueBoolean mOutDirection;
    DataValueInteger mOutStepPwm;
    DataValueBoolean mOutPowerDown;
    DataValueBoolean mInpIndex;
    DataValueBoolean mInpDiagnostic;
    DataValueInteger mTargetSpeed;
    DataValueInteger mTargetPos;
    DataValueString mCtrlState;
    DataValueString mCtrlMode;
    // The last control mode refused, so that it is logged once.
    std::string mRefusedCtrlMode;
};
