#pragma once

#include "hardware/A3959.h"
#include "hardware/DAC121C081.h"
#include "hardware/PCA9531.h"
#include "hardware/PCA9557.h"
#include "i2c/I2cBus.h"
#include "system/InterfaceBoard.h"

#include <memory>

// The motion board: expander (motor direction, both chuck limit switches, foot
// switch), PWM generator (light, motor enable) and DAC (motor current limit),
// and the chuck motor's bridge driven through them.
class MotionBoard : public InterfaceBoard
{
public:
    static constexpr unsigned char ADDR_DIO = 0x1A;
    static constexpr unsigned char ADDR_PWM = 0x63;
    static constexpr unsigned char ADDR_MOTOR_REF = 0x0D;

    MotionBoard(I2cBus* bus, IoSystem* ioSystem);

    DigitalIO* GetMotorDirOut();
    DigitalIO* GetLeftProxIn();
    DigitalIO* GetRightProxIn();
    DigitalIO* GetFootSwitchIn();
    PwmOutput* GetLightPwm();
    PwmOutput* GetMotorPwm();
    AnalogOutput* GetMotorMaxCurrent();
    A3959* GetMotorDriver();

private:
    std::unique_ptr<PCA9557> mDio;
    std::unique_ptr<PCA9531> mPwms;
    std::unique_ptr<A3959> mMotorDriver;
    std::unique_ptr<DAC121C081> mMotorRef;
};
