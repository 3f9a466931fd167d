// The messaging service against the run's RabbitMQ node, a listener that never
// speaks AMQP, and a relay that can cut the connection under a running service.

#include "KestovaService.h"
#include "KestovaServiceTMessageProducer.h"

#include "PanelPeerProcess.h"
#include "TcpRelay.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Kestova::Services::Connector;

namespace
{

int ThreadCount()
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* entry = readdir(tasks))
        count += entry->d_name[0] != '.';
    closedir(tasks);
    return count;
}

// A joined thread's task can stay listed for a moment after the join has returned, more
// so on a loaded machine, and may have been counted before: wait until there are no
// more than the count, bounded, so a thread left running still shows.
bool ThreadCountFallsTo(int count)
{
    for (int i = 0; i < 2000 && ThreadCount() > count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ThreadCount() <= count;
}

using Relay = vqxtest::TcpRelay;
using vqxtest::ListenOnLoopback;

// Answers every request with a fixed text; the first delivery makes it throw unless
// told otherwise.
class Answerer : public KestovaServiceMessageConsumer
{
public:
    explicit Answerer(const std::string& name, bool failFirst = true)
        : KestovaServiceMessageConsumer(name), mFailFirst(failFirst)
    {
        SetResponse("pong");
    }

    void ProcessMessage(std::string body) override
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mBodies.push_back(body);
        }
        mChanged.notify_all();
        if (mFailFirst && mBodies.size() == 1)
            throw std::runtime_error("consumer failed on purpose");
    }

    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(10), [&] { return mBodies.size() >= count; });
    }

    bool Has(const std::string& body)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return std::find(mBodies.begin(), mBodies.end(), body) != mBodies.end();
    }

    std::vector<std::string> mBodies;

private:
    bool mFailFirst;
    std::mutex mMutex;
    std::condition_variable mChanged;
};

void ExpectError(const std::function<void()>& call, KestovaServiceException::ERROR_ID id, const std::string& text)
{
    try
    {
        call();
        ADD_FAILURE() << "no error, expected " << text;
    }
    catch (const KestovaServiceException& e)
    {
        EXPECT_EQ(e.mErrorId, id) << e.mMessage;
        EXPECT_EQ(e.mMessage, text);
    }
}

class ServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto broker = vqxtest::AmqpBrokerFromEnvironment();
        if (!broker)
            GTEST_SKIP() << "VQX_TEST_AMQP_HOST / VQX_TEST_AMQP_PORT not set: run the tests through "
                            "scripts/with-brokers.sh to give them a RabbitMQ node";
        mBroker = *broker;
        // Queue names of this test process alone.
        mName = "servicetest" + std::to_string(getpid());
    }

    AMQP::Address At(int port, const std::string& login = "guest:guest")
    {
        return AMQP::Address("amqp://" + login + "@127.0.0.1:" + std::to_string(port) + "/");
    }

    vqxtest::AmqpBroker mBroker;
    std::string mName;
};

TEST_F(ServiceTest, UnusableBrokersFailWithConnectionErrors)
{
    int silentPort = 0;
    const int silent = ListenOnLoopback(silentPort); // accepts through its backlog, never answers
    int closedPort = 0;
    close(ListenOnLoopback(closedPort));
    const struct
    {
        AMQP::Address address;
        const char* text;
    } cases[] = {
        {AMQP::Address("amqp://guest:guest@no-such-host.invalid:5672/"), "Unable to resolve the hostname"},
        {At(closedPort), "Unable to connect to server!"},
        {At(silentPort), "AMQP connection not ready."},
        {At(mBroker.port, "guest:wrong-password-123"), "AMQP connection not ready."},
    };
    // A sanitizer may start a thread of its own with the first thread of the program.
    std::thread([] {}).join();
    const int threadsBefore = ThreadCount();
    for (const auto& c : cases)
    {
        KestovaService service(mName, c.address);
        testing::internal::CaptureStdout();
        ExpectError([&] { service.Connect(); }, KestovaServiceException::CONNECTION_FAILED, c.text);
        // A second attempt starts afresh and fails the same way.
        ExpectError([&] { service.Connect(); }, KestovaServiceException::CONNECTION_FAILED, c.text);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(service.IsConnected());
        EXPECT_EQ(printed.find("wrong-password-123"), std::string::npos) << printed;
        EXPECT_TRUE(ThreadCountFallsTo(threadsBefore)) << c.text << ": " << ThreadCount() << " threads";
    }
    close(silent);
}

TEST_F(ServiceTest, UseBeforeConnectIsRefused)
{
    KestovaService service(mName, At(mBroker.port));
    KestovaServiceMessageProducer producer("setValue", "body", false);
    ExpectError([&] { service.SendMessageToService(producer, false); }, KestovaServiceException::NOT_CONNECTED,
                "Not Connected to AMQP Server");
    Answerer consumer("getValue");
    try
    {
        service.RegisterMessageConsumer(&consumer);
        ADD_FAILURE() << "registered without a connection";
    }
    catch (KestovaServiceException* e)
    {
        EXPECT_EQ(e->mErrorId, KestovaServiceException::NOT_CONNECTED);
        EXPECT_EQ(e->mMessage, "Not connected to AMQP Server");
        delete e;
    }
    EXPECT_THROW(AMQP::Address("amqps://guest:guest@localhost/"), KestovaServiceException);
    EXPECT_THROW(AMQP::Address("http://localhost/"), KestovaServiceException);
}

// Requester and replier are two services of this process on the real broker.
TEST_F(ServiceTest, CorrelatedRequestIsAnsweredAndAFailingConsumerStopsNothing)
{
    Answerer answerer("ask"); // outlives the service that calls it
    KestovaService replier(mName, At(mBroker.port));
    replier.Connect();
    replier.RegisterMessageConsumer(&answerer);

    KestovaService requester(mName, At(mBroker.port));
    requester.mProducerNames = {"ask"};
    testing::internal::CaptureStdout();
    requester.Connect();
    requester.Connect();
    for (const char* body : {"first", "second"})
    {
        KestovaServiceMessageProducer request("ask", body, true);
        requester.SendMessageToService(request, true);
        // The first delivery made the consumer throw before the reply.
        EXPECT_EQ(request.GetResponse(), std::string(body) == "first" ? "" : "pong");
    }
    for (int i = 0; i < 3; ++i)
    {
        KestovaServiceMessageProducer extra("extra", "x", false);
        requester.SendMessageToService(extra, false);
    }
    ASSERT_TRUE(answerer.WaitFor(2));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(answerer.mBodies, (std::vector<std::string>{"first", "second"}));
    EXPECT_NE(printed.find("consumer failed on purpose"), std::string::npos);
    // One connection despite two Connect calls; the extra queue declared on first use only.
    EXPECT_EQ(printed.find("connects to"), printed.rfind("connects to"));
    const std::string extraDeclare = "DelcareBasicQueue for: kestova.services." + mName + ".extra";
    EXPECT_NE(printed.find(extraDeclare), std::string::npos);
    EXPECT_EQ(printed.find(extraDeclare), printed.rfind(extraDeclare));
}

// A connection cut under the service (a reset, as when the broker's host goes away):
// noticed at once, sends fail with the service's error instead of a signal or
// silence, and the service comes back by itself.
TEST_F(ServiceTest, CutConnectionIsNoticedRefusedAndRebuilt)
{
    Relay relay(mBroker.port);
    Answerer answerer("ask"); // outlives the service that calls it
    KestovaService replier(mName, At(mBroker.port));
    replier.Connect();
    replier.RegisterMessageConsumer(&answerer);
    KestovaService requester(mName, At(relay.Port()));
    requester.Connect();
    {
        KestovaServiceMessageProducer request("ask", "ignored", true); // the failing first one
        requester.SendMessageToService(request, false);
    }
    ASSERT_TRUE(answerer.WaitFor(1));

    relay.SetAccepting(false);
    relay.Cut();
    const auto lost = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (requester.IsConnected() && std::chrono::steady_clock::now() < lost)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(requester.IsConnected());
    KestovaServiceMessageProducer lostRequest("ask", "during", false);
    EXPECT_THROW(requester.SendMessageToService(lostRequest, false), KestovaServiceException);

    relay.SetAccepting(true);
    const auto back = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!requester.IsConnected() && std::chrono::steady_clock::now() < back)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(requester.IsConnected());
    KestovaServiceMessageProducer request("ask", "after", true);
    requester.SendMessageToService(request, true);
    EXPECT_EQ(request.GetResponse(), "pong");
}

// A peer that reads nothing for a while fills the socket buffers: the sender waits
// until it can write again instead of giving the connection up.
TEST_F(ServiceTest, FullSocketBufferMakesTheSenderWait)
{
    Relay relay(mBroker.port);
    Answerer bulk("bulk", false); // outlives the service that calls it
    KestovaService receiving(mName, At(mBroker.port));
    receiving.Connect();
    receiving.RegisterMessageConsumer(&bulk);
    KestovaService sending(mName, At(relay.Port()));
    sending.mProducerNames = {"bulk"};
    sending.Connect();

    constexpr int kMessages = 128;
    const std::string body(256 * 1024, 'x'); // 32 MB in all: far more than the socket buffers hold
    relay.SetForwarding(false);
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        for (int i = 0; i < kMessages; ++i)
        {
            KestovaServiceMessageProducer message("bulk", body, false);
            sending.SendMessageToService(message, false);
        }
        sent = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(sent) << "the buffers took everything; the test shows nothing";
    relay.SetForwarding(true);
    sender.join();
    EXPECT_TRUE(bulk.WaitFor(kMessages));
    EXPECT_TRUE(sending.IsConnected());
}

// A broker that stops reading for good without closing: the blocked send is given up
// after its deadline instead of holding the sender, and the connection lock with it,
// for ever; the connection then comes back by itself once the broker reads again.
TEST_F(ServiceTest, SendToABrokerThatStopsReadingIsGivenUpAndTheConnectionRebuilt)
{
    Relay relay(mBroker.port);
    Answerer bulk("bulk", false); // outlives the service that calls it
    KestovaService receiving(mName, At(mBroker.port));
    receiving.Connect();
    receiving.RegisterMessageConsumer(&bulk);
    KestovaService sending(mName, At(relay.Port()));
    sending.mProducerNames = {"bulk"};
    sending.Connect();

    const std::string body(256 * 1024, 'x');
    relay.SetForwarding(false);
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    int failure = -1;
    std::thread sender([&] {
        int id = -1;
        try
        {
            // Far more than the socket buffers hold: one of these sends blocks.
            for (int i = 0; i < 1024; ++i)
            {
                KestovaServiceMessageProducer message("bulk", body, false);
                sending.SendMessageToService(message, false);
            }
        }
        catch (const KestovaServiceException& e)
        {
            id = e.mErrorId;
        }
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        failure = id;
        changed.notify_all();
    });
    bool gaveUp = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        gaveUp = changed.wait_for(lock, std::chrono::seconds(60), [&] { return ended; });
    }
    EXPECT_TRUE(gaveUp) << "the send still waits for a broker that reads nothing";
    // Unblocks the sender of a failed run too, so that the test ends.
    relay.SetForwarding(true);
    sender.join();
    EXPECT_EQ(failure, KestovaServiceException::OPERATION_FAILED);

    const auto back = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!sending.IsConnected() && std::chrono::steady_clock::now() < back)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(sending.IsConnected());
    KestovaServiceMessageProducer after("bulk", "after", false);
    sending.SendMessageToService(after, false);
    const auto arrived = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < arrived)
    {
        if (bulk.Has("after"))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(bulk.Has("after"));
}

} // namespace
