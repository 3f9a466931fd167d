/*
 * Wires the motion board: creates the three I2C chips, sets up their points and builds the chuck
 * motor's bridge on top of them. The getters translate a signal into a chip and channel, so
 * callers need no pin numbers. The constructor uses the same getters, which therefore depend on
 * the chips existing already.
 */
#include "system/vqx/board/MotionBoard.h"

namespace
{
constexpr int kPwmFrequencyHz = 152;
constexpr unsigned kChannelMotorDir = 4;
constexpr unsigned kChannelLeftProx = 5;
constexpr unsigned kChannelRightProx = 6;
constexpr unsigned kChannelFootSwitch = 7;
constexpr unsigned kBankLight = 0;
constexpr unsigned kBankMotor = 1;
constexpr unsigned char kPinLight = 0;
constexpr unsigned char kPinMotor = 7;
} // namespace

MotionBoard::MotionBoard(I2cBus* bus, IoSystem* ioSystem)
    : InterfaceBoard(ioSystem), mDio(std::make_unique<PCA9557>(ADDR_DIO, bus)),
      mPwms(std::make_unique<PCA9531>(ADDR_PWM, bus)), mMotorRef(std::make_unique<DAC121C081>(ADDR_MOTOR_REF, bus))
{
    // Chips are registered before the bridge, so within a level the runner reaches them first.
    mIoSystem->AddI2cDevice(mDio.get());
    mIoSystem->AddI2cDevice(mPwms.get());
    mIoSystem->AddI2cDevice(mMotorRef.get());

    mPwms->SetFrequency(kBankLight, kPwmFrequencyHz);
    mPwms->SetFrequency(kBankMotor, kPwmFrequencyHz);
    // Each load has its own PWM bank, so light and motor can be dimmed or driven independently:
    // bank 0 feeds pin 0 through PWM0, bank 1 feeds pin 7 through PWM1. Bank and pin mode must be
    // changed together.
    mPwms->SetPinMode(kPinLight, PCA9531::PWM0);
    mPwms->SetPinMode(kPinMotor, PCA9531::PWM1);

    // The proximity switches and the foot switch pull their pins low when active.
    GetRightProxIn()->SetReverse(true);
    GetLeftProxIn()->SetReverse(true);
    GetFootSwitchIn()->SetReverse(true);

    // The bridge takes its direction from the expander, its drive from the PWM chip and its
    // current limit from the DAC, so all three must exist by now.
    mMotorDriver = std::make_unique<A3959>("chuck", GetMotorDirOut(), GetMotorPwm(), GetMotorMaxCurrent());
    mIoSystem->AddHardware(mMotorDriver.get());
}

DigitalIO* MotionBoard::GetMotorDirOut()
{
    return mDio->GetDigitalIO(kChannelMotorDir);
}

DigitalIO* MotionBoard::GetLeftProxIn()
{
    return mDio->GetDigitalIO(kChannelLeftProx);
}

DigitalIO* MotionBoard::GetRightProxIn()
{
    return mDio->GetDigitalIO(kChannelRightProx);
}

DigitalIO* MotionBoard::GetFootSwitchIn()
{
    return mDio->GetDigitalIO(kChannelFootSwitch);
}

PwmOutput* MotionBoard::GetLightPwm()
{
    return mPwms->GetPwm(kBankLight);
}

PwmOutput* MotionBoard::GetMotorPwm()
{
    return mPwms->GetPwm(kBankMotor);
}

AnalogOutput* MotionBoard::GetMotorMaxCurrent()
{
    return mMotorRef->GetAnalogOutput();
}

A3959* MotionBoard::GetMotorDriver()
{
    return mMotorDriver.get();
}
