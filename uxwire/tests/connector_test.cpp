// The panel connector against the run's RabbitMQ node, with the Python stand-in for
// the panel service on the other side checking what arrives, field by field.

#include "UxConnector.h"

#include "KestovaServiceTMessageConsumer.h"
#include "PanelPeerProcess.h"
#include "ProcessMemory.h"
#include "TcpRelay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using Kestova::Services::Connector::KestovaServiceException;
using Kestova::Services::Connector::KestovaServiceTMessageConsumer;
using Kestova::Services::Pandri::UxConnector;
using vqxtest::AmqpBroker;
using vqxtest::PanelPeerProcess;

namespace
{

const std::string kPeerScript = VQX_SOURCE_DIR "/uxwire/tests/peer/panel_peer.py";
bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// What the application registers on "dataChanged": the values the panel writes.
class ValueRecorder : public KestovaServiceTMessageConsumer<UxGetSetValue>
{
public:
    ValueRecorder() : KestovaServiceTMessageConsumer<UxGetSetValue>("dataChanged") {}

    void ProcessTMessage(UxGetSetValue* message) override
    {
        if (mOnValue)
            mOnValue();
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mValues.emplace_back(message->uri, message->valueString);
        }
        mChanged.notify_all();
    }

    // Called with each value as it arrives, on the connector's reader; set before the
    // first one may come.
    void OnValue(std::function<void()> onValue) { mOnValue = std::move(onValue); }

    // The n-th value received (from 0), waiting for it up to 10 s.
    std::pair<std::string, std::string> Get(size_t n)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait_for(lock, std::chrono::seconds(10), [&] { return mValues.size() > n; });
        return mValues.size() > n ? mValues[n] : std::pair<std::string, std::string>();
    }

private:
    std::function<void()> mOnValue;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::pair<std::string, std::string>> mValues;
};

class ConnectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto broker = vqxtest::AmqpBrokerFromEnvironment();
        if (!broker)
            GTEST_SKIP() << "VQX_TEST_AMQP_HOST / VQX_TEST_AMQP_PORT not set: run the tests through "
                            "scripts/with-brokers.sh to give them a RabbitMQ node";
        mBroker = *broker;
        setenv("UXWIRE_AMQP_URL", mBroker.Url().c_str(), 1);
        mPeer = std::make_unique<PanelPeerProcess>(mBroker, kPeerScript, UXWIRE_GEN_PY);
        mConnector = std::make_unique<UxConnector>();
    }

    AmqpBroker mBroker;
    std::unique_ptr<PanelPeerProcess> mPeer;
    std::unique_ptr<UxConnector> mConnector;
};

TEST_F(ConnectorTest, SetValueSendsOnlyUriAndTextWithTheStandardProperties)
{
    mConnector->SetValue("amqp://system_CurrentPage_Value", "home");
    const auto got = mPeer->Next("setValue");
    const PanelPeerProcess::Fields expected = {
        {"uri", "amqp://system_CurrentPage_Value"},
        {"valueString", "home"},
        {"prop.app_id", "Dravolib"},
        {"prop.content_type", "binary"},
        {"prop.content_encoding", "UTF-8"},
    };
    EXPECT_EQ(got, expected);
}

TEST_F(ConnectorTest, CurrentPageTravelsAsOrdinaryValues)
{
    mConnector->SetCurrentPage("production");
    mConnector->SetCurrentPageURI("amqp://production");
    auto first = mPeer->Next("setValue");
    auto second = mPeer->Next("setValue");
    EXPECT_EQ(first["uri"], "mem://currentPage");
    EXPECT_EQ(first["valueString"], "production");
    EXPECT_EQ(second["uri"], "mem://currentPageURI");
    EXPECT_EQ(second["valueString"], "amqp://production");
}

TEST_F(ConnectorTest, HeartbeatCountsUpPerRegistrationAndIgnoresUnknownIds)
{
    mConnector->RegisterHeartbeat("Velquo");
    for (int i = 0; i < 3; ++i)
        mConnector->PulseHeartbeat("Velquo");
    mConnector->PulseHeartbeat("Stranger");

    const auto announced = mPeer->Next("newHeartbeat");
    EXPECT_EQ(announced.at("appId"), "Velquo");
    EXPECT_EQ(announced.at("value"), "0");
    for (const char* value : {"1", "2", "3"})
    {
        const auto pulse = mPeer->Next("pulseHeartbeat");
        EXPECT_EQ(pulse.at("appId"), "Velquo");
        EXPECT_EQ(pulse.at("value"), value);
    }
    EXPECT_TRUE(mPeer->Next("pulseHeartbeat", 0.5).empty());
}

TEST_F(ConnectorTest, PagesAndStringsAreSentAsTheyAreAtTheCall)
{
    UxPage page;
    page.__set_id("home");
    UxPageHome home;
    home.version.__set_value("v1");
    page.__set_pageHome(home);
    mConnector->PublishPage(&page);
    page.pageHome.version.__set_value("v2");
    mConnector->PublishPage(&page);

    UxString text;
    text.__set_value("Blocking");
    text.__set_value_URI("amqp://global_Title_Value");
    mConnector->PublishString(&text);

    auto first = mPeer->Next("publishPage");
    auto second = mPeer->Next("publishPage");
    EXPECT_EQ(first["id"], "home");
    EXPECT_EQ(first["pageHome.version.value"], "v1");
    EXPECT_EQ(first["pageHome.buttonPower.commandType"], "0");
    EXPECT_EQ(second["pageHome.version.value"], "v2");
    const auto string = mPeer->Next("publishString");
    EXPECT_EQ(string.at("value"), "Blocking");
    EXPECT_EQ(string.at("value_URI"), "amqp://global_Title_Value");
}

TEST_F(ConnectorTest, GetValueReturnsThePanelsAnswer)
{
    mPeer->Set("mem://currentPage", "counters");
    EXPECT_EQ(mConnector->GetCurrentPage(), "counters");
    const auto request = mPeer->Next("getValue");
    EXPECT_EQ(request.at("uri"), "mem://currentPage");
    EXPECT_EQ(request.count("valueString"), 0u);
    EXPECT_EQ(request.at("prop.correlation_id").size(), 36u);
    EXPECT_EQ(request.at("prop.reply_to").rfind("amq.gen-", 0), 0u);
}

TEST_F(ConnectorTest, GetValueWithoutAnswerFailsAfterItsTwoWaits)
{
    mPeer->AnswerRequests(false);
    const auto start = std::chrono::steady_clock::now();
    try
    {
        mConnector->GetValue("amqp://nobody");
        FAIL() << "an unanswered request returned";
    }
    catch (const apache::thrift::transport::TTransportException& e)
    {
        EXPECT_STREQ(e.what(), "No more data to read.");
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(11900));
    // Nothing is left waiting: the next request is answered as usual.
    mPeer->AnswerRequests(true);
    mPeer->Set("amqp://nobody", "back");
    EXPECT_EQ(mConnector->GetValue("amqp://nobody"), "back");
}

TEST_F(ConnectorTest, PanelWritesReachTheRegisteredConsumer)
{
    ValueRecorder recorder;
    mConnector->mService.RegisterMessageConsumer(&recorder);
    mPeer->Send("amqp://system_Command_Value", "CYCLE_START");
    mPeer->Send("amqp://production_Job_Value", "tab\there");
    EXPECT_EQ(recorder.Get(0), std::make_pair(std::string("amqp://system_Command_Value"), std::string("CYCLE_START")));
    EXPECT_EQ(recorder.Get(1), std::make_pair(std::string("amqp://production_Job_Value"), std::string("tab\there")));
    mConnector.reset(); // before the recorder, which it calls
}

// A body larger than any panel message may be is dropped as it arrives, never kept
// (the program's peak memory grows by far less than the body): the consumer hears
// only the next value, on the same connection.
TEST_F(ConnectorTest, ABodyLargerThanAnyMessageIsDroppedAndTheNextValueStillArrives)
{
    ValueRecorder recorder;
    mConnector->mService.RegisterMessageConsumer(&recorder);
    const long body = 17 * 1024 * 1024;
    ASSERT_TRUE(vqxtest::ResetPeak());
    const long before = vqxtest::ResidentKb();
    mPeer->SendLong("amqp://system_Command_Value", body);
    mPeer->Send("amqp://system_Command_Value", "SAVE");
    EXPECT_EQ(recorder.Get(0), (std::pair<std::string, std::string>("amqp://system_Command_Value", "SAVE")));
    EXPECT_LT(vqxtest::PeakKb() - before, body / 1024 / 4);
    EXPECT_TRUE(mConnector->mService.IsConnected());
    mConnector.reset(); // before the recorder, which it calls
}

// A backlog of panel writes that arrives faster than any reader takes it (kept by the
// relay, then handed over at once) does not keep the connector's reader to itself:
// the consumer hears the first of it, and the connector's own sends go out, while
// most of it is still on its way.
TEST_F(ConnectorTest, ABacklogOfPanelWritesLeavesTheConnectorFreeWhileItArrives)
{
    vqxtest::TcpRelay relay(mBroker.port);
    setenv("UXWIRE_AMQP_URL", ("amqp://127.0.0.1:" + std::to_string(relay.Port()) + "/" + mBroker.vhost).c_str(), 1);
    ValueRecorder recorder;
    std::atomic<size_t> heard{0};
    std::atomic<size_t> heldAtFirst{0};
    recorder.OnValue([&] {
        if (++heard == 2)
            heldAtFirst = relay.Held();
    });
    auto connector = std::make_unique<UxConnector>();
    connector->mService.RegisterMessageConsumer(&recorder);
    mPeer->Send("amqp://system_Command_Value", "FIRST");
    ASSERT_EQ(recorder.Get(0).second, "FIRST");

    relay.SetHolding(true);
    const size_t count = 800;
    const size_t size = 50000;
    for (size_t i = 0; i < count; ++i)
        mPeer->SendLong("amqp://system_Command_Value", size);
    ASSERT_TRUE(WaitUntil([&] { return relay.Held() >= count * size; }, std::chrono::seconds(60)));
    relay.SetHolding(false);

    EXPECT_EQ(recorder.Get(1).second.size(), size);
    connector->SetValue("amqp://flood_Reply_Value", "sent");
    EXPECT_GT(relay.Held(), 0u);
    EXPECT_GT(heldAtFirst, 0u);
    EXPECT_EQ(mPeer->Next("setValue")["valueString"], "sent");
    EXPECT_EQ(recorder.Get(count).second.size(), size);
    connector.reset(); // before the recorder, which it calls
}

// The connection rebuilt in the background while the broker accepts TCP but does not
// answer: a value send meanwhile fails at once with "not connected" instead of waiting
// for the attempt (or making one of its own), and once the connection is back the
// last value of each URI reaches the panel.
TEST_F(ConnectorTest, SendsWhileReconnectingFailAtOnceAndLastValuesFollowTheReconnect)
{
    vqxtest::TcpRelay relay(mBroker.port);
    setenv("UXWIRE_AMQP_URL", ("amqp://127.0.0.1:" + std::to_string(relay.Port()) + "/" + mBroker.vhost).c_str(), 1);
    UxConnector connector;
    connector.SetValue("amqp://stall_A_Value", "1");
    EXPECT_EQ(mPeer->Next("setValue")["valueString"], "1");

    relay.SetForwarding(false);
    relay.Cut();
    // The next attempt is under way: its socket is accepted and hears nothing.
    ASSERT_TRUE(WaitUntil([&] { return relay.Accepted() >= 2; }, std::chrono::seconds(30)));
    for (const auto& [uri, value] : {std::pair<const char*, const char*>{"amqp://stall_A_Value", "2"},
                                     {"amqp://stall_B_Value", "x"},
                                     {"amqp://stall_A_Value", "3"}})
    {
        try
        {
            connector.SetValue(uri, value);
            ADD_FAILURE() << "sent without a connection";
        }
        catch (const KestovaServiceException& e)
        {
            EXPECT_EQ(e.mErrorId, KestovaServiceException::NOT_CONNECTED) << e.mMessage;
        }
    }
    EXPECT_FALSE(connector.mService.IsConnected());

    relay.SetForwarding(true);
    ASSERT_TRUE(WaitUntil([&] { return connector.mService.IsConnected(); }, std::chrono::seconds(60)));
    std::map<std::string, std::string> resent;
    for (int i = 0; i < 2; ++i)
    {
        auto fields = mPeer->Next("setValue", 30);
        resent[fields["uri"]] = fields["valueString"];
    }
    EXPECT_EQ(resent,
              (std::map<std::string, std::string>{{"amqp://stall_A_Value", "3"}, {"amqp://stall_B_Value", "x"}}));
}

// A real broker restart under a connected connector: sends fail while the broker is
// away, then the connector is back by itself, with its queues, its consumer and a new
// reply queue, and nothing waits on the old connection. A panel service that restarted
// with the broker gets the application's pages, its heartbeat and its last values again.
TEST(ConnectorRestartTest, BrokerRestartIsSurvived)
{
    if (!vqxtest::AmqpBrokerFromEnvironment())
        GTEST_SKIP() << "run through scripts/with-brokers.sh";
    vqxtest::PrivateAmqpNode node;
    const AmqpBroker broker{"127.0.0.1", node.Start()};
    ASSERT_NE(broker.port, 0) << "private RabbitMQ node did not start";
    setenv("UXWIRE_AMQP_URL", broker.Url().c_str(), 1);

    auto peer = std::make_unique<PanelPeerProcess>(broker, kPeerScript, UXWIRE_GEN_PY);
    ValueRecorder recorder;
    // Before the connector, whose republisher publishes it.
    UxPage page;
    page.__set_id("home");
    UxConnector connector;
    connector.mService.RegisterMessageConsumer(&recorder);
    connector.SetRepublisher([&connector, &page] { connector.PublishPage(&page); });
    connector.RegisterHeartbeat("Velquo");
    connector.PulseHeartbeat("Velquo");
    connector.SetValue("amqp://job_Number_Value", "before");
    EXPECT_EQ(peer->Next("setValue")["valueString"], "before");
    EXPECT_EQ(peer->Next("pulseHeartbeat")["value"], "1");
    // The first publication is the application's own; the republisher only follows reconnections.
    EXPECT_TRUE(peer->Next("publishPage", 0.5).empty());

    peer.reset();
    node.Stop();
    EXPECT_TRUE(WaitUntil([&] { return !connector.mService.IsConnected(); }, std::chrono::seconds(10)));
    EXPECT_THROW(connector.SetValue("amqp://job_Number_Value", "away"), KestovaServiceException);

    ASSERT_EQ(node.Start(), broker.port);
    ASSERT_TRUE(WaitUntil([&] { return connector.mService.IsConnected(); }, std::chrono::seconds(60)));
    peer = std::make_unique<PanelPeerProcess>(broker, kPeerScript, UXWIRE_GEN_PY);
    EXPECT_EQ(peer->Next("publishPage")["id"], "home");
    const auto announced = peer->Next("newHeartbeat");
    EXPECT_EQ(announced.at("appId"), "Velquo");
    EXPECT_EQ(announced.at("value"), "0");
    connector.PulseHeartbeat("Velquo");
    EXPECT_EQ(peer->Next("pulseHeartbeat")["value"], "1");
    // The value refused while the broker was away went out once the connection was
    // back; it waited in the queue the connector declared again.
    const auto resent = peer->Next("setValue");
    EXPECT_EQ(resent.at("uri"), "amqp://job_Number_Value");
    EXPECT_EQ(resent.at("valueString"), "away");
    connector.SetValue("amqp://job_Number_Value", "after");
    const auto after = peer->Next("setValue");
    EXPECT_EQ(after.at("uri"), "amqp://job_Number_Value");
    EXPECT_EQ(after.at("valueString"), "after");
    peer->Send("amqp://system_Command_Value", "SAVE");
    EXPECT_EQ(recorder.Get(0).second, "SAVE");
    peer->Set("mem://currentPage", "home");
    EXPECT_EQ(connector.GetCurrentPage(), "home");
}

} // namespace
