/*
 * Checks the chuck part twice: as NBlockChuck_Simulated alone, and as NBlockChuck_RevA talking
 * through a message broker to the I/O controller's program on a simulated motion board. A command
 * sets mRequestedState; the answer comes back in mCurrentState and the two limit switches, from
 * which mIsExtended follows. The real chuck's tests look at both ends, the part's parameters and
 * the controller's own view of motor and switches, and they poll because the two sides run apart.
 * They must call StartChuck before touching mChuck.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "MachineTestSupport.h"
#include "NBlockChuck_RevA.h"
#include "NBlockChuck_Simulated.h"
#include "NPartCommand.h"
#include "NThread.h"
#include "RealControllerTest.h"

using namespace vqxtest;
using namespace std::chrono_literals;

namespace
{
using Strings = std::vector<std::string>;

// Runs the command to its end and returns the exception it failed with. If it succeeds, the test
// is marked as failed and a default exception is returned, so the caller's check of the id chain
// still has something to work on. Exceptions of other types pass through.
NUtils::NWException FailureOf(NPartCommand* command)
{
    try
    {
        command->Do(true);
    }
    catch (const NUtils::NWException& e)
    {
        return e;
    }
    ADD_FAILURE() << command->GetLogName() << " did not fail";
    return NUtils::NWException();
}

// Stores the two extend settings alone, so the retract ones show their defaults. std::to_string
// writes a double with six decimals: 70 becomes "70.000000".
std::string SettingsFile(int extendTimeout, double extendSpeed)
{
    return "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<root>\n"
           "\t<extendTimeoutMs valid=\"yes\" empty=\"no\">" +
           std::to_string(extendTimeout) +
           "</extendTimeoutMs>\n"
           "\t<extendSpeedPercent valid=\"yes\" empty=\"no\">" +
           std::to_string(extendSpeed) + "</extendSpeedPercent>\n</root>\n";
}

using ChuckTest = PartTest;

TEST_F(ChuckTest, ThePartShowsItsStatusesAndSettingsAndLoadsTheStoredOnes)
{
    WriteSetupFile("chuck_settings.xml", SettingsFile(15000, 70));
    auto* chuck = Make<NBlockChuck_Simulated>(mSimulator.get());
    EXPECT_EQ(chuck->GetUID(), "CHUCK");
    EXPECT_TRUE(chuck->IsInSimulation());
    EXPECT_EQ(chuck->mExtendTimeout.GetValue(), 15000);
    EXPECT_DOUBLE_EQ(chuck->mExtendSpeed.GetValue(), 70);
    EXPECT_EQ(chuck->mRetractTimeout.GetValue(), 20000);
    EXPECT_DOUBLE_EQ(chuck->mRetractSpeed.GetValue(), 85);

    Strings statuses, settings, commands;
    for (const auto& status : chuck->GetStatuses())
        statuses.push_back(status->GetLabel().GetId());
    for (const auto& setting : chuck->GetSettings())
        settings.push_back(setting->GetLabel().GetId());
    for (NPartCommand* command : chuck->GetListedCommands())
        commands.push_back(command->GetCommandId().GetId());
    EXPECT_EQ(statuses,
              (Strings{"REVISION", "IS_EXTENDED", "CURR_STATE", "REQ_STATE", "RETRACT_SENSOR", "EXTEND_SENSOR"}));
    EXPECT_EQ(settings, (Strings{"EXTEND_TIMEOUT", "RETRACT_TIMEOUT", "EXTEND_%", "RETRACT_%"}));
    EXPECT_EQ(commands, (Strings{"COMMAND_EXTEND", "COMMAND_RETRACT", "COMMAND_MACHINE_TEST", "COMMAND_RESET"}));
}

// The limit switches outrank the state: OFF with the extend switch closed counts as extended, and
// EXTENDED with the retract switch closed doesn't. With both switches open, OFF gives false, while
// EXTENDING stays true and RETRACTING stays false.
TEST_F(ChuckTest, IsExtendedFollowsTheStateAndTheLimitSwitches)
{
    auto* chuck = Make<NBlockChuck_Simulated>(mSimulator.get());
    struct Case
    {
        const char* state;
        bool extendedSensor;
        bool retractedSensor;
        bool before;
        bool after;
    };
    for (const Case& c : {Case{"OFF", false, false, true, false}, Case{"OFF", true, false, false, true},
                          Case{"EXTENDED", false, true, true, false}, Case{"EXTENDING", false, false, true, true},
                          Case{"RETRACTING", false, false, false, false}})
    {
        // Set for each case, so that the result of the case before can't carry over.
        chuck->mIsExtended.SetValue(c.before);
        chuck->mCurrentState.SetValue(c.state);
        chuck->mExtendedSensor.SetValue(c.extendedSensor);
        chuck->mRetractedSensor.SetValue(c.retractedSensor);
        EXPECT_FALSE(chuck->SlowUpdate(false));
        EXPECT_EQ(chuck->mIsExtended.GetValue(), c.after) << c.state << " " << c.extendedSensor << c.retractedSensor;
    }
}

TEST_F(ChuckTest, TheSimulatedChuckExtendsRetractsAndResets)
{
    auto* chuck = Make<NBlockChuck_Simulated>(mSimulator.get());
    // Do(false) returns without waiting for the move, yet the request must already be visible.
    // WaitIsDone then waits for the end, which Do(true) does in one call.
    chuck->GetExtendCommand()->Do(false);
    EXPECT_EQ(chuck->mRequestedState.GetValue(), "EXTENDED");
    chuck->GetExtendCommand()->WaitIsDone();
    EXPECT_EQ(chuck->mCurrentState.GetValue(), "EXTENDED");
    EXPECT_TRUE(chuck->mExtendedSensor.GetValue());
    EXPECT_FALSE(chuck->mRetractedSensor.GetValue());
    EXPECT_TRUE(chuck->mIsExtended.GetValue());

    chuck->GetRetractCommand()->Do(true);
    EXPECT_EQ(chuck->mCurrentState.GetValue(), "RETRACTED");
    EXPECT_TRUE(chuck->mRetractedSensor.GetValue());
    EXPECT_FALSE(chuck->mIsExtended.GetValue());

    chuck->GetResetCommand()->Do(true);
    EXPECT_EQ(chuck->mRequestedState.GetValue(), "OFF");
    EXPECT_EQ(chuck->mCurrentState.GetValue(), "OFF");
}

// Started from the extended position, the simulated test waits at least 5000 ms and then fails.
// The state reads RETRACTED by then while mIsExtended is still true, which is the condition the
// last error id names.
TEST_F(ChuckTest, TheSimulatedMachineTestFromExtendedWaitsTheFullTimeAndFails)
{
    auto* chuck = Make<NBlockChuck_Simulated>(mSimulator.get());
    chuck->GetExtendCommand()->Do(true);
    const std::uint64_t start = NThread::GetTickMs();
    const NUtils::NWException error = FailureOf(chuck->GetMachineTestCommand());
    EXPECT_GE(NThread::GetTickMs() - start, 5000u);
    EXPECT_EQ(IdChain(error), (Strings{"ERROR_MACHINE_TEST", "TIMEOUT_MACHINE_TEST", "ERR_NOT_MACHINE_TEST"}));
    EXPECT_EQ(chuck->mCurrentState.GetValue(), "RETRACTED");
    EXPECT_TRUE(chuck->mIsExtended.GetValue());
}

// The real chuck against the I/O controller's program on its simulated motion
// board.
class RealChuckTest : public RealControllerTest
{
protected:
    // `travelMs`: the simulated chuck's travel from end to end at full speed.
    void StartChuck(int travelMs = 2000)
    {
        // The controller has to be up before the part is made and the application started. The
        // wrapper is needed because a fatal failure inside StartController ends that function
        // alone; the tests wrap StartChuck for the same reason.
        ASSERT_NO_FATAL_FAILURE(StartController(travelMs));
        mChuck = Make<NBlockChuck_RevA>();
        StartApplication({mChuck}, {mChuck});
    }

    // Asks the controller's side what the motor does. The status may have no value yet, which
    // counts as not matching, and the polling goes on until it matches or time runs out.
    bool ControllerMotorIs(const std::string& motor)
    {
        return WaitFor([&] {
            const auto chuck = mPlc->Chuck();
            return chuck && chuck->motor == motor;
        });
    }

    bool StateIs(const std::string& state)
    {
        return WaitFor([&] { return mChuck->mCurrentState.GetValue() == state; });
    }

    NBlockChuck_RevA* mChuck = nullptr;
};

TEST_F(RealChuckTest, ExtendAndRetractRunTheChuckToItsLimitSwitches)
{
    ASSERT_NO_FATAL_FAILURE(StartChuck());
    ASSERT_TRUE(StateIs("OFF"));
    struct Move
    {
        NPartCommand* command;
        const char* state;
        bool extended;
    };
    // Extending comes first, as the retract move needs a chuck that is out.
    for (const Move& move :
         {Move{mChuck->GetExtendCommand(), "EXTENDED", true}, Move{mChuck->GetRetractCommand(), "RETRACTED", false}})
    {
        ASSERT_NO_THROW(move.command->Do(true)) << move.state;
        // Read without waiting: when Do(true) returns, the switches and mIsExtended must already
        // show the new position. The state may follow a little later and is polled.
        EXPECT_EQ(mChuck->mIsExtended.GetValue(), move.extended) << move.state;
        EXPECT_EQ(mChuck->mExtendedSensor.GetValue(), move.extended) << move.state;
        EXPECT_EQ(mChuck->mRetractedSensor.GetValue(), !move.extended) << move.state;
        // The controller backs off its switch and stops the motor there.
        EXPECT_TRUE(StateIs(move.state));
        EXPECT_TRUE(ControllerMotorIs("off")) << move.state;
        // One snapshot serves both switch checks, so they describe the same moment.
        const auto chuck = mPlc->Chuck();
        ASSERT_TRUE(chuck.has_value());
        EXPECT_EQ(chuck->extended, move.extended) << move.state;
        EXPECT_EQ(chuck->retracted, !move.extended) << move.state;
    }
}

TEST_F(RealChuckTest, ACommandThatTimesOutStopsTheMoveItGaveUpOn)
{
    // So slow that the move outlasts the command's wait, though not the
    // controller's own time-out.
    ASSERT_NO_FATAL_FAILURE(StartChuck(600000));
    ASSERT_TRUE(StateIs("OFF"));
    // The command blocks until it gives up, so it runs on a thread of its own while the test
    // watches the motor start. If the next assertion fails, the future's destructor still waits
    // for the command to end.
    auto extended = std::async(std::launch::async, [&] { return FailureOf(mChuck->GetExtendCommand()); });
    ASSERT_TRUE(ControllerMotorIs("extending"));
    const NUtils::NWException error = extended.get();
    EXPECT_EQ(IdChain(error), (Strings{"ERROR_EXTEND", "TIMEOUT_EXTEND", "ERR_NOT_EXTEND"}));
    // Giving up must withdraw the request as well. Otherwise the controller would go on extending
    // after the operator has been told that the command failed.
    EXPECT_EQ(mChuck->mRequestedState.GetValue(), "OFF");
    EXPECT_TRUE(ControllerMotorIs("off"));
    EXPECT_TRUE(StateIs("OFF"));
    EXPECT_FALSE(mPlc->Chuck()->extended);
}

TEST_F(RealChuckTest, AChuckInErrorIsResetWithARequestTheControllerAccepts)
{
    // The controller's shortest time-out for a move.
    WriteSetupFile("chuck_settings.xml", SettingsFile(10000, 85));
    ASSERT_NO_FATAL_FAILURE(StartChuck());
    ASSERT_TRUE(StateIs("OFF"));
    // Subscribed before the error is provoked, so that the message can't go by unheard.
    MosquittoSub errors(mBroker.GetBroker(), "vqx/logic/chuck/_lastError");
    ASSERT_TRUE(errors.WaitSubscribed());
    // The motor loses its drive: a move requested outside a command, which nobody
    // stops, runs into the controller's time-out.
    ASSERT_TRUE(mPlc->RemoveChip(0x63));
    mChuck->mRequestedState.SetValue("EXTENDED");
    ASSERT_TRUE(WaitFor([&] { return mChuck->mCurrentState.GetValue() == "ERROR"; }, 30s));
    EXPECT_TRUE(errors.WaitFor("vqx/logic/chuck/_lastError", "Timeout extending the chuck"));

    // The drive comes back before the reset, because the extend at the end needs a working motor.
    ASSERT_TRUE(mPlc->RestoreChip(0x63));
    ASSERT_NO_THROW(mChuck->GetResetCommand()->Do(true));
    EXPECT_EQ(mChuck->mCurrentState.GetValue(), "OFF");
    EXPECT_EQ(mChuck->mRequestedState.GetValue(), "OFF");
    // The chuck moves again.
    EXPECT_NO_THROW(mChuck->GetExtendCommand()->Do(true));
    EXPECT_TRUE(StateIs("EXTENDED"));
}

TEST_F(RealChuckTest, StoredSettingsOutliveAControllerRestart)
{
    WriteSetupFile("chuck_settings.xml", SettingsFile(15000, 70));
    ASSERT_NO_FATAL_FAILURE(StartChuck());
    ASSERT_NO_THROW(mChuck->GetExtendCommand()->Do(true));
    ASSERT_TRUE(StateIs("EXTENDED"));
    // The motor driver reports the speed the chuck logic gave it.
    EXPECT_EQ(Retained("vqx/hardware/A3959@chuck/speedPercent"), "70.000000");

    // Listens from before the restart, to catch the controller's defaults as well as the answers
    // that replace them.
    MosquittoSub settings(mBroker.GetBroker(), "vqx/logic/chuck/#");
    ASSERT_TRUE(settings.WaitSubscribed());
    ASSERT_NO_FATAL_FAILURE(RestartController());
    // The controller comes back with its defaults; the application answers each
    // with its own value.
    EXPECT_TRUE(SeenInOrder(settings, {{"vqx/logic/chuck/extendTimeoutMs", {"20000", "15000"}},
                                       {"vqx/logic/chuck/extendSpeedPercent", {"95.000000", "70.000000"}},
                                       {"vqx/logic/chuck/retractSpeedPercent", {"95.000000", "85.000000"}}}));
    // The defaults the controller announced must not have overwritten the application's values.
    EXPECT_EQ(mChuck->mExtendTimeout.GetValue(), 15000);
    EXPECT_DOUBLE_EQ(mChuck->mExtendSpeed.GetValue(), 70);
    EXPECT_DOUBLE_EQ(mChuck->mRetractSpeed.GetValue(), 85);

    // The restarted controller moves with the application's speeds, not its own.
    // Its chuck came back between the ends, which counts as retracted already:
    // the move is seen through to the switch.
    ASSERT_NO_THROW(mChuck->GetRetractCommand()->Do(true));
    ASSERT_TRUE(StateIs("RETRACTED"));
    EXPECT_EQ(Retained("vqx/hardware/A3959@chuck/speedPercent"), "85.000000");
    ASSERT_NO_THROW(mChuck->GetExtendCommand()->Do(true));
    ASSERT_TRUE(StateIs("EXTENDED"));
    EXPECT_EQ(Retained("vqx/hardware/A3959@chuck/speedPercent"), "70.000000");

    NSetupSystem::Save(true);
    // The saved file must still hold the loaded values and not the controller's 20000 and 95. The
    // searches begin at the closing bracket of the opening tag, so its attributes don't matter.
    const std::string stored = ReadFile((mFolder / "chuck_settings.xml").string());
    EXPECT_NE(stored.find(">15000</extendTimeoutMs>"), std::string::npos) << stored;
    EXPECT_NE(stored.find(">70.000000</extendSpeedPercent>"), std::string::npos) << stored;
}
} // namespace
