#pragma once

// A script that plays the I/O controller for tests of the real parts over the test
// run's broker: it watches what the application publishes and publishes, as the
// controller does, retained answers.

#include "ApplicationTree.h"
#include "MqttTestSupport.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vqxtest
{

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
