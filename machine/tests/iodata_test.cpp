#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "MachineTestSupport.h"
#include "NBoolParam.h"
#include "NDoubleParam.h"
#include "NIntParam.h"
#include "NIoDataBoolean.h"
#include "NIoDataDouble.h"
#include "NIoDataInteger.h"
#include "NIoDataString.h"
#include "NStringParam.h"

using namespace vqxtest;

namespace
{
class Counter : public NObserver
{
public:
    void UpdateObserver(NObservable*, void*) override { ++mCount; }
    int mCount = 0;
};

TEST(IoDataTest, ABindingStartsWithTheParametersValueAsAFollower)
{
    NIntParam param;
    param.Init(20000, 10000, 30000, "extendTimeoutMs");
    NIoDataInteger value("extendTimeoutMs", &param);
    EXPECT_EQ(value.Get(), 20000);
    EXPECT_FALSE(value.IsMaster());
    EXPECT_FALSE(value.HasChangedLocally());
    EXPECT_FALSE(value.IsListeningToRemoteChanges());
}

TEST(IoDataTest, AnyChangeOfTheParameterIsPublished)
{
    NDoubleParam param;
    param.Init(95.0, 0, 100, "speed");
    NIoDataDouble value("speed", &param);

    // The parameter itself calls a move this small no change; once its observers
    // hear of it, the binding publishes it all the same.
    param.SetValue(95.0000001);
    param.SetChanged();
    param.NotifyObservers();
    EXPECT_TRUE(value.HasChangedLocally());
    EXPECT_EQ(value.SerializeForRemote(), "95.000000");

    // Told again with nothing changed, it has nothing to publish.
    param.SetChanged();
    param.NotifyObservers();
    EXPECT_FALSE(value.HasChangedLocally());
}

TEST(IoDataTest, AReceivedValueReachesTheParameterWithoutEcho)
{
    NBoolParam flag;
    NIoDataBoolean flagValue("isPressed", &flag);
    NStringParam state;
    state.Init("READY", "_currentState");
    NIoDataString stateValue("_currentState", &state);

    struct Case
    {
        const char* text;
        bool expected;
    };
    for (const Case& c : {Case{"true", true}, Case{"TRUE", false}, Case{"yes", true}, Case{"on", false},
                          Case{"1", true}, Case{"", false}})
    {
        flagValue.DeserializeFromRemote(c.text);
        EXPECT_EQ(flag.GetValue(), c.expected) << c.text;
        EXPECT_FALSE(flagValue.HasChangedLocally()) << c.text;
        EXPECT_FALSE(flagValue.HasChangeRemotely()) << c.text;
    }

    stateValue.DeserializeFromRemote("PRESSED");
    EXPECT_EQ(state.GetValue(), "PRESSED");
    EXPECT_FALSE(stateValue.HasChangedLocally());
}

TEST(IoDataTest, AnUnreadableNumberLeavesValueAndParameterAsTheyWere)
{
    NIntParam param;
    param.Init(42, 0, 100, "count");
    NIoDataInteger value("count", &param);
    Counter counter;
    param.AddObserver(&counter);
    value.DeserializeFromRemote("abc");
    EXPECT_EQ(param.GetValue(), 42);
    EXPECT_EQ(value.Get(), 42);
    EXPECT_EQ(counter.mCount, 0);
    EXPECT_FALSE(value.HasChangedLocally());
    param.RemoveObserver(&counter);
}

TEST(IoDataTest, AValueOutsideTheLimitsIsAnsweredWithTheDefault)
{
    NIntParam param;
    param.Init(50, 0, 100, "percent");
    NIoDataInteger value("percent", &param);
    value.DeserializeFromRemote("500");
    EXPECT_EQ(param.GetValue(), 50);
    EXPECT_TRUE(value.HasChangedLocally());
    EXPECT_EQ(value.SerializeForRemote(), "50");
}

TEST(IoDataTest, AStoredSettingIsNeverOverwrittenByTheController)
{
    NDoubleParam speed;
    speed.Init(70.1234567, 50, 100, "extendSpeedPercent");
    NIoDataDouble value("extendSpeedPercent", &speed);
    value.MakeStoredSetting();
    EXPECT_TRUE(value.IsMaster());
    EXPECT_TRUE(value.IsListeningToRemoteChanges());
    Counter counter;
    speed.AddObserver(&counter);

    // The controller's default is answered with the stored setting.
    value.DeserializeFromRemote("95.000000");
    EXPECT_DOUBLE_EQ(speed.GetValue(), 70.1234567);
    EXPECT_TRUE(value.HasChangedLocally());
    const std::string published = value.SerializeForRemote();
    EXPECT_EQ(published, "70.123457");

    // Our own publication comes back rounded: nothing to answer, so no echo.
    for (const std::string& text : {published, std::string("abc"), std::string("")})
    {
        value.DeserializeFromRemote(text);
        EXPECT_FALSE(value.HasChangedLocally()) << text;
    }
    EXPECT_EQ(counter.mCount, 0);

    // The operator's change is published as usual.
    speed.SetValue(80.0);
    EXPECT_EQ(value.SerializeForRemote(), "80.000000");
    speed.RemoveObserver(&counter);
}

// A double binding whose next read of the parameter runs a hook right after it:
// the moment at which another thread's change may fall between the read and the
// store of what was read.
class HookedDouble : public NIoDataBinding<HookedDouble, DataValueDouble, NDoubleParam, double>
{
public:
    HookedDouble(std::string name, NDoubleParam* param) : NIoDataBinding(std::move(name), param) {}

    static double Read(const NDoubleParam* param)
    {
        const double value = param->GetValue();
        if (std::function<void()> hook = std::exchange(sAfterRead, nullptr))
            hook();
        return value;
    }
    static void Write(NDoubleParam* param, double value) { NIoDataDouble::Write(param, value); }
    static bool SameOnWire(double a, double b) { return NIoDataDouble::SameOnWire(a, b); }
    // Whether the value lock is free at this moment (asked from another thread).
    static bool ValueLockFree()
    {
        if (!gDataLock.try_lock())
            return false;
        gDataLock.unlock();
        return true;
    }

    static std::function<void()> sAfterRead;
};
std::function<void()> HookedDouble::sAfterRead;

TEST(IoDataTest, AStoredSettingChangedDuringAReceiveIsPublishedLast)
{
    NDoubleParam speed;
    speed.Init(70.0, 50, 100, "extendSpeedPercent");
    HookedDouble value("extendSpeedPercent", &speed);
    value.MakeStoredSetting();

    // The operator's change on another thread, right after the receive read the
    // setting: while the receive holds the value lock it must wait, so it is
    // made once the receive is done; otherwise it is made at once.
    bool waits = false;
    HookedDouble::sAfterRead = [&] {
        std::thread panel([&] {
            waits = !HookedDouble::ValueLockFree();
            if (!waits)
                speed.SetValue(80.0);
        });
        panel.join();
    };
    value.DeserializeFromRemote("95.000000");
    if (waits)
        speed.SetValue(80.0);

    EXPECT_TRUE(value.HasChangedLocally());
    EXPECT_EQ(value.SerializeForRemote(), "80.000000");
}

TEST(IoDataTest, ABindingGoneBeforeItsParameterLeavesNoObserverBehind)
{
    NStringParam state;
    state.Init("OFF", "_requestedState");
    Counter counter;
    {
        NIoDataString value("_requestedState", &state);
        state.AddObserver(&counter);
    }
    state.SetValue("ON");
    EXPECT_EQ(counter.mCount, 1);
    state.RemoveObserver(&counter);
}
} // namespace
