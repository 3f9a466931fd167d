/*
 * Moves the chuck between its two ends by steering the motor driver's machine. Each update copies
 * the limit switches into the published values, deals with errors, "OFF" and reversals, and only
 * then lets HandleMove advance the move. Both directions share HandleMove, with a Move record
 * holding what differs. A move passes from "OFF" or the opposite end through moving and backing
 * off to the requested end, or to an error on time-out.
 */
#include "system/vqx/logic/Chuck.h"

#include <limits>
#include <vector>

namespace
{
constexpr int kDefaultTimeoutMs = 20000;
constexpr double kDefaultSpeedPercent = 95;
// How long the motor runs in reverse after the end switch has closed, separately for each
// direction.
constexpr long kExtendBackOffMs = 50;
constexpr long kRetractBackOffMs = 90;
constexpr double kFullCurrentPercent = 100;
} // namespace

Chuck::Chuck(A3959* motorDriver, DigitalIO* leftLimitSwitch, DigitalIO* rightLimitSwitch)
    : LogicStateMachine("chuck"), mMotorDriver(motorDriver), mIoLeftLimitSwitch(leftLimitSwitch),
      mIoRightLimitSwitch(rightLimitSwitch), mExtendTimeoutMs("extendTimeoutMs", kDefaultTimeoutMs),
      mRetractTimeoutMs("retractTimeoutMs", kDefaultTimeoutMs), mChuckRetractedSensor("chuckRetractedSensor", false),
      mChuckExtendedSensor("chuckExtendedSensor", false),
      mExtendSpeedPercent("extendSpeedPercent", kDefaultSpeedPercent),
      mRetractSpeedPercent("retractSpeedPercent", kDefaultSpeedPercent),
      mExtendTimeoutCheck("chuck extendTimeoutMs", 0, std::numeric_limits<int>::max()),
      mRetractTimeoutCheck("chuck retractTimeoutMs", 0, std::numeric_limits<int>::max()),
      mExtendSpeedCheck("chuck extendSpeedPercent", 0, 100), mRetractSpeedCheck("chuck retractSpeedPercent", 0, 100)
{
    // Only resting states can be requested; moving and backing off are reported as current states
    // while a move is under way.
    AddAllowedRequestedState(STATE_RETRACTED);
    AddAllowedRequestedState(STATE_EXTENDED);
    AddAllowedRequestedState(STATE_OFF);
    // The four settings accept remote changes; the two sensor values are only published.
    for (DataValue* listened :
         std::vector<DataValue*>{&mExtendTimeoutMs, &mRetractTimeoutMs, &mExtendSpeedPercent, &mRetractSpeedPercent})
        listened->ListenToRemoteChanges(true);
    for (DataValue* value : std::vector<DataValue*>{&mExtendTimeoutMs, &mRetractTimeoutMs, &mChuckRetractedSensor,
                                                    &mChuckExtendedSensor, &mExtendSpeedPercent, &mRetractSpeedPercent})
        AddValue(value);
    // The chuck depends on the motor driver and on the machines behind both switches, since it can
    // neither move nor detect an end without them.
    AddDependency(mMotorDriver);
    AddDependency(mIoLeftLimitSwitch->GetParentStateMachine());
    AddDependency(mIoRightLimitSwitch->GetParentStateMachine());
}

void Chuck::ReadSensors()
{
    mChuckRetractedSensor.Set(mIoLeftLimitSwitch->Get());
    mChuckExtendedSensor.Set(mIoRightLimitSwitch->Get());
}

void Chuck::ExecuteLogicInit()
{
    mIoLeftLimitSwitch->SetDirection(IO_DIR::INPUT);
    mIoRightLimitSwitch->SetDirection(IO_DIR::INPUT);
    ReadSensors();
}

void Chuck::ExecuteLogicUpdate()
{
    ReadSensors();
    // "READY" is no position of the chuck, so it is turned into "OFF", which the next update
    // carries out.
    if (IsRequestedStateIs(STATE_READY))
    {
        SetRequestedState(STATE_OFF);
        return;
    }
    // Neither error check returns, so an "OFF" request is still handled below. It is the way out
    // of an error here: HandleMove has no step that starts from "ERROR", so a request for an end
    // alone moves nothing.
    if (mMotorDriver->IsCurrentStateIs(STATE_ERROR))
        GotoErrorState("Chuck Motor driver error");
    if (IsCurrentStateIs(STATE_ERROR))
        SwitchMotorOff();
    if (IsRequestedStateIs(STATE_OFF))
    {
        SwitchMotorOff();
        SetCurrentState(STATE_OFF);
        return;
    }
    // On arrival the motor has already been switched off, so there is nothing left to do at the
    // requested end.
    if (IsAtRequestedState())
        return;

    // A request for the other end while moving or backing off: stop first; the
    // next update starts the new move from "OFF", watched by its switch and time-out.
    const bool extending = IsCurrentStateIs(STATE_EXTENDING) || IsCurrentStateIs(STATE_EXTENDING_BACK_TO_SWITCH);
    const bool retracting = IsCurrentStateIs(STATE_RETRACTING) || IsCurrentStateIs(STATE_RETRACTING_BACK_TO_SWITCH);
    if ((extending && IsRequestedStateIs(STATE_RETRACTED)) || (retracting && IsRequestedStateIs(STATE_EXTENDED)))
    {
        SwitchMotorOff();
        SetCurrentState(STATE_OFF);
        return;
    }

    if (IsRequestedStateIs(STATE_EXTENDED))
        HandleExtend();
    if (IsRequestedStateIs(STATE_RETRACTED))
        HandleRetract();
}

void Chuck::HandleExtend()
{
    // The values fill Move by position, so their order must match its fields. Extending runs the
    // motor with forward false and backs off for 50 ms with forward true.
    HandleMove({STATE_EXTENDED, STATE_RETRACTED, STATE_EXTENDING, STATE_EXTENDING_BACK_TO_SWITCH, mIoRightLimitSwitch,
                mExtendSpeedPercent, mExtendSpeedCheck, mExtendTimeoutMs, mExtendTimeoutCheck, false, kExtendBackOffMs,
                "Timeout extending the chuck"});
}

void Chuck::HandleRetract()
{
    // The mirror of extending: forward true towards the left switch, then 90 ms with forward
    // false.
    HandleMove({STATE_RETRACTED, STATE_EXTENDED, STATE_RETRACTING, STATE_RETRACTING_BACK_TO_SWITCH, mIoLeftLimitSwitch,
                mRetractSpeedPercent, mRetractSpeedCheck, mRetractTimeoutMs, mRetractTimeoutCheck, true,
                kRetractBackOffMs, "Timeout Retracting the chuck"});
}

// Advances one move by its current state. The blocks are tested in sequence, not as alternatives,
// so a state set by one block is seen by the next within the same update. Extending from
// "RETRACTED", for example, goes to "EXTENDING", to "EXTENDING_BACK_TO_SWITCH" once the right
// switch closes, and to "EXTENDED" after the back-off.
void Chuck::HandleMove(const Move& move)
{
    if (IsCurrentStateIs(STATE_OFF) || IsCurrentStateIs(move.startFrom))
    {
        if (!move.endSwitch->Get())
        {
            SetCurrentState(move.moving);
            StartMotor(move, move.forwardToEnd);
            mTimeoutTimer.ResetTimer(static_cast<long>(move.timeoutCheck.Apply(move.timeoutMs.Get())));
        }
        // Already at the end: the state is reported without the motor having run and without a
        // back-off.
        if (move.endSwitch->Get())
            SetCurrentState(move.requested);
    }
    if (IsCurrentStateIs(move.moving))
    {
        if (move.endSwitch->Get())
        {
            // The back-off ends by time alone, at the first update after the deadline, so it can
            // last somewhat longer than the set time.
            mBackToSwitchTimer.ResetTimer(move.backOffMs);
            StartMotor(move, !move.forwardToEnd);
            SetCurrentState(move.backingOff);
        }
        // Guards against a switch that never closes or a blocked chuck; with the default setting
        // the motor is cut after 20 seconds.
        if (mTimeoutTimer.IsTimedOut())
        {
            SwitchMotorOff();
            GotoErrorState(move.timeoutMessage);
        }
    }
    if (IsCurrentStateIs(move.backingOff) && mBackToSwitchTimer.IsTimedOut())
    {
        SetCurrentState(move.requested);
        SwitchMotorOff();
    }
}

void Chuck::StartMotor(const Move& move, bool forward)
{
    // Speed, current and direction are set before "ON" is requested, so the bridge does not start
    // with the previous move's values. The speed is read at each start, so a changed setting takes
    // effect at the next start or back-off, not during a run.
    mMotorDriver->SetSpeedPercent(move.speedCheck.Apply(move.speedPercent.Get()));
    mMotorDriver->SetMaxCurrrentPercent(kFullCurrentPercent);
    mMotorDriver->SetDirectionForward(forward);
    mMotorDriver->SetRequestedState(A3959::STATE_ON);
}

void Chuck::SwitchMotorOff()
{
    // This only places a request; the driver's own machine carries it out when the runner calls
    // it.
    mMotorDriver->SetRequestedState(A3959::STATE_OFF);
}

void Chuck::MakeSafe()
{
    // "STOP" switches the bridge off as "OFF" does and also ends a controller stop.
    mMotorDriver->SetRequestedState(STATE_STOP);
}
