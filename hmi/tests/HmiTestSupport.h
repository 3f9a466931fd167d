#pragma once

// Test peers of the panel bridge, free of the test framework so benchmarks may use
// them: the run's panel (the connector handed to both brokers, and the Python panel
// peer of the connector's tests on the other side of the run's RabbitMQ node).

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "HmiToParamBroker.h"
#include "PanelPeerProcess.h"
#include "ParamToHmiBroker.h"
#include "UxConnector.h"

namespace hmitest
{
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The trace lines of the bridge (standard output) or the streamer (standard error),
// as they are written by whatever thread: the stream goes into a pipe while the tap
// lives, and what was tapped is written out after it.
class TraceTap
{
public:
    explicit TraceTap(int stream = STDOUT_FILENO) : mStream(stream)
    {
        int fds[2];
        std::fflush(nullptr);
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        mSaved = dup(mStream);
        dup2(fds[1], mStream);
        close(fds[1]);
        mReadEnd = fds[0];
        mReader = std::thread([this] {
            char chunk[4096];
            ssize_t got;
            while ((got = read(mReadEnd, chunk, sizeof chunk)) > 0)
            {
                std::lock_guard<std::mutex> lock(mMutex);
                mText.append(chunk, static_cast<size_t>(got));
                mChanged.notify_all();
            }
        });
    }

    ~TraceTap()
    {
        std::fflush(nullptr);
        dup2(mSaved, mStream);
        close(mSaved);
        mReader.join();
        close(mReadEnd);
        (void)!write(mStream, mText.data(), mText.size());
    }

    TraceTap(const TraceTap&) = delete;
    TraceTap& operator=(const TraceTap&) = delete;

    // True once the text has been written, waiting up to the limit.
    bool WaitFor(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, limit, [&] { return mText.find(text) != std::string::npos; });
    }

    std::string Text()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mText;
    }

private:
    int mStream;
    int mSaved = -1;
    int mReadEnd = -1;
    std::thread mReader;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::string mText;
};

// Both brokers running and wired to a connector on the run's broker node, as the
// start-up wires them, with the panel peer answering. One per program: the brokers
// are singletons.
class Panel
{
public:
    // Null when the run has no RabbitMQ node (tests skip then).
    static Panel* Get()
    {
        static std::unique_ptr<Panel> panel = Make();
        return panel.get();
    }

    ~Panel()
    {
        ParamToHmiBroker::GetInstance()->SetConnector(nullptr);
        connector.reset();
        peer.reset();
    }

    // The next set-value message whose URI holds the marker; messages of other URIs
    // (left on the queue by earlier tests) are skipped. Empty when none came in time.
    vqxtest::PanelPeerProcess::Fields NextValue(const std::string& marker, double seconds = 10)
    {
        for (;;)
        {
            auto fields = peer->Next("setValue", seconds);
            if (fields.empty() || fields["uri"].find(marker) != std::string::npos)
                return fields;
        }
    }

    std::unique_ptr<vqxtest::PanelPeerProcess> peer;
    std::unique_ptr<Kestova::Services::Pandri::UxConnector> connector;

private:
    static std::unique_ptr<Panel> Make()
    {
        const auto broker = vqxtest::AmqpBrokerFromEnvironment();
        if (!broker)
            return nullptr;
        setenv("UXWIRE_AMQP_URL", broker->Url().c_str(), 1);
        auto panel = std::make_unique<Panel>();
        HmiToParamBroker::GetInstance()->Resume();
        ParamToHmiBroker::GetInstance()->Resume();
        panel->peer = std::make_unique<vqxtest::PanelPeerProcess>(
            *broker, VQX_SOURCE_DIR "/uxwire/tests/peer/panel_peer.py", UXWIRE_GEN_PY);
        panel->connector = std::make_unique<Kestova::Services::Pandri::UxConnector>();
        ParamToHmiBroker::GetInstance()->SetConnector(panel->connector.get());
        panel->connector->mService.RegisterMessageConsumer(HmiToParamBroker::GetInstance());
        return panel;
    }
};

constexpr const char* kNoBroker = "VQX_TEST_AMQP_HOST / VQX_TEST_AMQP_PORT not set: run the tests through "
                                  "scripts/with-brokers.sh to give them a RabbitMQ node";
} // namespace hmitest
