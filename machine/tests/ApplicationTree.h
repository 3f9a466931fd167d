#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/DataGroup.h"
#include "data/sync/mqtt/MqttBrokerSettings.h"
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

    // True once the client is connected.
    bool Start(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        mClient->Start();
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!mClient->IsConnected())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    void Stop() { mClient->Stop(); }

private:
    DataGroup mRoot;
    DataGroup mLogic;
    std::unique_ptr<MqttClient> mClient;
};

} // namespace vqxtest
