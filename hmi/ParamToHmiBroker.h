#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "NSemaphore.h"
#include "NThreadNew.h"
#include "UxConnector.h"

// Carries parameter changes to the panel. Bindings queue (value URI, value text)
// pairs from whatever thread changed a parameter; a newer value replaces a queued
// one of the same URI in place, so a burst on one field costs one send. The
// broker's thread sends one value per 10 ms pass through the connector, which
// paces the panel service and lets values collect before the connector exists.
class ParamToHmiBroker : public NThreadNew
{
public:
    // Built at the first call, from whichever thread makes it (the others wait for
    // it), which pauses one second; the thread is started by the caller with Resume.
    static ParamToHmiBroker* GetInstance();

    ~ParamToHmiBroker() override;

    // Queues a change; waits while a send is in progress.
    void PublishEvent(std::string uri, std::string value);
    // How many changes of the URI were queued so far: whoever handles a panel write
    // tells by it whether the panel was sent anything since.
    uint64_t PublishedCount(const std::string& uri);

    // Hands the broker its connector (or takes it away with null). Taken under the
    // queue lock, so once it returns no send to a previous connector is under way.
    void SetConnector(Kestova::Services::Pandri::UxConnector* connector);

    void Execute() override;

    // Read by the broker thread in every pass without the queue lock.
    std::atomic<Kestova::Services::Pandri::UxConnector*> mConnector;

    static std::unique_ptr<ParamToHmiBroker> mInstance;

private:
    ParamToHmiBroker();

    void SendFront(Kestova::Services::Pandri::UxConnector* connector);

    using Entry = std::pair<std::string, std::string>;
    // First-in first-out, at most one entry per URI; the index finds a URI's entry.
    std::list<Entry> mQueue;
    std::unordered_map<std::string, std::list<Entry>::iterator> mQueued;
    std::unordered_map<std::string, uint64_t> mPublished;
    NSemaphore mSemaphore;
};
