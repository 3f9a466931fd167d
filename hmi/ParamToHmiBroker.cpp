#include "ParamToHmiBroker.h"

#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

#include "HmiTrace.h"
#include "NSemaphoreLock.h"

using Kestova::Services::Pandri::UxConnector;

std::unique_ptr<ParamToHmiBroker> ParamToHmiBroker::mInstance;

namespace
{
constexpr auto kPass = std::chrono::milliseconds(10);
const std::string kScheme = "amqp://";
} // namespace

ParamToHmiBroker* ParamToHmiBroker::GetInstance()
{
    // Bindings publish from whatever thread changes their parameter: the first call
    // may come from any of them.
    static std::once_flag created;
    std::call_once(created, [] {
        mInstance.reset(new ParamToHmiBroker());
        std::this_thread::sleep_for(std::chrono::seconds(1));
    });
    return mInstance.get();
}

ParamToHmiBroker::ParamToHmiBroker()
    : NThreadNew("ParamToHmiBroker"), mConnector(nullptr), mSemaphore("ParamToHmiBrokerSema", 1, 1)
{
}

ParamToHmiBroker::~ParamToHmiBroker()
{
    // The pass under way (a send included) ends before the queue goes.
    StopAndJoin();
}

void ParamToHmiBroker::PublishEvent(std::string uri, std::string value)
{
    NSemaphoreLock lock(mSemaphore);
    ++mPublished[uri];
    const auto queued = mQueued.find(uri);
    if (queued != mQueued.end())
    {
        queued->second->second = std::move(value);
        return;
    }
    mQueue.emplace_back(uri, std::move(value));
    mQueued.emplace(std::move(uri), std::prev(mQueue.end()));
}

uint64_t ParamToHmiBroker::PublishedCount(const std::string& uri)
{
    NSemaphoreLock lock(mSemaphore);
    const auto published = mPublished.find(uri);
    return published == mPublished.end() ? 0 : published->second;
}

void ParamToHmiBroker::SetConnector(UxConnector* connector)
{
    NSemaphoreLock lock(mSemaphore);
    mConnector = connector;
}

void ParamToHmiBroker::Execute()
{
    while (!mStopThread)
    {
        {
            NSemaphoreLock lock(mSemaphore);
            UxConnector* connector = mConnector;
            if (!mQueue.empty() && connector != nullptr)
            {
                try
                {
                    SendFront(connector);
                }
                catch (const std::exception& e)
                {
                    HmiTrace("ParamToHmiBroker::Execute exception: %s", e.what());
                }
            }
        }
        std::this_thread::sleep_for(kPass);
    }
}

void ParamToHmiBroker::SendFront(UxConnector* connector)
{
    std::string uri = mQueue.front().first;
    std::string value = mQueue.front().second;
    if (uri.find(kScheme) == std::string::npos)
        uri = kScheme + uri;
    mQueued.erase(mQueue.front().first);
    mQueue.pop_front();
    // The send runs on a thread of its own and is awaited: a failing send is
    // dropped there and never reaches the broker's loop.
    std::thread sender([connector, &uri, &value] {
        try
        {
            UxConnector::StaticSetValue(connector, uri, value);
        }
        catch (...)
        {
        }
    });
    sender.join();
}
