/*
 * Simulates a motor-driven chuck with its end switches, foot switch and light, on three chips
 * attached to a simulated bus. The bus calls Advance before each transfer, which moves the chuck
 * by what the chips' outputs now say and sets the switch pins the controller reads next. The
 * test-side calls go through the bus's Locked, so they see the same up-to-date state.
 */
#include "SimulatedMotionBoard.h"

#include <algorithm>

namespace vqxsim
{

SimulatedMotionBoard::SimulatedMotionBoard(SimulatedI2cBus& bus, const Settings& settings)
    : mBus(bus), mSettings(settings), mPosition(std::clamp(settings.startPosition, 0.0, 1.0)),
      mLastAdvance(std::chrono::steady_clock::now())
{
    // Sets the switch pins for the start position before the chips can be reached through the bus.
    UpdateSwitches();
    mBus.Attach(ADDR_DIO, &mDio);
    mBus.Attach(ADDR_PWM, &mPwm);
    mBus.Attach(ADDR_MOTOR_REF, &mMotorRef);
    mBus.SetWorld([this] { Advance(); });
}

SimulatedMotionBoard::~SimulatedMotionBoard()
{
    // The callback captures `this`, so the bus must drop it before the board is gone.
    mBus.SetWorld(nullptr);
}

void SimulatedMotionBoard::SetFootSwitchPressed(bool pressed)
{
    mBus.Locked([&] { mDio.SetPin(PIN_FOOT_SWITCH, !pressed); });
}

SimulatedMotionBoard::ChuckStatus SimulatedMotionBoard::GetChuck()
{
    ChuckStatus status{};
    mBus.Locked([&] {
        const double speed = MotorSpeed();
        status.position = mPosition;
        status.retracted = mRetractedClosed;
        status.extended = mExtendedClosed;
        status.direction = speed > 0 ? MotorDirection() : 0;
        status.speedPercent = speed * 100;
    });
    return status;
}

double SimulatedMotionBoard::GetLightPercent()
{
    double percent = 0;
    mBus.Locked([&] { percent = (1 - mPwm.GetPinDuty(PIN_LIGHT)) * 100; });
    return percent;
}

double SimulatedMotionBoard::MotorSpeed() const
{
    // The DAC value only gates the motor: any value above zero gives the same speed, which comes
    // from the PWM duty alone.
    if (mMotorRef.GetValue() == 0 || mMotorRef.IsPoweredDown())
        return 0;
    return mPwm.GetPinDuty(PIN_MOTOR_ENABLE);
}

int SimulatedMotionBoard::MotorDirection() const
{
    return mDio.GetDrivenLevel(PIN_MOTOR_DIR) ? -1 : 1;
}

void SimulatedMotionBoard::Advance()
{
    const auto now = std::chrono::steady_clock::now();
    const double elapsedMs =
        std::min(std::chrono::duration<double, std::milli>(now - mLastAdvance).count(), kLongestStepMs);
    // Time above the step limit is dropped, not made up later: after a 300 ms gap the chuck moves
    // for 20 ms, at full duty and 600 ms travel about 0.033.
    mLastAdvance = now;
    mPosition = std::clamp(mPosition + MotorDirection() * MotorSpeed() * elapsedMs / mSettings.travelMs, 0.0, 1.0);
    UpdateSwitches();
}

// Between its closing and opening points a switch keeps its state. With the default settings the
// retracted one closes at 0.1 and opens above 0.7, the extended one closes at 0.9 and opens below
// 0.3.
void SimulatedMotionBoard::UpdateSwitches()
{
    const double retractedCloses = mSettings.switchZone;
    const double extendedCloses = 1 - mSettings.switchZone;
    if (mPosition <= retractedCloses)
        mRetractedClosed = true;
    else if (mPosition > retractedCloses + mSettings.switchRelease)
        mRetractedClosed = false;
    if (mPosition >= extendedCloses)
        mExtendedClosed = true;
    else if (mPosition < extendedCloses - mSettings.switchRelease)
        mExtendedClosed = false;
    mDio.SetPin(PIN_RETRACTED, !mRetractedClosed);
    mDio.SetPin(PIN_EXTENDED, !mExtendedClosed);
}

} // namespace vqxsim
