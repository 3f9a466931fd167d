/*
 * Runs the motor driver state machines on pin objects with a null chip pointer and checks what the
 * drivers leave on those pins. Each test sets a request and settings, then runs an update, which
 * executes the after-read level and then the before-write level. The pins keep the last value
 * written, so they can be read back directly, and a fault input can be played by setting its
 * hardware state.
 */
#include "hardware/A3959.h"
#include "hardware/DRV8256.h"
#include "hardware/DRV8840.h"
#include "io/AnalogOutput.h"
#include "io/DigitalIO.h"
#include "io/PwmOutput.h"

#include <gtest/gtest.h>

namespace
{

// The chuck motor's wiring on the motion board, without the chips behind it.
class A3959Test : public ::testing::Test
{
protected:
    A3959Test() : mPhase("dio[4]", nullptr), mEnable("pwm[1]", nullptr, 1, 152, 150), mRef("analogOutput", nullptr)
    {
        // The reference's full scale: 25 percent of 4095 is 1023.75, which the first test expects
        // as 1023.
        mRef.SetMaxValue(4095);
    }

    void Update()
    {
        // Same order as the level names: the input side first, then the output side. State checks
        // and pin checks are valid only after both.
        for (int level : {StateMachine::LEVEL_IO_AFTER_READ, StateMachine::LEVEL_IO_BEFORE_WRITE})
            mDriver.TryExecuteState(level);
    }

    void ExpectOff()
    {
        EXPECT_EQ(mEnable.Hardware_GetValue(), 0);
        EXPECT_EQ(mRef.Hardware_GetValue(), 0);
    }

    DigitalIO mPhase;
    PwmOutput mEnable;
    AnalogOutput mRef;
    // Declared after the pins because it takes their addresses: they are built before it and
    // destroyed after it.
    A3959 mDriver{"chuck", &mPhase, &mEnable, &mRef};
};

TEST_F(A3959Test, StartsOffAndSwitchesOnWithItsSettings)
{
    EXPECT_EQ(mDriver.GetStateMachineName(), "A3959@chuck");
    Update();
    EXPECT_TRUE(mDriver.IsCurrentStateIs("OFF"));
    EXPECT_TRUE(mPhase.IsAnOutput());
    ExpectOff();

    mDriver.SetSpeedPercent(50);
    mDriver.SetMaxCurrrentPercent(25);
    mDriver.SetDirectionForward(false);
    mDriver.SetRequestedState("ON");
    Update();
    EXPECT_TRUE(mDriver.IsCurrentStateIs("ON"));
    // Half of 255 is 127.5, expected here as 127.
    EXPECT_EQ(mEnable.Hardware_GetValue(), 127);
    EXPECT_EQ(mRef.Hardware_GetValue(), 1023);
    EXPECT_FALSE(mPhase.Hardware_GetState());

    // A peer's new speed waits for the next switch-on.
    static_cast<DataGroup&>(mDriver).GetValue("speedPercent")->DeserializeFromRemote("100");
    Update();
    EXPECT_EQ(mEnable.Hardware_GetValue(), 127);
    mDriver.SetRequestedState("OFF");
    Update();
    ExpectOff();
    mDriver.SetRequestedState("ON");
    Update();
    // The 100 percent taken in while the motor was running shows only now, as the full 255.
    EXPECT_EQ(mEnable.Hardware_GetValue(), 255);
}

TEST_F(A3959Test, StopAndRefusedRequestsLeaveTheBridgeWithoutDrive)
{
    Update();
    // RESET comes last because the ERROR check after the loop looks at the state it leaves behind.
    // The second round also shows that ON works again after STOP.
    for (const char* request : {"STOP", "RESET"})
    {
        mDriver.SetSpeedPercent(95);
        mDriver.SetMaxCurrrentPercent(100);
        mDriver.SetRequestedState("ON");
        Update();
        // 95 percent of 255 is 242.25. Without proof that the bridge was driven, the off check
        // below would pass for nothing.
        ASSERT_EQ(mEnable.Hardware_GetValue(), 242) << request;
        mDriver.SetRequestedState(request);
        Update();
        ExpectOff();
    }
    EXPECT_TRUE(mDriver.IsCurrentStateIs("ERROR"));
}

TEST_F(A3959Test, TinySpeedsCountAsStandingStill)
{
    DigitalIO phase("phase", nullptr), enable("enable", nullptr);
    AnalogOutput ref("ref", nullptr);
    A3959 digital("digital", &phase, &enable, &ref);
    digital.TryExecuteState(StateMachine::LEVEL_IO_AFTER_READ);
    EXPECT_TRUE(enable.IsAnOutput());
    // No update follows, so the setter itself must switch the enable pin. The limit lies between
    // 0.01 and 0.02 percent.
    digital.SetSpeedPercent(0.01);
    EXPECT_FALSE(enable.Get());
    digital.SetSpeedPercent(0.02);
    EXPECT_TRUE(enable.Get());
    // With a plain digital enable the group offers "enable" and no "speedPercent", whereas the PWM
    // fixture finds "speedPercent".
    EXPECT_NE(static_cast<DataGroup&>(digital).GetValue("enable"), nullptr);
    EXPECT_EQ(static_cast<DataGroup&>(digital).GetValue("speedPercent"), nullptr);
}

class DrvTest : public ::testing::Test
{
protected:
    DrvTest()
        : mEnable("enable", nullptr), mPhase("phase", nullptr), mSleep("sleep", nullptr), mFault("fault", nullptr),
          mSpeed("speed", nullptr)
    {
        mFault.Hardware_SetState(true); // no fault: the line is active low
    }

    template <typename Driver>
    void Update(Driver& driver)
    {
        for (int level : {StateMachine::LEVEL_IO_AFTER_READ, StateMachine::LEVEL_IO_BEFORE_WRITE})
            driver.TryExecuteState(level);
    }

    DigitalIO mEnable, mPhase, mSleep, mFault;
    AnalogOutput mSpeed;
};

TEST_F(DrvTest, Drv8256FaultPutsTheBridgeToSleep)
{
    DRV8256 driver("x", &mEnable, &mPhase, &mSleep, &mFault, &mSpeed);
    EXPECT_EQ(driver.GetStateMachineName(), "drv8256@x");
    Update(driver);
    driver.SetRequestedState("ON");
    driver.SetSpeedPercent(60);
    Update(driver);
    EXPECT_TRUE(mEnable.Get());
    EXPECT_TRUE(mSleep.Get()); // awake: the sleep input is active low

    mFault.Hardware_SetState(false);
    Update(driver);
    EXPECT_TRUE(driver.IsCurrentStateIs("ERROR"));
    EXPECT_TRUE(static_cast<DataValueBoolean*>(static_cast<DataGroup&>(driver).GetValue("isOnError"))->Get());
    EXPECT_FALSE(mEnable.Get());
    EXPECT_FALSE(mSleep.Get());
    EXPECT_EQ(mSpeed.GetValue(), 0);

    // No new request is made: the earlier ON still stands, and the driver returns to it once the
    // fault line is high.
    mFault.Hardware_SetState(true);
    Update(driver);
    EXPECT_TRUE(driver.IsCurrentStateIs("ON"));
}

TEST_F(DrvTest, Drv8840OffKeepsTheSpeedAndStopClearsIt)
{
    DRV8840 driver("y", &mEnable, &mPhase, &mSleep, &mFault, &mSpeed);
    Update(driver);
    driver.SetSpeedPercent(40);
    driver.SetRequestedState("ON");
    Update(driver);
    // 40 percent of 255 is 102.
    EXPECT_EQ(mSpeed.GetValue(), 102);
    driver.SetRequestedState("OFF");
    Update(driver);
    EXPECT_FALSE(mEnable.Get());
    EXPECT_EQ(mSpeed.GetValue(), 102);
    // Requested while the 102 is still standing, so the zero below can only come from STOP.
    driver.SetRequestedState("STOP");
    Update(driver);
    EXPECT_TRUE(driver.IsCurrentStateIs("STOP"));
    EXPECT_EQ(mSpeed.GetValue(), 0);
}

} // namespace
