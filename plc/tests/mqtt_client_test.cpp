#include "MqttTestSupport.h"
#include "SyncVariantScope.h"

#include "data/DataGroup.h"
#include "data/DataValueBoolean.h"
#include "data/DataValueDouble.h"
#include "data/DataValueInteger.h"
#include "data/DataValueString.h"
#include "data/sync/mqtt/MqttBrokerSettings.h"
#include "data/sync/mqtt/MqttClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

using namespace vqxtest;

namespace
{

// Each test hangs its values in a group of its own under "vqx" and connects with
// a client id of its own, so tests running in parallel on one broker keep apart.
class MqttClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VQX_REQUIRE_BROKER(mBroker);
        mGroupName = UniqueName("t_");
        mClientId = UniqueName("vqx-test-");
        mPrefix = "vqx/" + mGroupName + "/";
    }

    // The retained topics under the test's group as a new subscriber finds them:
    // the broker hands retained messages over right after the subscription, so
    // they all arrive before a message published afterwards.
    std::set<std::string> RetainedTopics()
    {
        MosquittoSub sub(mBroker, mPrefix + "#");
        EXPECT_TRUE(sub.WaitSubscribed());
        const std::string end = mPrefix + "zz_end";
        EXPECT_EQ(MosquittoPub(mBroker, end, "end"), 0);
        std::set<std::string> topics;
        const auto before = sub.Until(end);
        EXPECT_TRUE(before.has_value());
        for (const Message& message : before.value_or(std::vector<Message>{}))
        {
            EXPECT_TRUE(message.retained) << message.topic;
            topics.insert(message.topic);
        }
        return topics;
    }

    // Publishes a new retained mark on the group's "zz_sentinel" topic and waits
    // until the tree's sentinel holds it. Separate mosquitto_pub runs reach the
    // client in the order they ran, so everything published before has been
    // routed by then. The first call also shows that the subscription carrying
    // the sentinel is in place, and with it every one the client made before.
    void SyncThroughSentinel(const DataValueString& sentinel)
    {
        const std::string mark = "mark" + std::to_string(++mMarks);
        ASSERT_EQ(MosquittoPub(mBroker, mPrefix + "zz_sentinel", mark, true), 0);
        ASSERT_TRUE(WaitUntil([&] { return sentinel.EqualTo(mark); })) << mark;
    }

    MqttBrokerSettings mBroker;
    int mMarks = 0;
    std::string mGroupName;
    std::string mClientId;
    std::string mPrefix;
};

TEST_F(MqttClientTest, RetainedTreeAsASubscriberSeesIt)
{
    DataGroup group(mGroupName), chuck("chuck"), light("light");
    DataValueString currentState("_currentState", "READY");
    DataValueInteger errorCount("_errorCount", 3);
    DataValueDouble speed("extendSpeedPercent", 95);
    DataValueString requested("_requestedState", "READY");
    requested.SetNotMaster();
    requested.ListenToRemoteChanges(true);
    requested.Set("EXTENDED"); // written before the connection: published by the first pass
    DataValueBoolean isOn("isOn", true);
    DataValueString follower("follower", "never");
    follower.SetNotMaster(); // neither master nor written: not published
    DataValueString version("Version", "1.4.0.0");
    for (DataValue* value : std::vector<DataValue*>{&currentState, &errorCount, &speed, &requested})
        chuck.AddValue(value);
    light.AddValue(&isOn);
    light.AddValue(&follower);
    group.AddGroup(&chuck);
    group.AddGroup(&light);
    group.AddValue(&version);
    DataGroup root("vqx");
    root.AddGroup(&group);

    MqttClient client(mBroker.GetConnectionString(), mClientId, &root, 50);
    client.SetIsConnectedMessage(mPrefix + "status", "online");
    client.Start();

    ChildProcess sub({"mosquitto_sub", "-h", mBroker.mHost, "-p", std::to_string(mBroker.mPort), "-v", "-t",
                      mPrefix + "#", "-C", "7", "-W", "20"},
                     true);
    std::istringstream output(sub.ReadAll());
    sub.Wait();
    std::vector<std::string> lines;
    for (std::string line; std::getline(output, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    const std::vector<std::string> expected = {
        mPrefix + "Version 1.4.0.0",
        mPrefix + "chuck/_currentState READY",
        mPrefix + "chuck/_errorCount 3",
        mPrefix + "chuck/_requestedState EXTENDED",
        mPrefix + "chuck/extendSpeedPercent 95.000000",
        mPrefix + "light/isOn true",
        mPrefix + "status online",
    };
    EXPECT_EQ(lines, expected);

    // Every publication of the pass has reached the broker by now; the follower
    // must not be among the retained topics.
    const std::set<std::string> retained = RetainedTopics();
    EXPECT_EQ(retained.size(), expected.size());
    EXPECT_EQ(retained.count(mPrefix + "light/follower"), 0u);
    EXPECT_TRUE(client.IsConnected());

    client.Stop();
    MosquittoPub(mBroker, mPrefix + "status", "", true);
}

TEST_F(MqttClientTest, ValuesWrittenWithMosquittoPubReachTheTree)
{
    DataValueInteger count("count", 0);
    DataValueDouble ratio("ratio", 0);
    DataValueString name("name", "");
    DataValueBoolean enabled("enabled", false);
    DataValueString both("both", "mine"); // master and listening
    DataValueString sentinel("zz_sentinel", "");
    for (DataValue* value : std::vector<DataValue*>{&count, &ratio, &name, &enabled, &sentinel})
    {
        value->SetNotMaster();
        value->ListenToRemoteChanges(true);
    }
    both.ListenToRemoteChanges(true);
    DataGroup group(mGroupName);
    for (DataValue* value : std::vector<DataValue*>{&count, &ratio, &name, &enabled, &both, &sentinel})
        group.AddValue(value);
    DataGroup root("vqx");
    root.AddGroup(&group);

    MqttClient client(mBroker.GetConnectionString(), mClientId, &root, 20);
    client.Start();

    auto publishAndSync = [&](const std::string& value, const std::string& payload) {
        ASSERT_EQ(MosquittoPub(mBroker, mPrefix + value, payload), 0);
        SyncThroughSentinel(sentinel);
    };
    SyncThroughSentinel(sentinel);
    ASSERT_TRUE(WaitUntil([&] { return both.HasChangeRemotely(); })) << "own announcement echoed back";
    EXPECT_EQ(both.Get(), "mine");

    publishAndSync("count", "42");
    EXPECT_EQ(count.Get(), 42);
    for (const char* malformed : {"abc", "", "3000000000"})
    {
        publishAndSync("count", malformed);
        EXPECT_FALSE(count.HasChangeRemotely()) << malformed;
        EXPECT_EQ(count.Get(), 42) << malformed;
    }
    publishAndSync("ratio", "1e3");
    EXPECT_DOUBLE_EQ(ratio.Get(), 1000.0);
    publishAndSync("ratio", "abc");
    EXPECT_DOUBLE_EQ(ratio.Get(), 1000.0);
    publishAndSync("enabled", "yes");
    EXPECT_TRUE(enabled.Get());
    publishAndSync("name", "two words");
    EXPECT_EQ(name.Get(), "two words");
    // Past the largest payload a value holds: dropped, not stored.
    publishAndSync("name", std::string(MqttClient::MAX_PAYLOAD_BYTES + 1, 'x'));
    EXPECT_EQ(name.Get(), "two words");
    publishAndSync("name", std::string(MqttClient::MAX_PAYLOAD_BYTES, 'x'));
    EXPECT_EQ(name.Get().size(), static_cast<size_t>(MqttClient::MAX_PAYLOAD_BYTES));
    publishAndSync("both", "theirs");
    EXPECT_EQ(both.Get(), "theirs");
    EXPECT_FALSE(both.HasChangedLocally()) << "a remote store is not published back";

    client.Stop();
}

// The broker hands each text of a listening value back to the client that sent
// it. Taken for a peer's write, one that comes back after a newer local write
// would undo that write for good: the next pass sends the old text again.
TEST_F(MqttClientTest, OwnTextsThatComeBackAreNotTakenForAPeersWrite)
{
    DataValueString request("_requestedState", "READY");
    DataValueString sentinel("zz_sentinel", "");
    DataGroup group(mGroupName);
    for (DataValue* value : std::vector<DataValue*>{&request, &sentinel})
    {
        value->SetNotMaster();
        value->ListenToRemoteChanges(true);
        group.AddValue(value);
    }
    DataGroup root("vqx");
    root.AddGroup(&group);
    MosquittoSub live(mBroker, mPrefix + "_requestedState");
    ASSERT_TRUE(live.WaitSubscribed());
    MqttClient client(mBroker.GetConnectionString(), mClientId, &root, 20);
    client.Start();
    SyncThroughSentinel(sentinel);

    for (const char* text : {"EXTENDED", "OFF"})
    {
        request.Set(text);
        ASSERT_TRUE(live.WaitFor(mPrefix + "_requestedState", text));
        // The text has come back to the client by the time the mark has.
        SyncThroughSentinel(sentinel);
        EXPECT_FALSE(request.HasChangeRemotely()) << text;
        EXPECT_EQ(request.Get(), text);
    }

    // A peer's text is taken as before.
    ASSERT_EQ(MosquittoPub(mBroker, mPrefix + "_requestedState", "RETRACTED"), 0);
    SyncThroughSentinel(sentinel);
    EXPECT_TRUE(request.HasChangeRemotely());
    EXPECT_EQ(request.Get(), "RETRACTED");

    client.Stop();
}

// A link to a wildcard filter hands every topic under the group to the router
// as it arrives, including topics that name a group, a missing group or nothing.
TEST_F(MqttClientTest, MessagesOnTopicsThatNameNoValueAreDropped)
{
    DataGroup group(mGroupName), chuck("chuck");
    DataValueInteger x("x", 0), y("y", 0);
    DataValueString sentinel("zz_sentinel", "");
    DataValueString probe("probe", "");
    probe.SetTopicLink(mPrefix + "#");
    // The same for topics of one level, which the router takes for a value of the root.
    const std::string rootLevel = UniqueName("r_");
    DataValueInteger rootValue(rootLevel, 0);
    rootValue.SetTopicLink("+");
    for (DataValue* value : std::vector<DataValue*>{&x, &y, &sentinel, &probe, &rootValue})
        value->SetNotMaster();
    chuck.AddValue(&x);
    group.AddGroup(&chuck);
    for (DataValue* value : std::vector<DataValue*>{&y, &sentinel, &probe})
        group.AddValue(value);
    DataGroup root("vqx");
    root.AddGroup(&group);
    root.AddValue(&rootValue);

    MqttClient client(mBroker.GetConnectionString(), mClientId, &root, 20);
    client.Start();
    SyncThroughSentinel(sentinel);

    for (const char* topic : {"chuck", "nothing/x", "chuck/x/deeper", "/y", "chuck/", "y/"})
        ASSERT_EQ(MosquittoPub(mBroker, mPrefix + topic, "5"), 0) << topic;
    SyncThroughSentinel(sentinel);
    EXPECT_FALSE(x.HasChangeRemotely());
    EXPECT_FALSE(y.HasChangeRemotely());
    EXPECT_EQ(x.Get(), 0);
    EXPECT_EQ(y.Get(), 0);

    ASSERT_EQ(MosquittoPub(mBroker, mPrefix + "chuck/x", "7"), 0);
    ASSERT_EQ(MosquittoPub(mBroker, mPrefix + "y", "8"), 0);
    SyncThroughSentinel(sentinel);
    EXPECT_EQ(x.Get(), 7);
    EXPECT_EQ(y.Get(), 8);

    // Retained, so it arrives whenever the "+" subscription comes into place.
    ASSERT_EQ(MosquittoPub(mBroker, rootLevel, "1", true), 0);
    ASSERT_TRUE(WaitUntil([&] { return rootValue.Get() == 1; }));
    ASSERT_EQ(MosquittoPub(mBroker, rootLevel + "_unknown", "5"), 0);
    ASSERT_EQ(MosquittoPub(mBroker, rootLevel, "2", true), 0);
    EXPECT_TRUE(WaitUntil([&] { return rootValue.Get() == 2; }));
    EXPECT_TRUE(client.IsConnected());

    client.Stop();
    MosquittoPub(mBroker, rootLevel, "", true);
}

TEST_F(MqttClientTest, StopPassClearsRetainedTopicsWithoutTheWill)
{
    DataGroup group(mGroupName), sub("sub");
    DataValueInteger a("a", 1);
    DataValueString b("b", "x");
    DataValueBoolean c("c", true);
    group.AddValue(&a);
    group.AddValue(&b);
    sub.AddValue(&c);
    group.AddGroup(&sub);
    DataGroup root("vqx");
    root.AddGroup(&group);

    MosquittoSub live(mBroker, mPrefix + "#");
    ASSERT_TRUE(live.WaitSubscribed());
    MqttClient client(mBroker.GetConnectionString(), mClientId, &root, 50);
    client.SetLastWill(mPrefix + "will", "DISCONNECTED");
    client.Start();

    const std::set<std::string> topics = {mPrefix + "a", mPrefix + "b", mPrefix + "sub/c"};
    std::set<std::string> announced;
    while (announced != topics)
    {
        auto message = live.Next();
        ASSERT_TRUE(message) << "announcement incomplete";
        if (!message->payload.empty())
            announced.insert(message->topic);
    }

    client.Stop();
    EXPECT_FALSE(client.IsRunning());
    EXPECT_FALSE(client.IsConnected());
    std::set<std::string> emptied;
    while (emptied != topics)
    {
        auto message = live.Next();
        ASSERT_TRUE(message) << "stop pass incomplete";
        ASSERT_NE(message->topic, mPrefix + "will");
        if (message->payload.empty())
            emptied.insert(message->topic);
    }
    EXPECT_EQ(RetainedTopics(), std::set<std::string>());
}

TEST_F(MqttClientTest, DestroyingARunningClientStopsItCleanly)
{
    DataGroup group(mGroupName);
    DataValueString state("state", "RUNNING");
    group.AddValue(&state);
    DataGroup root("vqx");
    root.AddGroup(&group);

    MosquittoSub live(mBroker, mPrefix + "#");
    ASSERT_TRUE(live.WaitSubscribed());
    auto client = std::make_unique<MqttClient>(mBroker.GetConnectionString(), mClientId, &root, 50);
    client->Start();
    ASSERT_TRUE(live.WaitFor(mPrefix + "state", "RUNNING"));
    client.reset();
    EXPECT_TRUE(live.WaitFor(mPrefix + "state", ""));
    EXPECT_EQ(RetainedTopics(), std::set<std::string>());
}

TEST_F(MqttClientTest, BrokerPublishesTheLastWillWhenTheClientProcessIsKilled)
{
    const std::string topic = mPrefix + "runners/vqx/currentState";
    MosquittoSub live(mBroker, mPrefix + "#");
    ASSERT_TRUE(live.WaitSubscribed());

    ChildProcess child({VQX_WILL_CLIENT, mBroker.mHost, std::to_string(mBroker.mPort), mClientId, mGroupName});
    ASSERT_TRUE(live.WaitFor(topic, "RUNNING"));
    child.Kill(SIGKILL);
    child.Wait();
    EXPECT_TRUE(live.WaitFor(topic, "DISCONNECTED"));
    EXPECT_EQ(RetainedTopics(), std::set<std::string>{topic});

    MosquittoPub(mBroker, topic, "", true);
}

TEST_F(MqttClientTest, ALocalWriteGoesOutWithoutWaitingForThePeriod)
{
    DataGroup group(mGroupName);
    DataValueString state("state", "first");
    group.AddValue(&state);
    DataGroup root("vqx");
    root.AddGroup(&group);

    MosquittoSub live(mBroker, mPrefix + "#");
    ASSERT_TRUE(live.WaitSubscribed());
    // A period far beyond the wait below: only the write can start the pass that
    // publishes it.
    auto client = std::make_unique<MqttClient>(mBroker.GetConnectionString(), mClientId, &root, 3600000);
    client->Start();
    ASSERT_TRUE(live.WaitFor(mPrefix + "state", "first"));
    state.Set("second");
    EXPECT_TRUE(live.WaitFor(mPrefix + "state", "second"));
    state.Set("third");
    EXPECT_TRUE(live.WaitFor(mPrefix + "state", "third"));

    // The stop, too, does not wait for the period; a write after the client has
    // gone reaches nobody.
    client.reset();
    EXPECT_TRUE(live.WaitFor(mPrefix + "state", ""));
    state.Set("after");
    EXPECT_TRUE(state.HasChangedLocally());
}

TEST_F(MqttClientTest, AnnouncesEveryValueAgainAfterALostConnection)
{
    DataGroup group(mGroupName);
    DataValueInteger unchanged("unchanged", 1);
    group.AddValue(&unchanged);
    DataGroup root("vqx");
    root.AddGroup(&group);

    MosquittoSub live(mBroker, mPrefix + "#");
    ASSERT_TRUE(live.WaitSubscribed());
    MqttClient client(mBroker.GetConnectionString(), mClientId, &root, 50);
    client.Start();
    ASSERT_TRUE(live.WaitFor(mPrefix + "unchanged", "1"));
    ASSERT_TRUE(WaitUntil([&] { return client.IsConnected(); }));

    // A second connection with the same client id makes the broker drop ours.
    ASSERT_EQ(MosquittoPub(mBroker, mPrefix + "kick", "x", false, {"-i", mClientId}), 0);
    ASSERT_TRUE(WaitUntil([&] { return !client.IsConnected(); }));
    EXPECT_TRUE(live.WaitFor(mPrefix + "unchanged", "1", std::chrono::seconds(20)))
        << "the master value is announced again although it did not change";
    EXPECT_TRUE(WaitUntil([&] { return client.IsConnected(); }));

    client.Stop();
}

TEST_F(MqttClientTest, TopicLinkMirrorsARemoteValueBothWays)
{
    const std::string remoteTopic = mPrefix + "remote/_currentState";
    const std::string localTopic = mPrefix + "local/_currentState";
    DataGroup group(mGroupName), local("local");
    DataValueString state("_currentState", "UNKNOWN");
    state.SetTopicLink(remoteTopic);
    local.AddValue(&state);
    group.AddGroup(&local);
    DataGroup root("vqx");
    root.AddGroup(&group);

    MosquittoSub live(mBroker, mPrefix + "#");
    ASSERT_TRUE(live.WaitSubscribed());
    MqttClient client(mBroker.GetConnectionString(), mClientId, &root, 20);
    client.Start();
    ASSERT_TRUE(live.WaitFor(localTopic, "UNKNOWN"));

    // Retained, so it also reaches a link subscription that is still on its way.
    ASSERT_EQ(MosquittoPub(mBroker, remoteTopic, "BUSY", true), 0);
    ASSERT_TRUE(WaitUntil([&] { return state.EqualTo("BUSY"); }));
    EXPECT_TRUE(live.WaitFor(localTopic, "BUSY")) << "the remote text is republished under the local topic";

    state.Set("LOCAL");
    std::set<std::string> published;
    while (published.size() < 2)
    {
        auto message = live.Next();
        ASSERT_TRUE(message);
        if (message->payload == "LOCAL")
            published.insert(message->topic);
    }
    EXPECT_EQ(published, (std::set<std::string>{localTopic, remoteTopic}));

    client.Stop();
    MosquittoPub(mBroker, remoteTopic, "", true);
}

TEST_F(MqttClientTest, ApplicationVariantPublishesOnlyWrittenValuesAndReportsTraffic)
{
    SyncVariantScope application(SyncVariant::Application);
    DataGroup group(mGroupName);
    DataValueString request("_requestedState", "READY");
    request.ListenToRemoteChanges(true);
    DataValueString quiet("quiet", "never written");
    group.AddValue(&request);
    group.AddValue(&quiet);
    DataGroup root("vqx");
    root.AddGroup(&group);
    request.Set("EXTENDED");

    MosquittoSub live(mBroker, mPrefix + "#");
    ASSERT_TRUE(live.WaitSubscribed());
    ::testing::internal::CaptureStdout();
    MqttClient client(mBroker.GetConnectionString(), mClientId, &root, 100);
    client.Start();
    const bool published = live.WaitFor(mPrefix + "_requestedState", "EXTENDED");
    const bool received = published && MosquittoPub(mBroker, mPrefix + "_requestedState", "RETRACTED") == 0 &&
                          WaitUntil([&] { return request.EqualTo("RETRACTED"); });
    const std::set<std::string> retained = RetainedTopics();
    client.Stop();
    std::fflush(stdout);
    const std::string output = ::testing::internal::GetCapturedStdout();

    ASSERT_TRUE(published);
    ASSERT_TRUE(received);
    EXPECT_EQ(retained, std::set<std::string>{mPrefix + "_requestedState"}) << "followers start unpublished";
    EXPECT_NE(output.find("MqttClient::Connect - " + mBroker.GetConnectionString() + "\n"), std::string::npos);
    EXPECT_NE(output.find(" \x1b[35mSending " + mPrefix + "_requestedState \x1b[032mEXTENDED to MQTT server\x1b[0m\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find(" \x1b[32mReceiving RETRACTED for \x1b[35m_requestedState  from MQTT server\x1b[0m\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("quiet"), std::string::npos);
}

// Needs no broker from the environment: the test starts its own once the client
// has found none.
TEST(MqttClientNoBrokerTest, PublishesWhatWasWrittenMeanwhileOnceTheBrokerComesUp)
{
    if (access("/usr/sbin/mosquitto", X_OK) != 0)
        GTEST_SKIP() << "/usr/sbin/mosquitto is not installed";
    PrivateBroker broker;
    DataGroup root("vqx"), group("late");
    DataValueString master("master", "first");
    DataValueInteger follower("follower", 0);
    follower.SetNotMaster();
    group.AddValue(&master);
    group.AddValue(&follower);
    root.AddGroup(&group);

    MqttClient client(broker.GetBroker().GetConnectionString(), UniqueName("vqx-test-"), &root, 20);
    {
        // The first attempt reaches the port and fails there.
        DroppingListener listener(broker.GetBroker().mPort);
        client.Start();
        master.Set("second");
        follower.Set(5);
        ASSERT_TRUE(listener.DropOne(10s)) << "the client made no attempt";
    }
    EXPECT_FALSE(client.IsConnected());

    ASSERT_TRUE(broker.Start());
    MosquittoSub live(broker.GetBroker(), "vqx/#");
    ASSERT_TRUE(live.WaitSubscribed());
    std::set<std::string> seen;
    while (seen.size() < 2)
    {
        auto message = live.Next(std::chrono::seconds(20));
        ASSERT_TRUE(message) << "nothing published after the broker came up";
        seen.insert(message->topic + " " + message->payload);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"vqx/late/follower 5", "vqx/late/master second"}));
    client.Stop();
}

} // namespace
