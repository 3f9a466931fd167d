#pragma once

#include "KestovaService.h"

#include <BaseTypes_types.h>
#include <Pages_types.h>
#include <UxServerCommand_types.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Kestova::Services::Pandri
{

// The application's entry into the panel service: one messaging service "ux" and
// one operation per kind of exchange. Every operation encodes its message during the
// call; the caller's struct is neither kept nor changed. A lost connection is rebuilt
// by the service in the background, never on a caller's thread: meanwhile every
// operation fails at once. Once the connection is back, the application's republisher
// publishes its pages again, every registered heartbeat is registered again and the
// last value set for each URI is sent again, in that order: a panel service that
// restarted with its broker knows nothing of the application, and ends up with what
// the application last said.
class UxConnector
{
public:
    // Connects at once; a broker that cannot be reached leaves with the service's error.
    UxConnector();
    virtual ~UxConnector();

    UxConnector(const UxConnector&) = delete;
    UxConnector& operator=(const UxConnector&) = delete;

    void PublishPage(UxPage* page);
    void PublishString(UxString* string);
    void SetValue(const std::string& uri, const std::string& value);
    // The panel's text for the URI; without an answer within two waits of 6 s the
    // empty reply fails to decode with "No more data to read.".
    std::string GetValue(const std::string& uri);
    void SetCurrentPage(const std::string& pageName);
    void SetCurrentPageURI(const std::string& uri);
    std::string GetCurrentPage();
    // Announces the application with the value 0; each pulse sends it again counted up.
    void RegisterHeartbeat(const std::string& appId);
    // An id never registered pulses nothing.
    void PulseHeartbeat(const std::string& appId);
    // What publishes the application's pages and global values; it runs on the
    // service's reconnect thread each time a lost connection is back, and must stay
    // callable for as long as the connector lives. Empty: nothing is published again.
    void SetRepublisher(std::function<void()> republish);

    // A send as a plain function, for a thread of its own; passes every error on.
    static void StaticSetValue(UxConnector* connector, const std::string& uri, const std::string& value)
    {
        connector->SetValue(uri, value);
    }

    std::vector<std::unique_ptr<UxHeartbeat>> mHeartbeats;

private:
    // Before mService: its reconnect thread uses them until the service is gone.
    std::mutex mValuesMutex;
    std::map<std::string, std::string> mLastValues;
    // Guards mHeartbeats: the reconnect thread registers them again while the
    // application pulses them.
    std::mutex mHeartbeatsMutex;
    std::mutex mRepublisherMutex;
    std::function<void()> mRepublisher;

public:
    // Public: the application registers its consumers on it.
    Kestova::Services::Connector::KestovaService mService;

private:
    template <class T>
    void Send(const char* producerName, T* message, bool correlate, bool wait);
    void SendValue(const std::string& uri, const std::string& value);
    // On the reconnect thread: the pages, the heartbeats, then the last values.
    void OnReconnected();
    void RegisterHeartbeatsAgain();
    void SendLastValues();
};

} // namespace Kestova::Services::Pandri
