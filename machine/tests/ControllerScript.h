#pragma once

// The two sides of the topic tree for tests of the real parts over the test run's
// broker: the application's tree with its MQTT client, and a script that plays the
// I/O controller by watching what the application publishes and publishing, as
// the controller does, retained answers.

#include "MqttTestSupport.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/DataGroup.h"
#include "data/sync/mqtt/MqttClient.h"

namespace vqxtest
{

// The application's side: the parts' groups hung into "logic" under a root of the
// test's own, mirrored with the application's pass period. The client only routes
// below the root's first segment, so tests on one broker keep apart.
class ApplicationTree
{
public:
    ApplicationTree(const MqttBrokerSettings& broker, const std::string& rootName, const std::vector<DataGroup*>& parts)
        : mRoot(rootName), mLogic("logic")
    {
        for (DataGroup* part : parts)
            mLogic.AddGroup(part);
        mRoot.AddGroup(&mLogic);
        mClient = std::make_unique<MqttClient>(broker.GetConnectionString(), rootName + "-app", &mRoot, 100);
    }

    ~ApplicationTree() { Stop(); }

    bool Start()
    {
        mClient->Start();
        return WaitUntil([this] { return mClient->IsConnected(); });
    }

    void Stop() { mClient->Stop(); }

private:
    DataGroup mRoot;
    DataGroup mLogic;
    std::unique_ptr<MqttClient> mClient;
};

// The controller's side of one root: sees every publication under "logic" and
// publishes answers retained with QoS 1.
class ControllerScript
{
public:
    ControllerScript(const MqttBrokerSettings& broker, const std::string& rootName)
        : mBroker(broker), mRoot(rootName), mSubscriber(broker, rootName + "/logic/#")
    {
    }

    bool WaitSubscribed() { return mSubscriber.WaitSubscribed(); }

    std::string Topic(const std::string& part, const std::string& value) const
    {
        return mRoot + "/logic/" + part + "/" + value;
    }

    // Takes one publication of this payload on the part's value from what was seen,
    // in whatever order, waiting for it if it has not come yet. Each publication
    // counts once.
    bool Expect(const std::string& part, const std::string& value, const std::string& payload,
                std::chrono::milliseconds timeout = 10s)
    {
        const std::string topic = Topic(part, value);
        const auto deadline = Clock::now() + timeout;
        for (;;)
        {
            for (auto it = mSeen.begin(); it != mSeen.end(); ++it)
            {
                if (it->topic == topic && it->payload == payload)
                {
                    mSeen.erase(it);
                    return true;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            auto message = mSubscriber.Next(std::max(left, 0ms));
            if (!message)
                return false;
            mSeen.push_back(*message);
        }
    }

    bool Publish(const std::string& part, const std::string& value, const std::string& payload)
    {
        return MosquittoPub(mBroker, Topic(part, value), payload, true) == 0;
    }

private:
    MqttBrokerSettings mBroker;
    std::string mRoot;
    MosquittoSub mSubscriber;
    std::vector<Message> mSeen;
};

} // namespace vqxtest
