/*
 * Maps one bridge onto separate points for the update in DrvMotorDriver: the speed goes to the
 * analog output alone, on and off to the digital enable alone.
 */
#include "hardware/DRV8840.h"

DRV8840::DRV8840(const std::string& name, DigitalIO* enable, DigitalIO* phase, DigitalIO* sleep, DigitalIO* notFault,
                 AnalogOutput* speed)
    : DrvMotorDriver("drv8840@" + name, enable, nullptr, phase, sleep, notFault, speed)
{
}

void DRV8840::SetSpeedPercent(double speedPercent)
{
    mSpeedPercent.Set(speedPercent);
    if (mIoSpeedIn != nullptr)
        mIoSpeedIn->SetValuePercent(speedPercent);
}

void DRV8840::SetEnable(bool enable)
{
    if (mIoEnableIn != nullptr)
        mIoEnableIn->Set(enable);
}

void DRV8840::SetSleep(bool sleep)
{
    if (mIoSleepIn != nullptr)
        mIoSleepIn->Set(sleep);
}

std::string DRV8840::GetFaultText() const
{
    return "DRV8840: Motor fault detected!";
}

void DRV8840::ReactToFault()
{
    // Overwrites the stored speed as well, so after a fault the motor needs a new one.
    SetSpeedPercent(0);
    SetEnable(false);
}

void DRV8840::SwitchOff()
{
    SetSleep(false);
    SetEnable(false);
}
