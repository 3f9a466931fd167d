#pragma once

// The motion board on a simulated bus: its three chips at their addresses and a
// chuck that moves. The chuck's motor runs while the PWM pin 7 is driven and
// the DAC gives it current; its speed follows the pin's duty, its direction the
// expander's pin 4 (high: towards the retracted end). At 100 % the chuck
// crosses its whole travel in `travelMs`. Each end's switch closes (pulls its
// pin low) when the chuck comes within `switchZone` of that end and, like a
// lever switch, opens again only once the chuck has moved `switchRelease`
// further away, so that backing off after reaching it (90 ms, and one late loop)
// leaves it closed: keep switchRelease x travelMs several times 100 ms, and
// switchZone + switchRelease below 1 - switchZone, so that the far switch is open
// again before the near one closes.
//
// The chuck moves with the clock, but by at most `kLongestStepMs` between two
// looks of the controller at the bus: the controller's loop on the board is never
// held up for long, a loaded test machine may hold the test's process for
// hundreds of milliseconds, and the chuck must not run on past its switch
// meanwhile.

#include "SimulatedChips.h"
#include "SimulatedI2cBus.h"

#include <chrono>
#include <string>

namespace vqxsim
{

class SimulatedMotionBoard
{
public:
    static constexpr unsigned char ADDR_DIO = 0x1A;
    static constexpr unsigned char ADDR_PWM = 0x63;
    static constexpr unsigned char ADDR_MOTOR_REF = 0x0D;
    static constexpr unsigned PIN_MOTOR_DIR = 4;
    static constexpr unsigned PIN_RETRACTED = 5;
    static constexpr unsigned PIN_EXTENDED = 6;
    static constexpr unsigned PIN_FOOT_SWITCH = 7;
    static constexpr unsigned PIN_MOTOR_ENABLE = 7;
    static constexpr unsigned PIN_LIGHT = 0;

    struct Settings
    {
        double travelMs = 600;
        double switchZone = 0.1;
        double switchRelease = 0.6;
        // 0 is the retracted end, 1 the extended end.
        double startPosition = 0.5;
    };

    struct ChuckStatus
    {
        double position;
        bool retracted;
        bool extended;
        // +1 extending, -1 retracting, 0 standing.
        int direction;
        double speedPercent;
    };

    SimulatedMotionBoard(SimulatedI2cBus& bus, const Settings& settings);
    ~SimulatedMotionBoard();

    SimulatedMotionBoard(const SimulatedMotionBoard&) = delete;
    SimulatedMotionBoard& operator=(const SimulatedMotionBoard&) = delete;

    void SetFootSwitchPressed(bool pressed);
    ChuckStatus GetChuck();
    // The light's brightness in percent of full: the PWM pin is active low.
    double GetLightPercent();

    SimulatedPca9557& Dio() { return mDio; }
    SimulatedPca9531& Pwm() { return mPwm; }
    SimulatedDac121C081& MotorRef() { return mMotorRef; }

    static constexpr double kLongestStepMs = 20;

private:
    // Under the bus lock.
    void Advance();
    double MotorSpeed() const;
    int MotorDirection() const;
    void UpdateSwitches();

    SimulatedI2cBus& mBus;
    Settings mSettings;
    SimulatedPca9557 mDio;
    SimulatedPca9531 mPwm;
    SimulatedDac121C081 mMotorRef;
    double mPosition;
    bool mRetractedClosed = false;
    bool mExtendedClosed = false;
    std::chrono::steady_clock::time_point mLastAdvance;
};

} // namespace vqxsim
