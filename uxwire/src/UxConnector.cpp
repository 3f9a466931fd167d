/*
 * Sends pages, strings, values and heartbeats to the panel over one service connection, and reads
 * values back. Outgoing calls fill a Thrift struct and pass through Send; reading a value uses its
 * own producer, because the answer is collected from it. The last value of each URI and the
 * registered heartbeats are kept, so that a reconnect can replay them after the republisher has
 * run. Separate mutexes guard the republisher, the heartbeats and the values.
 */
#include "UxConnector.h"

#include "KestovaServiceTMessageProducer.h"

#include <cstdio>

namespace Kestova::Services::Pandri
{

using Kestova::Services::Connector::EXCHANGE_DEFAULT;
using Kestova::Services::Connector::KestovaServiceTMessageProducer;

namespace
{

const char* const kCurrentPageUri = "mem://currentPage";
const char* const kCurrentPageUriUri = "mem://currentPageURI";

} // namespace

UxConnector::UxConnector() : mService("ux")
{
    mService.mProducerNames = {"publishPage", "publishString", "setValue", "getValue"};
    // Set before Connect, so that the callback is in place before there is a connection to lose.
    mService.SetReconnectedCallback([this] { OnReconnected(); });
    mService.Connect();
}

UxConnector::~UxConnector() = default;

template <class T>
void UxConnector::Send(const char* producerName, T* message, bool correlate, bool wait)
{
    KestovaServiceTMessageProducer<T> producer(producerName, message, correlate, EXCHANGE_DEFAULT);
    mService.SendMessageToService(producer, wait);
}

// Takes no lock: both callers already hold mValuesMutex, which is not recursive.
void UxConnector::SendValue(const std::string& uri, const std::string& value)
{
    UxGetSetValue message;
    message.__set_uri(uri);
    message.__set_valueString(value);
    Send("setValue", &message, false, false);
}

void UxConnector::SetRepublisher(std::function<void()> republish)
{
    std::lock_guard<std::mutex> lock(mRepublisherMutex);
    mRepublisher = std::move(republish);
}

void UxConnector::OnReconnected()
{
    std::function<void()> republish;
    {
        std::lock_guard<std::mutex> lock(mRepublisherMutex);
        // Copied under the lock and called outside it, so a republisher may call SetRepublisher
        // without deadlock. It is empty when none was set.
        republish = mRepublisher;
    }
    // A send that fails means the connection is gone again; the next reconnect
    // starts over from the pages.
    if (republish)
        republish();
    RegisterHeartbeatsAgain();
    SendLastValues();
}

void UxConnector::RegisterHeartbeatsAgain()
{
    // Held across the sends, so no pulse can slip in between the reset of a count and its
    // announcement.
    std::lock_guard<std::mutex> lock(mHeartbeatsMutex);
    std::printf("UxConnector registers %zu heartbeats again\n", mHeartbeats.size());
    // Announced as at the first registration: the panel counts the pulses from there.
    for (auto& heartbeat : mHeartbeats)
    {
        heartbeat->value = 0;
        Send("newHeartbeat", heartbeat.get(), false, true);
    }
}

void UxConnector::SendLastValues()
{
    // Held for the whole replay: a concurrent SetValue waits, and its newer value goes out after
    // the old one.
    std::lock_guard<std::mutex> lock(mValuesMutex);
    std::printf("UxConnector sends the last %zu values again\n", mLastValues.size());
    for (const auto& entry : mLastValues)
        SendValue(entry.first, entry.second);
}

void UxConnector::PublishPage(UxPage* page)
{
    Send("publishPage", page, false, true);
}

void UxConnector::PublishString(UxString* string)
{
    std::printf("UxConnector::PublishString for %s\n", string->value_URI.c_str());
    Send("publishString", string, false, true);
}

void UxConnector::SetValue(const std::string& uri, const std::string& value)
{
    // Kept before the send: a value that cannot go now goes once the connection is back.
    std::lock_guard<std::mutex> lock(mValuesMutex);
    mLastValues[uri] = value;
    // Sent under the same lock that stored it, so values leave in the order they were stored.
    // After "a" then "b" for one URI, only "b" is replayed.
    SendValue(uri, value);
}

std::string UxConnector::GetValue(const std::string& uri)
{
    UxGetSetValue message;
    message.__set_uri(uri);
    KestovaServiceTMessageProducer<UxGetSetValue> producer("getValue", &message, true, EXCHANGE_DEFAULT);
    mService.SendMessageToService(producer, true);
    // Blocks the caller until the response is there; GetTResponse must not be read before.
    producer.WaitForResponse();
    return producer.GetTResponse().valueString;
}

void UxConnector::SetCurrentPage(const std::string& pageName)
{
    SetValue(kCurrentPageUri, pageName);
}

void UxConnector::SetCurrentPageURI(const std::string& uri)
{
    std::printf("UxConnector::SetuCurrentPageURI to :%s\n", uri.c_str());
    SetValue(kCurrentPageUriUri, uri);
}

std::string UxConnector::GetCurrentPage()
{
    return GetValue(kCurrentPageUri);
}

void UxConnector::RegisterHeartbeat(const std::string& appId)
{
    std::printf("UxConnector::RegisterHeartbeat\n");
    auto heartbeat = std::make_unique<UxHeartbeat>();
    heartbeat->appId = appId;
    heartbeat->value = 0;
    std::lock_guard<std::mutex> lock(mHeartbeatsMutex);
    // Stored before the send, so a registration that fails to go out is still announced on
    // reconnect. An appId registered twice gets two entries.
    mHeartbeats.push_back(std::move(heartbeat));
    Send("newHeartbeat", mHeartbeats.back().get(), false, true);
}

void UxConnector::PulseHeartbeat(const std::string& appId)
{
    std::lock_guard<std::mutex> lock(mHeartbeatsMutex);
    // Goes on after a match, so duplicate entries each count and send; an unknown appId sends
    // nothing.
    for (auto& heartbeat : mHeartbeats)
    {
        if (heartbeat->appId != appId)
            continue;
        // Raised before the send: the first pulse after a registration carries 1, the next 2.
        ++heartbeat->value;
        Send("pulseHeartbeat", heartbeat.get(), false, true);
    }
}

} // namespace Kestova::Services::Pandri
