// The messaging service against the run's RabbitMQ node, a listener that never
// speaks AMQP, and a relay that can cut the connection under a running service.

#include "KestovaService.h"
#include "KestovaServiceTMessageProducer.h"

#include "PanelPeerProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

// Listens on a free loopback port; the socket is closed by the destructor.
int Listen(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen");
    port = ntohs(address.sin_port);
    return fd;
}

int ThreadCount()
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* entry = readdir(tasks))
        count += entry->d_name[0] != '.';
    closedir(tasks);
    return count;
}

// Forwards every connection to the broker until Cut ends them all with a reset; while
// it does not accept, it closes new connections at once.
class Relay
{
public:
    explicit Relay(int brokerPort) : mBrokerPort(brokerPort)
    {
        mListener = Listen(mPort);
        mThread = std::thread([this] { Run(); });
    }

    ~Relay()
    {
        mStop = true;
        mThread.join();
        Cut();
        close(mListener);
    }

    int Port() const { return mPort; }
    void SetAccepting(bool accepting) { mAccepting = accepting; }
    // While paused nothing is read, so the sender's socket buffers fill up.
    void SetForwarding(bool forwarding) { mForwarding = forwarding; }

    void Cut()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (int fd : mSockets)
        {
            const linger reset{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            close(fd);
        }
        mSockets.clear();
        mPairs.clear();
    }

private:
    void Run()
    {
        while (!mStop)
        {
            std::vector<pollfd> fds{{mListener, POLLIN, 0}};
            if (mForwarding)
            {
                std::lock_guard<std::mutex> lock(mMutex);
                for (int fd : mSockets)
                    fds.push_back({fd, POLLIN, 0});
            }
            if (poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            std::lock_guard<std::mutex> lock(mMutex);
            if (fds[0].revents & POLLIN)
                Accept();
            for (size_t i = 1; i < fds.size(); ++i)
            {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)) || mPairs.count(fds[i].fd) == 0)
                    continue;
                char data[65536];
                const ssize_t n = read(fds[i].fd, data, sizeof data);
                if (n > 0)
                    (void)!send(mPairs[fds[i].fd], data, static_cast<size_t>(n), MSG_NOSIGNAL);
            }
        }
    }

    void Accept()
    {
        const int client = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (!mAccepting)
        {
            close(client);
            return;
        }
        const int broker = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(mBrokerPort));
        connect(broker, reinterpret_cast<sockaddr*>(&address), sizeof address);
        mSockets.insert(mSockets.end(), {client, broker});
        mPairs[client] = broker;
        mPairs[broker] = client;
    }

    int mBrokerPort;
    int mPort = 0;
    int mListener = -1;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mAccepting{true};
    std::atomic<bool> mForwarding{true};
    std::mutex mMutex;
    std::vector<int> mSockets;
    std::map<int, int> mPairs;
    std::thread mThread;
};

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
    const int silent = Listen(silentPort);  // accepts through its backlog, never answers
    int closedPort = 0;
    close(Listen(closedPort));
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
        EXPECT_EQ(ThreadCount(), threadsBefore) << c.text;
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
    KestovaService replier(mName, At(mBroker.port));
    replier.Connect();
    Answerer answerer("ask");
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
    KestovaService replier(mName, At(mBroker.port));
    replier.Connect();
    Answerer answerer("ask");
    replier.RegisterMessageConsumer(&answerer);
    KestovaService requester(mName, At(relay.Port()));
    requester.Connect();
    {
        KestovaServiceMessageProducer request("ask", "ignored", true);  // the failing first one
        requester.SendMessageToService(request, false);
    }
    ASSERT_TRUE(answerer.WaitFor(1));

    relay.SetAccepting(false);
    relay.Cut();
    const auto lost = std::chrono::steady_clock::now() + std::chrono::seconds(5);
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
    KestovaService receiving(mName, At(mBroker.port));
    receiving.Connect();
    Answerer bulk("bulk", false);
    receiving.RegisterMessageConsumer(&bulk);
    KestovaService sending(mName, At(relay.Port()));
    sending.mProducerNames = {"bulk"};
    sending.Connect();

    constexpr int kMessages = 128;
    const std::string body(256 * 1024, 'x');  // 32 MB in all: far more than the socket buffers hold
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

} // namespace
