// The controller's assembly on the simulated motion board, driven loop by loop
// without a broker: the chuck, light, foot-switch, network-LED logic and the
// full test against the chips' registers and the simulated chuck.
#include "sim/SimulatedI2cBus.h"
#include "sim/SimulatedMotionBoard.h"
#include "sim/SimulatedNetworkLedLines.h"

#include "stateMachine/Timer.h"
#include "system/vqx/System_VQX.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace
{
using vqxsim::SimulatedMotionBoard;

// The text goes through SerializeForRemote, so reading a value this way also clears its
// local-change flag. GetValue gives null for an unknown name, so a misspelt name crashes here
// instead of failing an expectation.
std::string Text(DataGroup* group, const std::string& name)
{
    return group->GetValue(name)->SerializeForRemote();
}

// Takes the path of a peer's message: it marks the value as changed remotely, and a text that a
// numeric value rejects leaves the old number in place without any sign to the test.
void SetRemote(DataGroup* group, const std::string& name, const std::string& text)
{
    group->GetValue(name)->DeserializeFromRemote(text);
}

class ControllerLogicTest : public ::testing::Test
{
protected:
    // Static because it runs in the initialiser of mBoard, while the fixture is still being
    // constructed.
    static SimulatedMotionBoard::Settings BoardSettings()
    {
        SimulatedMotionBoard::Settings settings;
        // 400 ms is about 40 loops of 10 ms, well inside LoopUntil's default limit of five
        // seconds.
        settings.travelMs = 400;
        return settings;
    }

    void SetUp() override
    {
        // mkdtemp writes the generated name over the six X's, so this has to be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/vqx-plc-net.XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        mNetRoot = dir;
        // The system takes ownership of the lines, so their address is kept first for the tests to
        // read. It is valid as long as mSystem lives.
        auto lines = std::make_unique<vqxsim::SimulatedNetworkLedLines>();
        mLines = lines.get();
        mSystem = std::make_unique<System_VQX>("tcp://127.0.0.1:1", &mBus, std::move(lines), "logic-test", mNetRoot);
        // A few loops bring the chuck to its idle state. The check after them stops a test whose
        // starting point is wrong.
        Loop(3);
        ASSERT_TRUE(Chuck()->IsCurrentStateIs("OFF"));
    }

    // GoogleTest calls this even when SetUp has failed. If no directory was made, mNetRoot is
    // empty and rm gets no operand.
    void TearDown() override { std::system(("rm -rf " + mNetRoot).c_str()); }

    ::Chuck* Chuck() { return mSystem->GetChuck(); }
    ::Light* Light() { return mSystem->GetLight(); }
    StateMachineRunner* Runner() { return mSystem->GetIoSystem()->GetRunner(); }

    // Runs loops at the controller's pace; `seen` collects the chuck's states.
    void Loop(int loops = 1)
    {
        for (int i = 0; i < loops; ++i)
        {
            // The state is sampled once, after the pass, so a state entered and left within a
            // single pass does not get into mSeen.
            Runner()->ExecuteStates();
            mSeen.insert(Chuck()->GetCurrentState());
            // The old period is waited out before the next 10 ms are started. The following pass
            // therefore runs inside its period, and its own duration does not lengthen the loop.
            mPace.SleepUntilTimedOut();
            mPace.ResetTimer(10);
        }
    }

    // Checks the condition before each loop, so one that already holds runs no loop at all.
    // Returns false once the time is up, which the caller has to assert.
    bool LoopUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Loop();
        }
        return true;
    }

    // Any address other than ADDR_PWM reads the digital I/O chip.
    int Register(unsigned char addr, int reg)
    {
        int value = 0;
        mBus.Locked(
            [&] { value = addr == SimulatedMotionBoard::ADDR_PWM ? mBoard.Pwm().Peek(reg) : mBoard.Dio().Peek(reg); });
        return value;
    }

    // The order of these members matters: the board is built on the bus, and the system uses both.
    // Destruction runs in reverse, so the system goes before the bus and board it works on.
    vqxsim::SimulatedI2cBus mBus;
    SimulatedMotionBoard mBoard{mBus, BoardSettings()};
    vqxsim::SimulatedNetworkLedLines* mLines = nullptr;
    std::string mNetRoot;
    std::unique_ptr<System_VQX> mSystem;
    Timer mPace;
    // Grows over the whole test and is not cleared, so a state seen in an earlier phase still
    // counts in a later check.
    std::set<std::string> mSeen;
};

TEST_F(ControllerLogicTest, ChuckRunsToEachSwitchBacksOffAndStops)
{
    Chuck()->SetRequestedState("EXTENDED");
    Loop();
    EXPECT_EQ(mBoard.GetChuck().direction, 1);
    ASSERT_TRUE(LoopUntil([&] { return Chuck()->IsCurrentStateIs("EXTENDED"); }));
    EXPECT_TRUE(mSeen.count("EXTENDING") && mSeen.count("EXTENDING_BACK_TO_SWITCH"));
    // The chuck reports EXTENDED in the loop that asks for the stop. The motor is off one loop
    // later, hence the extra pass before the direction is read.
    Loop();
    EXPECT_EQ(mBoard.GetChuck().direction, 0);
    EXPECT_TRUE(mBoard.GetChuck().extended);
    EXPECT_EQ(Text(Chuck(), "chuckExtendedSensor"), "true");

    Chuck()->SetRequestedState("RETRACTED");
    Loop();
    EXPECT_EQ(mBoard.GetChuck().direction, -1);
    ASSERT_TRUE(LoopUntil([&] { return Chuck()->IsCurrentStateIs("RETRACTED"); }));
    EXPECT_TRUE(mSeen.count("RETRACTING") && mSeen.count("RETRACTING_BACK_TO_SWITCH"));
    Loop();
    EXPECT_EQ(mBoard.GetChuck().direction, 0);
    EXPECT_TRUE(mBoard.GetChuck().retracted);

    // Already at the switch: done at once, without moving.
    Chuck()->SetRequestedState("OFF");
    Loop();
    Chuck()->SetRequestedState("RETRACTED");
    Loop();
    EXPECT_TRUE(Chuck()->IsCurrentStateIs("RETRACTED"));
    EXPECT_EQ(mBoard.GetChuck().direction, 0);
}

TEST_F(ControllerLogicTest, TimeOutSwitchesTheMotorOffAndHoldsTheErrorUntilOff)
{
    // With 100 ms allowed and the motor at 2 percent, the limit runs out long before the switch is
    // reached.
    SetRemote(Chuck(), "extendTimeoutMs", "100");
    SetRemote(Chuck(), "extendSpeedPercent", "2");
    Chuck()->SetRequestedState("EXTENDED");
    ASSERT_TRUE(LoopUntil([&] { return Chuck()->IsCurrentStateIs("ERROR"); }));
    EXPECT_EQ(Text(Chuck(), "_lastError"), "Timeout extending the chuck");
    Loop();
    EXPECT_EQ(mBoard.GetChuck().direction, 0);

    // Further passes without a new request must neither leave ERROR nor start the motor again.
    Loop(5);
    EXPECT_TRUE(Chuck()->IsCurrentStateIs("ERROR"));
    EXPECT_EQ(mBoard.GetChuck().direction, 0);

    // OFF is the way out of ERROR. The full run afterwards shows that nothing of the timeout
    // remains; its 20000 ms limit lies beyond LoopUntil's five seconds, so a stuck chuck would
    // fail the wait first.
    Chuck()->SetRequestedState("OFF");
    Loop();
    EXPECT_TRUE(Chuck()->IsCurrentStateIs("OFF"));
    SetRemote(Chuck(), "extendTimeoutMs", "20000");
    SetRemote(Chuck(), "extendSpeedPercent", "95");
    Chuck()->SetRequestedState("EXTENDED");
    EXPECT_TRUE(LoopUntil([&] { return Chuck()->IsCurrentStateIs("EXTENDED"); }));
}

TEST_F(ControllerLogicTest, RefusedRequestSwitchesAMovingMotorOff)
{
    // The low speed keeps the chuck between its switches, so the motor is certain to be running
    // when the refused request arrives.
    SetRemote(Chuck(), "extendSpeedPercent", "2");
    Chuck()->SetRequestedState("EXTENDED");
    Loop(2);
    ASSERT_EQ(mBoard.GetChuck().direction, 1);
    Chuck()->SetRequestedState("RESET");
    Loop();
    EXPECT_TRUE(Chuck()->IsCurrentStateIs("ERROR"));
    EXPECT_EQ(Text(Chuck(), "_lastError"), "Allowed requested states are: READY RETRACTED EXTENDED OFF");
    // Unlike arrival at a switch, a refusal has the motor off in the same loop, so no extra pass
    // is run before this check.
    EXPECT_EQ(mBoard.GetChuck().direction, 0);
}

TEST_F(ControllerLogicTest, ReversalStopsTheMotorBeforeRunningTheOtherWay)
{
    Chuck()->SetRequestedState("EXTENDED");
    Loop(3);
    ASSERT_EQ(mBoard.GetChuck().direction, 1);
    // Requested once only. The first loop goes to OFF with the motor stopped, and the second
    // starts the other way, so the request has to outlast the stop in between.
    Chuck()->SetRequestedState("RETRACTED");
    Loop();
    EXPECT_TRUE(Chuck()->IsCurrentStateIs("OFF"));
    EXPECT_EQ(mBoard.GetChuck().direction, 0);
    Loop();
    EXPECT_TRUE(Chuck()->IsCurrentStateIs("RETRACTING"));
    EXPECT_EQ(mBoard.GetChuck().direction, -1);
    EXPECT_TRUE(LoopUntil([&] { return Chuck()->IsCurrentStateIs("RETRACTED"); }));
}

TEST_F(ControllerLogicTest, PercentagesFromPeersAreClampedBeforeTheyReachARegister)
{
    // The duty is the clamped percentage of 255, truncated: 50 gives 255 x 50 / 100 = 127.5, so
    // 127. 101 and 150 count as 100 and give 255, and -5 counts as 0.
    const std::pair<const char*, int> speeds[] = {{"101", 255}, {"150", 255}, {"-5", 0}, {"50", 127}};
    for (const auto& [speed, duty] : speeds)
    {
        // Each speed is tried on a fresh start from OFF, so a duty left by the case before cannot
        // stand in for the new one.
        Chuck()->SetRequestedState("OFF");
        Loop();
        SetRemote(Chuck(), "extendSpeedPercent", speed);
        Chuck()->SetRequestedState("EXTENDED");
        Loop();
        EXPECT_EQ(Register(SimulatedMotionBoard::ADDR_PWM, 4), duty) << speed;
    }

    Light()->SetRequestedState("ON");
    // The light output is inverted, so the duty is that of 100 minus the percentage: 30 gives 255
    // x 70 / 100 = 178.5, so 178, and 80 gives 51. 101 is clamped to full light, duty 0, and -20
    // to dark, duty 255.
    const std::pair<const char*, int> intensities[] = {{"30", 178}, {"80", 51}, {"101", 0}, {"-20", 255}};
    for (const auto& [intensity, duty] : intensities)
    {
        // The light stays ON throughout: a new intensity reaches the register in the next loop
        // without a new request.
        SetRemote(Light(), "lightIntencityPercent", intensity);
        Loop();
        EXPECT_EQ(Register(SimulatedMotionBoard::ADDR_PWM, 2), duty) << intensity;
    }
    EXPECT_TRUE(Light()->IsCurrentStateIs("ON"));
    EXPECT_LT(mBoard.GetLightPercent(), 1);
    Light()->SetRequestedState("OFF");
    Loop();
    // Off means 255 on the inverted output; a 0 here would be full light.
    EXPECT_EQ(Register(SimulatedMotionBoard::ADDR_PWM, 2), 255);
}

TEST_F(ControllerLogicTest, FootSwitchPressLatchesUntilCleared)
{
    FootSwitch* footSwitch = mSystem->GetFootSwitch();
    EXPECT_TRUE(footSwitch->IsCurrentStateIs("CLEARED"));
    mBoard.SetFootSwitchPressed(true);
    Loop(2);
    // No loop runs between the release and the next checks, so they still read what the pressed
    // loops left. Only after the following loops does isPressed drop, while the state stays
    // PRESSED.
    mBoard.SetFootSwitchPressed(false);
    EXPECT_TRUE(footSwitch->IsCurrentStateIs("PRESSED"));
    EXPECT_EQ(Text(footSwitch, "isPressed"), "true");
    Loop(2);
    EXPECT_TRUE(footSwitch->IsCurrentStateIs("PRESSED"));
    EXPECT_EQ(Text(footSwitch, "isPressed"), "false");
    footSwitch->SetRequestedState("CLEARED");
    Loop();
    EXPECT_TRUE(footSwitch->IsCurrentStateIs("CLEARED"));
}

TEST_F(ControllerLogicTest, NetworkLedFollowsTheWiredInterfaceAndSurvivesItsAbsence)
{
    NetworkLed* led = mSystem->GetNetworkLed();
    const std::string interface = mNetRoot + "/end0";
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before the next loop reads it. Opening it truncates what was there.
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(interface + "/" + name) << text << "\n";
    };
    mkdir(interface.c_str(), 0755);
    mkdir((interface + "/statistics").c_str(), 0755);
    // The loopback entry has to be passed over when the wired interface is looked for.
    mkdir((mNetRoot + "/lo").c_str(), 0755);
    write("operstate", "up");
    write("statistics/tx_bytes", "100");
    write("statistics/rx_bytes", "200");
    ASSERT_TRUE(LoopUntil([&] { return led->GetInterfaceName() == "end0"; }));
    Loop();
    // The lines are active low: 0 is link up, and activity rests at 1 while the byte counters
    // stand still. A single byte more, 200 to 201, pulls activity to 0 in the next loop.
    EXPECT_EQ(mLines->GetLink(), 0);
    EXPECT_EQ(mLines->GetActivity(), 1);
    write("statistics/rx_bytes", "201");
    Loop();
    EXPECT_EQ(mLines->GetActivity(), 0);

    write("operstate", "down");
    Loop();
    EXPECT_EQ(mLines->GetLink(), 1);

    // With the directory gone the machine stays READY and says so only in _lastError, and the link
    // line stays at 1 as for a link that is down.
    std::system(("rm -rf " + interface).c_str());
    Loop(3);
    EXPECT_TRUE(led->IsCurrentStateIs("READY"));
    EXPECT_EQ(Text(led, "_lastError"), "No wired network interface");
    EXPECT_EQ(mLines->GetLink(), 1);
}

TEST(ControllerWithoutBusTest, StartsAndItsChipsRetryUntilTheBusOpens)
{
    vqxsim::SimulatedI2cBus bus;
    SimulatedMotionBoard board(bus, {});
    // Closed before the system is built, so the chips cannot open it during construction either
    // and none is detected.
    bus.SetOpenable(false);
    System_VQX system("tcp://127.0.0.1:1", &bus, std::make_unique<vqxsim::SimulatedNetworkLedLines>(), "no-bus");
    EXPECT_EQ(system.GetI2cDeviceDetected(), 0);
    DataGroup* chips = system.GetIoSystem()->GetGroup("hardware")->GetGroup("i2cBus")->GetGroup("vqx");
    for (int loop = 0; loop < 4; ++loop)
        system.GetIoSystem()->GetRunner()->ExecuteStates();
    // Each loop's initialisation fails and the next one is tried again.
    for (const char* chip : {"PCA9557@0x1a", "PCA9531@0x63", "DAC121C081@0x0d"})
    {
        EXPECT_EQ(Text(chips->GetGroup(chip), "_lastError"), "Unable to open the i2c bus: simulated return code = 2");
        // Four loops give four errors, so each loop makes one attempt per chip, and attempts
        // during construction are not counted here.
        EXPECT_EQ(Text(chips->GetGroup(chip), "_errorCount"), "4");
        EXPECT_EQ(Text(chips->GetGroup(chip), "_currentState"), "INIT");
    }

    bus.SetOpenable(true);
    system.GetIoSystem()->GetRunner()->ExecuteStates();
    // GetGroup returns a plain DataGroup and the cast is unchecked, so the name has to be that of
    // a state machine.
    EXPECT_TRUE(static_cast<StateMachine*>(chips->GetGroup("PCA9531@0x63"))->IsCurrentStateIs("READY"));
    // One opening serves the chips together, and the refused attempts before it do not count.
    EXPECT_EQ(bus.GetConnectCount(), 1);
}

TEST(NetworkLedTest, MissingGpioLinesShowInTheLastErrorOnly)
{
    NetworkLed led(std::make_unique<vqxsim::SimulatedNetworkLedLines>("Unable to open GPIO chip"));
    // One pass run by hand, without a runner, is enough to show the message and leaves the machine
    // READY, not in ERROR.
    led.TryExecuteState(StateMachine::LEVEL_STATE_UPD);
    EXPECT_TRUE(led.IsCurrentStateIs("READY"));
    EXPECT_EQ(static_cast<DataGroup&>(led).GetValue("_lastError")->SerializeForRemote(), "Unable to open GPIO chip");
}

TEST_F(ControllerLogicTest, FullTestRunsTheCycleAndStopsOnAChuckError)
{
    FullTest* test = mSystem->GetFullTest();
    test->SetRequestedState("RUN");
    Loop();
    EXPECT_TRUE(test->IsCurrentStateIs("RETRACTING"));
    ASSERT_TRUE(LoopUntil([&] { return test->IsCurrentStateIs("LIGHT_ON"); }));
    // About 300 ms of light, so that the intensity has risen above 0 before it is read.
    Loop(30);
    EXPECT_TRUE(Light()->IsCurrentStateIs("ON"));
    const double intensity = Light()->mLightIntensity.Get();
    EXPECT_GT(intensity, 0);

    test->SetRequestedState("STOP");
    Loop(2);
    EXPECT_TRUE(test->IsCurrentStateIs("STOP"));
    EXPECT_TRUE(Light()->IsCurrentStateIs("OFF"));
    EXPECT_TRUE(Chuck()->IsCurrentStateIs("OFF"));
    // Stopping switches the light off but keeps its intensity setting.
    EXPECT_NEAR(Light()->mLightIntensity.Get(), intensity, 1);

    // RESET is not an allowed request and puts the chuck into ERROR. The run started next is given
    // up, and the test rewrites its own request from RUN to STOP.
    Chuck()->SetRequestedState("RESET");
    Loop();
    test->SetRequestedState("RUN");
    Loop(2);
    EXPECT_TRUE(test->IsRequestedStateIs("STOP"));
    EXPECT_TRUE(test->IsCurrentStateIs("STOP"));
}

TEST_F(ControllerLogicTest, StopRequestStopsTheMotorAndEndsTheRun)
{
    SetRemote(Chuck(), "extendSpeedPercent", "2");
    Chuck()->SetRequestedState("EXTENDED");
    Loop(2);
    ASSERT_EQ(mBoard.GetChuck().direction, 1);
    // Run keeps this thread until the runner is stopped, so the stop has to come from another one.
    // The 50 ms let a few loops pass first.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Runner()->Stop();
    });
    mSystem->GetIoSystem()->Run();
    stopper.join();
    EXPECT_TRUE(Runner()->AreAllMachinesStopped());
    // No loop follows Run, so the motor must have been switched off before it returned.
    EXPECT_EQ(mBoard.GetChuck().direction, 0);
}

} // namespace
