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

// The application's side of the value protocol: the parts' groups hung into
// "logic" under the root "vqx", mirrored by a client with the application's id and
// pass period.
class ApplicationTree
{
public:
    ApplicationTree(const MqttBrokerSettings& broker, const std::vector<DataGroup*>& parts)
        : mRoot("vqx"), mLogic("logic")
    {
        for (DataGroup* part : parts)
            mLogic.AddGroup(part);
        mRoot.AddGroup(&mLogic);
        mClient = std::make_unique<MqttClient>(broker.GetConnectionString(), "nvr-io-client", &mRoot, 100);
    }

    ~ApplicationTree() { mClient->Stop(); }

    ApplicationTree(const ApplicationTree&) = delete;
    ApplicationTree& operator=(const ApplicationTree&) = delete;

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

private:
    DataGroup mRoot;
    DataGroup mLogic;
    std::unique_ptr<MqttClient> mClient;
};

} // namespace vqxtest
