/*
 * Links a set of named data values to the motor controller's byte registers. The write pass packs
 * the control flags and mode into one byte, then sends speed and position as low and high bytes;
 * the read pass unpacks one status byte into diagnostic, index and motion state. Init sends the
 * current values at once, so the controller starts from them.
 */
#include "hardware/TMC2226.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <syslog.h>
#include <vector>

namespace
{
constexpr uint8_t kStatusRegister = 0;
constexpr uint8_t kControlRegister = 1;
constexpr uint8_t kSpeedLowRegister = 2;
constexpr uint8_t kSpeedHighRegister = 3;
constexpr uint8_t kPositionLowRegister = 4;
constexpr uint8_t kPositionHighRegister = 5;
// The position register holds a 15-bit magnitude and a sign bit.
constexpr long long kMaxPositionMagnitude = 0x7FFF;
constexpr int kMaxSpeed = 0xFFFF;
} // namespace

TMC2226::TMC2226(unsigned char devAddr, I2cBus* bus)
    : HardwareStateMachine("TMC2226@" + I2cDevice::IntToHex(devAddr)),
      mI2cDevice(std::make_unique<I2cDevice>(devAddr, bus)), mOutEnable("setEnable", false), mOutMs1("setMs1", false),
      mOutMs2("setMs2", false), mOutStandby("setStandby", false), mOutDirection("setDirection", false),
      mOutStepPwm("setStepPwm", 0), mOutPowerDown("setPowerDown", false), mInpIndex("getIndex", false),
      mInpDiagnostic("getDiagnostic", false), mTargetSpeed("targetSpeed", 100), mTargetPos("targetPos", 0),
      mCtrlState("ctrlState", ""), mCtrlMode("ctrlMode", CTRL_OFF)
{
    // The index, diagnostic and ctrlState values are left out of this list because the read pass
    // sets them from the chip; they are still added below with the others.
    const std::vector<DataValue*> listened = {&mOutEnable,  &mOutMs1,       &mOutMs2,      &mOutStandby, &mOutDirection,
                                              &mOutStepPwm, &mOutPowerDown, &mTargetSpeed, &mTargetPos,  &mCtrlMode};
    for (DataValue* value : listened)
        value->ListenToRemoteChanges(true);
    for (DataValue* value : std::vector<DataValue*>{&mOutEnable, &mOutMs1, &mOutMs2, &mOutStandby, &mOutDirection,
                                                    &mOutStepPwm, &mOutPowerDown, &mInpIndex, &mInpDiagnostic,
                                                    &mTargetSpeed, &mTargetPos, &mCtrlState, &mCtrlMode})
        AddValue(value);
}

void TMC2226::ExecuteHardwareInit()
{
    mI2cDevice->Init();
    ExecuteHardwareWrite();
}

void TMC2226::ExecuteHardwareRead()
{
    const uint8_t status = mI2cDevice->ReadRegisterByte(kStatusRegister);
    mInpDiagnostic.Set(status & 0x01);
    mInpIndex.Set(status & 0x02);
    // The top two bits hold the motion state: status 0x81 sets the diagnostic, clears the index
    // and gives 2, MOTION_COMPLETE. The value 3 has no name here and leaves the last state
    // standing.
    switch (status >> 6)
    {
    case 0:
        mCtrlState.Set(CTRL_OFF);
        break;
    case 1:
        mCtrlState.Set(CTRL_ABS_POS_MOVE);
        break;
    case 2:
        mCtrlState.Set(CTRL_MOTION_COMPLETE);
        break;
    default:
        break;
    }
}

void TMC2226::ExecuteHardwareWrite()
{
    // Enable, direction and an absolute move together give 0x01 | 0x04 | 0x40 = 0x45.
    uint8_t control = 0;
    control |= mOutEnable.Get() ? 0x01 : 0;
    control |= mOutStandby.Get() ? 0x02 : 0;
    control |= mOutDirection.Get() ? 0x04 : 0;
    control |= mOutMs1.Get() ? 0x08 : 0;
    control |= mOutMs2.Get() ? 0x10 : 0;
    const std::string mode = mCtrlMode.Get();
    if (mode == CTRL_ABS_POS_MOVE)
        control |= 0x40;
    // A valid mode clears the remembered one, so that the same unknown mode is logged again if it
    // returns later. MOTION_COMPLETE is a state to report, not a mode to request, and is refused
    // like an unknown text.
    if (mode == CTRL_ABS_POS_MOVE || mode == CTRL_OFF)
    {
        mRefusedCtrlMode.clear();
    }
    else if (mode != mRefusedCtrlMode)
    {
        // Any other mode keeps the controller off.
        syslog(LOG_WARNING, "%s: unknown control mode \"%s\", OFF is used\n", mName.c_str(), mode.c_str());
        mRefusedCtrlMode = mode;
    }
    mI2cDevice->WriteRegisterByte(kControlRegister, control);

    // Peers write speed and position: keep both within their registers.
    const int speed = std::clamp(mTargetSpeed.Get(), 0, kMaxSpeed);
    // A speed of 1000 is 0x03E8: 0xE8 goes to the low register and 0x03 to the high one.
    mI2cDevice->WriteRegisterByte(kSpeedLowRegister, static_cast<uint8_t>(speed & 0xFF));
    mI2cDevice->WriteRegisterByte(kSpeedHighRegister, static_cast<uint8_t>(speed >> 8));

    // The magnitude is taken in long long because the smallest int has no positive counterpart in
    // int. A position of 300 (0x012C) is sent as 0x2C, 0x01 and -300 as 0x2C, 0x81; -40000 is
    // limited to 0x7FFF and sent as 0xFF, 0xFF.
    const long long position = mTargetPos.Get();
    const long long magnitude = std::min(std::llabs(position), kMaxPositionMagnitude);
    mI2cDevice->WriteRegisterByte(kPositionLowRegister, static_cast<uint8_t>(magnitude & 0xFF));
    mI2cDevice->WriteRegisterByte(kPositionHighRegister,
                                  static_cast<uint8_t>(((magnitude >> 8) & 0x7F) | (position <= 0 ? 0x80 : 0)));
}
