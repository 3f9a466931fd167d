/*
 * Supplies the speed, enable and sleep handling of one bridge to the shared update in
 * DrvMotorDriver. The constructor used decides where the speed goes: with a PWM enable it is the
 * PWM's duty and the analog speed output is held at 100 percent, with a digital enable the analog
 * output carries it.
 */
#include "hardware/DRV8256.h"

DRV8256::DRV8256(const std::string& name, DigitalIO* enable, DigitalIO* phase, DigitalIO* sleep, DigitalIO* notFault,
                 AnalogOutput* speed)
    : DrvMotorDriver("drv8256@" + name, enable, nullptr, phase, sleep, notFault, speed)
{
}

DRV8256::DRV8256(const std::string& name, PwmOutput* enable, DigitalIO* phase, DigitalIO* sleep, DigitalIO* notFault,
                 AnalogOutput* speed)
    : DrvMotorDriver("drv8256@" + name, nullptr, enable, phase, sleep, notFault, speed)
{
}

void DRV8256::SetSpeedPercent(double speedPercent)
{
    mSpeedPercent.Set(speedPercent);
    if (mIoEnablePwmIn != nullptr)
    {
        mIoEnablePwmIn->SetValuePercent(speedPercent);
        if (mIoSpeedIn != nullptr)
            mIoSpeedIn->SetValuePercent(100);
    }
    else if (mIoSpeedIn != nullptr)
    {
        mIoSpeedIn->SetValuePercent(speedPercent);
    }
}

void DRV8256::SetEnable(bool enable)
{
    if (mIoEnableIn != nullptr)
        mIoEnableIn->Set(enable);
    if (mIoEnablePwmIn != nullptr)
    {
        if (mIoSpeedIn != nullptr)
            mIoSpeedIn->SetValuePercent(100);
        // Enabling brings the stored speed back as the duty; disabling writes 0 and keeps the
        // stored speed.
        mIoEnablePwmIn->SetValuePercent(enable ? mSpeedPercent.Get() : 0);
    }
}

void DRV8256::SetSleep(bool sleep)
{
    // The sleep input is active low.
    if (mIoSleepIn != nullptr)
        mIoSleepIn->Set(!sleep);
}

std::string DRV8256::GetFaultText() const
{
    return "DRV8256: Motor fault detected!";
}

void DRV8256::ReactToFault()
{
    SetSpeedPercent(0);
    SetEnable(false);
    SetSleep(true);
}

void DRV8256::SwitchOff()
{
    SetSleep(false);
    SetEnable(false);
    // Clears the stored speed too, so the next ON starts at 0 until a new speed is set.
    SetSpeedPercent(0);
}
